#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/assets/render_types.h"

namespace engine {

class RenderTexture;

enum class ReflectionProbeRefreshMode { OnAwake, EveryFrame, ViaScripting };
enum class ReflectionProbeClearFlags { Skybox, SolidColor };

// Captures the scene around it into a cube render texture (faces +x, −x, +y, −y, +z, −z, in GL's
// cube-map orientation). Draws whose bounds centre lies inside a probe's box get that probe's
// cube as "_ReflectionCube" (samplerCube) unless their material sets one itself; the smallest
// box wins.
class ReflectionProbe : public Script {
    ENGINE_COMPONENT(ReflectionProbe)
public:
    ReflectionProbe();
    ~ReflectionProbe() override;

    // Box of influence, centred at the object's position plus `center`.
    Vector3 size{10.0f, 10.0f, 10.0f};
    Vector3 center{0.0f};
    // Pixels along a face's side.
    int resolution = 128;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    int cullingMask = -1;
    ReflectionProbeRefreshMode refreshMode = ReflectionProbeRefreshMode::OnAwake;
    ReflectionProbeClearFlags clearFlags = ReflectionProbeClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0.0f};

    // Renders all six faces now; returns how many renders this probe has made.
    int renderProbe();
    // Renders are synchronous, so any id is finished.
    bool isFinishedRendering(int) const { return true; }
    // Null until the first render.
    const std::shared_ptr<RenderTexture>& texture() const { return texture_; }
    Bounds bounds() const;

    // For the pipeline: renders due this frame (OnAwake once, EveryFrame always).
    bool wantsRender() const;
    // For the pipeline: the cube at the current resolution.
    const std::shared_ptr<RenderTexture>& textureForRender();

    static const std::vector<ReflectionProbe*>& all();

    void awake() override;
    void reflect(Reflector& r) override;

private:
    std::shared_ptr<RenderTexture> texture_;
    int renders_ = 0;
    bool pending_ = false;
};

}  // namespace engine
