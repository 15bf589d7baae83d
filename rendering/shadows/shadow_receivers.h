#pragma once

#include <memory>

#include "engine/core/component.h"

namespace engine {
class Shader;
}

namespace rendering {

// On the root of many props: turns every mesh renderer below it on the chosen layers (inactive
// ones included) into a depth-map receiver, its material switched to the receiver shader with
// its colours and textures kept and a ShadowMap added, so scene data need not repeat it per prop.
class ShadowReceivers : public engine::Script {
    ENGINE_COMPONENT(ShadowReceivers)
public:
    int layers = 0;
    std::shared_ptr<engine::Shader> receiverShader;
    // How many renderers were made receivers.
    int receiverCount = 0;

    void awake() override;
    void reflect(engine::Reflector& r) override;
};

}  // namespace rendering
