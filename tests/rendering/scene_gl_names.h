#pragma once

#include "tests/engine/render/scene_gl/scene_gl_test_support.h"

// The GL scene fixture and the engine names the rendering effects' GL tests draw with.
namespace rendering::scene_gl_names {

using engine::Camera;
using engine::GameObject;
using engine::MeshRenderer;
using engine::Vector3;
using namespace engine::scene_gl_test;

}  // namespace rendering::scene_gl_names
