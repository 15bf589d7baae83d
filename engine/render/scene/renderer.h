#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/listed_range.h"
#include "engine/render/assets/render_types.h"

namespace engine {

class Frustum;
class Material;
class Mesh;

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

// One draw's worth of a renderer: a range of a mesh's indices with one of its materials.
struct RenderPiece {
    const Mesh* mesh = nullptr;
    size_t firstIndex = 0;
    size_t indexCount = 0;
    int materialIndex = 0;
    int subMesh = 0;
    Matrix4x4 localToWorld{1.0f};
    Bounds bounds;  // world
};

// What a renderer is asked to draw for: the viewpoint, its volume and how fine detail must be.
struct PieceRequest {
    Vector3 viewPosition{0.0f};
    const Frustum* frustum = nullptr;  // null: everything
    // Viewport pixels per world unit at distance 1 (height / (2 tan(fov / 2))); 0 when unknown.
    float lodScale = 0.0f;
    bool shadowPass = false;
    // One piece per sub-mesh whatever the materials (materialIndex = sub-mesh), for command lists.
    bool allSubMeshes = false;
};

// Something the pipeline draws: materials, shadow flags, world bounds and the pieces it draws
// for a view. Renderers that are active and enabled in a live scene are listed in
// Renderer::all() for culling.
class Renderer : public Behaviour {
public:
    // Named so reference fields can hold any kind of renderer.
    static constexpr const char* kTypeName = "Renderer";

    Renderer();
    ~Renderer() override;

    // Shared assets; drawn one per sub-mesh in order.
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;

    std::shared_ptr<Material> sharedMaterial() const;
    void setSharedMaterial(std::shared_ptr<Material> material);
    // Per-object copies of the shared materials, made on first request and kept: changing them
    // changes this renderer only.
    const std::vector<std::shared_ptr<Material>>& materials();
    std::shared_ptr<Material> material();
    void setMaterial(std::shared_ptr<Material> material) { setSharedMaterial(std::move(material)); }

    virtual Bounds bounds() const = 0;
    virtual void collectPieces(const PieceRequest& request, std::vector<RenderPiece>& out) = 0;

    // Drawn by some camera in the last rendered frame (or in this one so far).
    bool isVisible() const;
    void markRendered();
    // Active, enabled and in a scene that runs.
    bool isDrawable() const;

    static ListedRange<Renderer> all();

    void reflect(Reflector& r) override;

private:
    std::vector<std::shared_ptr<Material>> instances_;
    uint64_t renderedFrame_ = 0;
};

// The material a piece draws with, or null when its slot is empty or has no shader.
const Material* pieceMaterial(const Renderer& renderer, const RenderPiece& piece);

// Draws the mesh of the object's MeshFilter, sub-mesh i with material i.
class MeshRenderer : public Renderer {
    ENGINE_COMPONENT(MeshRenderer)
public:
    Bounds bounds() const override;
    void collectPieces(const PieceRequest& request, std::vector<RenderPiece>& out) override;
};

}  // namespace engine
