/*
 * Turns a prefab path into a live scene by describing it in an in-memory document, loading the
 * prefab documents, activating the built scene and looking the instance up.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_builder.h"
#include "engine/core/scene_document.h"
#include "engine/core/world.h"

// Builds a scene of one canvas holding the shipped prefab `prefab` and returns its instance.
inline engine::GameObject* loadPrefabOnCanvas(const std::string& prefab) {
    engine::Assets::setRoot(SLOPESTER_ASSET_DIR);
    engine::SceneDocument doc;
    doc.name = "PanelTest";
    doc.file = "panel_test.json";
    doc.root = {{"objects", nlohmann::json::array({{{"name", "Canvas"},
                                                    {"components", {{{"type", "Canvas"}}}},
                                                    {"children", {{{"prefab", prefab}}}}}})}};
    engine::loadPrefabDocuments(prefab, doc.prefabs);
    engine::World::current().replaceActiveScene(engine::buildScene(doc));
    // The last path segment names the instance: "settings/SettingsPanel" gives "SettingsPanel".
    // Without a slash, npos + 1 wraps to 0 and the whole string is kept.
    const std::string name = prefab.substr(prefab.rfind('/') + 1);
    return engine::World::current().findIncludingInactive("/Canvas/" + name);
}
