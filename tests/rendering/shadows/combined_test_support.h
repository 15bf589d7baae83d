#pragma once

// The engine without a GPU, with casters, meshes of known vertex spans and a CombinedShadows,
// for the combining and upkeep tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/assets/material.h"
#include "engine/render/assets/mesh.h"
#include "engine/render/assets/shader.h"
#include "engine/render/assets/texture.h"
#include "engine/render/scene/mesh_filter.h"
#include "engine/render/scene/renderer.h"
#include "rendering/shadows/combined_mesh.h"
#include "rendering/shadows/combined_shadows.h"

namespace rendering::combined_test {

// One triangle in the unit square of the x-y plane.
inline std::shared_ptr<engine::Mesh> triangleMesh() {
    auto m = std::make_shared<engine::Mesh>("triangle");
    m->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m->uv = {{0, 0}, {1, 0}, {0, 1}};
    m->setTriangles({0, 1, 2}, 0);
    m->recalculateBounds();
    return m;
}

// `vertices` vertices and one triangle from the first to the last: a span of exactly that many.
inline std::shared_ptr<engine::Mesh> spanMesh(int vertices) {
    auto m = std::make_shared<engine::Mesh>("span " + std::to_string(vertices));
    m->vertices.resize(static_cast<size_t>(vertices), engine::Vector3(0.0f));
    m->vertices[1] = {1, 0, 0};
    m->vertices.back() = {0, 1, 0};
    m->setTriangles({0, 1, static_cast<uint32_t>(vertices - 1)}, 0);
    m->recalculateBounds();
    return m;
}

// Ten vertices in three sub-meshes of spans 3, 4 and 3, all in the unit square.
inline std::shared_ptr<engine::Mesh> threeSubMeshMesh() {
    auto m = std::make_shared<engine::Mesh>("three");
    for (int i = 0; i < 10; ++i) {
        m->vertices.push_back({float(i % 2), float((i / 2) % 2), 0});
    }
    m->setSubMeshCount(3);
    m->setTriangles({0, 1, 2}, 0);
    m->setTriangles({3, 4, 5, 4, 6, 5}, 1);
    m->setTriangles({7, 8, 9}, 2);
    m->recalculateBounds();
    return m;
}

// Five vertices; sub-mesh 0 one triangle over the first three, sub-mesh 1 without triangles.
inline std::shared_ptr<engine::Mesh> emptySubMeshMesh() {
    auto m = std::make_shared<engine::Mesh>("holey");
    m->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}};
    m->setSubMeshCount(2);
    m->setTriangles({0, 1, 2}, 0);
    m->recalculateBounds();
    return m;
}

class CombinedFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = std::make_unique<engine::Engine>();
        engine::Log::setStderrEnabled(false);
        engine::Log::clearCapture();
        engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
        standard_ = engine::Shader::find("Standard");
        ASSERT_TRUE(standard_);
        treeTexture_ = engine::Texture2D::solid({0, 1, 0, 0.5f});
    }
    void TearDown() override {
        countErrors();
        engine_.reset();
        EXPECT_EQ(errors_, expectedErrors);
    }
    // The log ends with its engine, so each engine's errors are counted before it goes.
    void countErrors() {
        for (const engine::LogEntry& e : engine::Log::entries()) {
            if (e.level == engine::LogLevel::Error) {
                ++errors_;
            }
        }
    }

    void frame() { engine_->frame(1.0 / 60.0); }
    // A fresh world, for the next case of a table.
    void clearScene() {
        countErrors();
        engine_.reset();
        engine_ = std::make_unique<engine::Engine>();
        engine::Log::setStderrEnabled(false);
    }

    // A shader of that name with a _MainTex, as tree shaders have.
    static std::shared_ptr<engine::Shader> shaderNamed(const std::string& name) {
        std::string error;
        auto s = engine::Shader::parse("@shader " + name +
                                           "\n@property _MainTex texture white\n"
                                           "@pass ForwardBase\n@vertex\nvoid main() {}\n"
                                           "@fragment\nvoid main() {}\n",
                                       "test.shader", &error);
        EXPECT_TRUE(s) << error;
        return s;
    }
    std::shared_ptr<engine::Texture> speedTreeTexture() const { return treeTexture_; }

    // A mesh object drawn with `shader` (Standard by default); tree shaders get the tree texture.
    engine::MeshRenderer* caster(const std::string& name, std::shared_ptr<engine::Mesh> mesh,
                                 const engine::Vector3& position,
                                 std::shared_ptr<engine::Shader> shader = nullptr) {
        engine::GameObject* go = engine::GameObject::create(name);
        go->transform().setPosition(position);
        go->addComponent<engine::MeshFilter>()->mesh = std::move(mesh);
        auto* r = go->addComponent<engine::MeshRenderer>();
        auto m = std::make_shared<engine::Material>(shader ? shader : standard_);
        if (shader) {
            m->setTexture("_MainTex", treeTexture_);
        }
        r->sharedMaterials = {m};
        return r;
    }

    CombinedShadows* combiner() {
        return engine::GameObject::create("Shadows")->addComponent<CombinedShadows>();
    }

    // The live combined meshes, in creation order.
    static std::vector<CombinedMesh*> combined() {
        std::vector<CombinedMesh*> out;
        engine::World::current().visitAll(true, [&](engine::GameObject& go) {
            if (!go.destroyRequested()) {
                for (CombinedMesh* m : go.getComponents<CombinedMesh>()) {
                    out.push_back(m);
                }
            }
            return true;
        });
        return out;
    }
    static std::vector<std::string> combinedNames() {
        std::vector<std::string> out;
        for (const CombinedMesh* m : combined()) {
            out.push_back(m->gameObject().name());
        }
        return out;
    }
    static std::vector<std::string> names(const std::vector<engine::Ref<engine::GameObject>>& l) {
        std::vector<std::string> out;
        for (const auto& r : l) {
            out.push_back(r ? r->name() : "(null)");
        }
        return out;
    }
    // What the combined mesh's material holds as "_meshMatrices" (empty when never set).
    static std::vector<engine::Matrix4x4> matrixArray(const CombinedMesh& m) {
        const auto* ms = m.combineMaterial->getMatrixArray("_meshMatrices");
        return ms != nullptr ? *ms : std::vector<engine::Matrix4x4>{};
    }

    int expectedErrors = 0;
    int errors_ = 0;
    std::shared_ptr<engine::Shader> standard_;
    std::shared_ptr<engine::Texture2D> treeTexture_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace rendering::combined_test
