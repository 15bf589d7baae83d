#pragma once

// Internal to engine/render: the .shader file parser behind Shader::parse (format in shader.h).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/assets/shader.h"

namespace engine::shader_parser {

// Line L of the K-th file a shader includes is numbered K * kIncludeLineBand + L in the source
// handed to the device (see shader_parser.cpp); lines of the .shader file keep their numbers.
inline constexpr int kIncludeLineBand = 100000;

struct ParsedShader {
    std::string name;
    std::map<std::string, std::string, std::less<>> tags;
    std::vector<ShaderProperty> properties;
    std::vector<std::string> keywords;
    std::vector<ShaderPass> passes;
    int renderQueue = 2000;
};

// Reads an include file by its name under assets/shaders/include/; null with `error` set when it
// cannot.
using IncludeReader =
    std::function<std::optional<std::string>(const std::string& name, std::string* error)>;

// The reader of assets/shaders/include/ (names must pass Assets::isSafeName).
IncludeReader assetIncludeReader();

// False with `error` = "FILE:LINE: message" when the text is malformed.
bool parse(const std::string& text, const std::string& file, const IncludeReader& includes,
           ParsedShader& out, std::string* error);

// "Background", "Geometry+1", "3000"... as a queue number.
std::optional<int> parseQueue(const std::string& value);

}  // namespace engine::shader_parser
