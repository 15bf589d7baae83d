#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/render/assets/render_types.h"
#include "engine/render/scene/renderer.h"

namespace engine {

class Material;
class Mesh;
class RenderTexture;

// A recorded list of drawing commands a camera replays at one point of its draw
// (Camera::addCommandBuffer). Recording does no GPU work; replay starts on the camera's own
// target and matrices.
class CommandBuffer {
public:
    struct Command {
        enum class Kind {
            SetRenderTarget,
            SetViewProjection,
            ClearRenderTarget,
            DrawRenderer,
            DrawMesh
        };
        Kind kind = Kind::DrawRenderer;
        std::shared_ptr<RenderTexture> target;  // null: the camera's own target
        Matrix4x4 view{1.0f};
        Matrix4x4 projection{1.0f};
        Matrix4x4 matrix{1.0f};  // DrawMesh's object to world
        bool clearDepth = false;
        bool clearColor = false;
        Color color;
        Ref<Renderer> renderer;
        std::shared_ptr<Mesh> mesh;
        std::shared_ptr<Material> material;
        int subMesh = 0;
        int pass = -1;
    };

    CommandBuffer() = default;
    explicit CommandBuffer(std::string n) : name(std::move(n)) {}

    std::string name;

    void clear() { commands_.clear(); }
    // Null returns to the camera's target (and its viewport).
    void setRenderTarget(std::shared_ptr<RenderTexture> target);
    void setViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection);
    void clearRenderTarget(bool clearDepth, bool clearColor, const Color& backgroundColor);
    // Draws the renderer's sub-mesh with `material`; pass -1 draws every pass but ShadowCaster.
    // The renderer is drawn whether enabled or not; one destroyed since is skipped.
    void drawRenderer(Renderer* renderer, std::shared_ptr<Material> material, int subMesh = 0,
                      int pass = -1);
    void drawMesh(std::shared_ptr<Mesh> mesh, const Matrix4x4& matrix,
                  std::shared_ptr<Material> material, int subMesh = 0, int pass = -1);

    const std::vector<Command>& commands() const { return commands_; }
    size_t size() const { return commands_.size(); }

private:
    std::vector<Command> commands_;
};

}  // namespace engine
