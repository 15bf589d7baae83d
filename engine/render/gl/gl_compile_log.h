#pragma once

#include <string>
#include <string_view>

namespace engine {

// Rewrites a GLSL compiler or linker log so each message names the original file and line.
//
// Drivers write positions as "S:L" (Mesa "0:12(5): error: ...", others "ERROR: 0:12: ...").
// The engine's assembled sources carry #line markers, so L already is the line in the file the
// code came from and only the source string S needs a name: S 0 is the file the program's label
// starts with ("standard.shader pass ForwardBase" → standard.shader); a marker written as
// "#line L S // include/lighting.glsl" names source S. A source without markers reports the
// line of the assembled text under the label's file.
//
// Some compilers (Mesa) put source 0 on errors inside expressions whatever the marker said, so
// before compiling, bandLineMarkers rewrites "#line L S" as "#line S*kLineBand+L 0": the line
// alone then tells both, and mapCompileLog splits it again.
inline constexpr int kLineBand = 100000;
std::string bandLineMarkers(std::string_view source);
std::string mapCompileLog(std::string_view log, std::string_view source, std::string_view label);

// "standard.shader" from "standard.shader pass ForwardBase [FOG_ON]".
std::string labelFile(std::string_view label);

}  // namespace engine
