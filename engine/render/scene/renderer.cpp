/*
 * Keeps the material slots, shadow flags and visibility stamp that drawable components share, and
 * turns a mesh with its materials into draw pieces. A view asks for pieces through collectPieces,
 * and pieceMaterial then maps a piece back to its slot in sharedMaterials. The slots start as
 * shared assets; materials() swaps them for private copies in place, so later draws pick up the
 * copies. markRendered stamps the frame number that isVisible reads.
 */
#include "engine/render/scene/renderer.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/render/assets/asset_fields.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/mesh.h"
#include "engine/render/device/render_stats.h"
#include "engine/render/scene/mesh_filter.h"

namespace engine {
Renderer::Renderer() {
    listAs(ListedKind::Renderer);
}

Renderer::~Renderer() = default;

// Reads the current world's list for the same kind the constructor passes to listAs.
ListedRange<Renderer> Renderer::all() {
    return ListedRange<Renderer>(World::current().listed(ListedKind::Renderer));
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> material) {
    if (sharedMaterials.empty()) {
        sharedMaterials.push_back(std::move(material));
    } else {
        sharedMaterials.front() = std::move(material);
    }
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    // A slot already holding one of this renderer's copies keeps it; any other gets a new copy.
    for (auto& slot : sharedMaterials) {
        if (!slot || std::find(instances_.begin(), instances_.end(), slot) != instances_.end()) {
            continue;
        }
        // Two slots that share one asset get two separate copies, since the second slot still
        // holds the original when its turn comes.
        auto copy = std::make_shared<Material>(*slot);
        copy->name = slot->name + " (Instance)";
        instances_.push_back(copy);
        slot = std::move(copy);
    }
    // Lets go of copies that no slot holds any more, for example after setSharedMaterial replaced
    // one.
    std::erase_if(instances_, [this](const std::shared_ptr<Material>& m) {
        return std::find(sharedMaterials.begin(), sharedMaterials.end(), m) ==
               sharedMaterials.end();
    });
    return sharedMaterials;
}

std::shared_ptr<Material> Renderer::material() {
    const auto& list = materials();
    return list.empty() ? nullptr : list.front();
}

bool Renderer::isVisible() const {
    // Zero means not drawn yet.
    if (renderedFrame_ == 0) {
        return false;
    }
    const uint64_t frame = RenderStats::frameIndex();
    // While frame 8 is being drawn, a stamp of 7 still counts, because the camera that sees this
    // renderer may not have had its turn. Once frame 8 is over, only a stamp of 8 does.
    return renderedFrame_ == frame ||
           (RenderStats::frameInProgress() && renderedFrame_ + 1 == frame);
}

void Renderer::markRendered() {
    renderedFrame_ = RenderStats::frameIndex();
}

bool Renderer::isDrawable() const {
    const Scene* scene = gameObject().scene();
    return scene != nullptr && scene->isLive() && isActiveAndEnabled();
}

void Renderer::reflect(Reflector& r) {
    r.field("materials", sharedMaterials)
        .field("shadowCastingMode", shadowCastingMode)
        .field("receiveShadows", receiveShadows);
}

Bounds MeshRenderer::bounds() const {
    const MeshFilter* filter = getComponent<MeshFilter>();
    if (filter == nullptr || !filter->mesh) {
        // Without a mesh the box has no size but still sits at the object's position.
        return {transform().position(), Vector3(0.0f)};
    }
    return filter->mesh->bounds().transformed(transform().localToWorld());
}

void MeshRenderer::collectPieces(const PieceRequest& request, std::vector<RenderPiece>& out) {
    const MeshFilter* filter = getComponent<MeshFilter>();
    if (filter == nullptr || !filter->mesh || filter->mesh->subMeshCount() == 0) {
        return;
    }
    const Mesh& mesh = *filter->mesh;
    const Matrix4x4& model = transform().localToWorld();
    const Bounds world = mesh.bounds().transformed(model);
    const int subMeshes = mesh.subMeshCount();
    auto add = [&](int sub, int materialIndex) {
        // A sub-mesh ends where the next one starts, so the last one relies on indexStart
        // accepting the sub-mesh count itself.
        const size_t first = mesh.indexStart(sub);
        const size_t count = mesh.indexStart(sub + 1) - first;
        if (count > 0) {
            out.push_back({&mesh, first, count, materialIndex, sub, model, world});
        }
    };
    if (request.allSubMeshes) {
        for (int sub = 0; sub < subMeshes; ++sub) {
            add(sub, sub);
        }
        return;
    }
    // Two sub-meshes with three materials give the pairs 0/0, 1/1 and 1/2; with no materials
    // nothing is added.
    for (size_t i = 0; i < sharedMaterials.size(); ++i) {
        // Materials past the last sub-mesh draw the last one again, as extra passes over it.
        add(std::min(static_cast<int>(i), subMeshes - 1), static_cast<int>(i));
    }
}

const Material* pieceMaterial(const Renderer& renderer, const RenderPiece& piece) {
    // With allSubMeshes the index is a sub-mesh number, which can run past the material list.
    if (piece.materialIndex < 0 ||
        piece.materialIndex >= static_cast<int>(renderer.sharedMaterials.size())) {
        return nullptr;
    }
    const Material* m = renderer.sharedMaterials[static_cast<size_t>(piece.materialIndex)].get();
    return m != nullptr && m->shader() ? m : nullptr;
}

}  // namespace engine
