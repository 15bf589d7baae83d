#pragma once

#include <memory>

#include "engine/core/component.h"

namespace engine {

class Material;

// On a camera's object: the sky that camera clears with, instead of RenderSettings::skybox().
class SkyboxComponent : public Behaviour {
public:
    static constexpr const char* kTypeName = "Skybox";
    const char* typeName() const override { return kTypeName; }

    std::shared_ptr<Material> material;

    void reflect(Reflector& r) override;
};

}  // namespace engine
