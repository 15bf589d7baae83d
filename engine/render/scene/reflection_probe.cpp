/*
 * Tracks living probes, decides when each is due and owns the cube texture it renders into. awake
 * marks a first render as pending, wantsRender reports it, and renderProbe clears the mark and
 * passes the probe to the active SceneDrawer. The registry holds plain pointers that the
 * constructor adds and the destructor removes, so inactive probes are listed as well.
 */
#include "engine/render/scene/reflection_probe.h"

#include "engine/core/context.h"

#include <algorithm>

#include "engine/core/field_traits.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/assets/texture.h"
#include "engine/render/scene/scene_drawer.h"

namespace engine {
namespace {

// Held by the engine's context.
struct LiveRegistry {
    std::vector<ReflectionProbe*> value{};
};

std::vector<ReflectionProbe*>& registry() {
    return Context::current().state<LiveRegistry>().value;
}

}  // namespace

ReflectionProbe::ReflectionProbe() {
    registry().push_back(this);
}

ReflectionProbe::~ReflectionProbe() {
    std::erase(registry(), this);
}

const std::vector<ReflectionProbe*>& ReflectionProbe::all() {
    return registry();
}

void ReflectionProbe::awake() {
    pending_ = true;
}

// An OnAwake probe is due again when its texture was lost with the device, since nothing else
// would refill it. ViaScripting matches neither branch, so such a probe renders only through a
// direct renderProbe call.
bool ReflectionProbe::wantsRender() const {
    return isActiveAndEnabled() && (((pending_ || (texture_ && texture_->lostWithDevice())) &&
                                     refreshMode == ReflectionProbeRefreshMode::OnAwake) ||
                                    refreshMode == ReflectionProbeRefreshMode::EveryFrame);
}

Bounds ReflectionProbe::bounds() const {
    // The offset is added in world axes, so turning or scaling the object leaves the box as it is.
    // A negative size counts as positive: -10 gives an extent of 5.
    return {transform().position() + center, glm::abs(size) * 0.5f};
}

const std::shared_ptr<RenderTexture>& ReflectionProbe::textureForRender() {
    // Clamped before the comparison: a resolution of 5000 is compared as 2048, so the cube is not
    // remade on each call.
    const int res = std::clamp(resolution, 16, 2048);
    if (!texture_ || texture_->requestedWidth() != res) {
        texture_ = std::make_shared<RenderTexture>(res, res, 16);
        texture_->cube = true;
        texture_->wrapMode = WrapMode::Clamp;
        texture_->name = "reflection probe " + gameObject().name();
    }
    return texture_;
}

int ReflectionProbe::renderProbe() {
    pending_ = false;
    if (SceneDrawer* system = SceneDrawer::active()) {
        system->renderProbe(*this);
        // Counts only renders handed to a drawer; without one, the previous number is returned
        // again.
        ++renders_;
    } else {
        Log::engineWarning("ReflectionProbe.renderProbe on \"" + gameObject().name() +
                           "\" without a render system; nothing drawn");
    }
    return renders_;
}

void ReflectionProbe::reflect(Reflector& r) {
    r.field("size", size)
        .field("center", center)
        .field("resolution", resolution)
        .field("nearClipPlane", nearClipPlane)
        .field("farClipPlane", farClipPlane)
        .field("cullingMask", cullingMask)
        .field("refreshMode", refreshMode)
        .field("clearFlags", clearFlags)
        .field("backgroundColor", backgroundColor);
}

}  // namespace engine
