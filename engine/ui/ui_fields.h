#pragma once

// Scene-data fields of the interface's own types. A UI component's .cpp includes this for its
// reflect(). Enumerations read as their names ("MiddleCenter") or their position (4); bindings
// read as {"target": "/Canvas/Menu", "type": "MainMenu", "op": "Play", "arg": 3}, checked
// against the target when the scene loads.
#include <array>
#include <string_view>

#include "engine/core/field_traits.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_binding.h"

namespace engine {

namespace detail {
int readEnumName(const nlohmann::json& v, const char* const* names, size_t count);
}

inline constexpr std::array<const char*, 9> kTextAnchorNames = {
    "UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
    "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
inline constexpr std::array<const char*, 2> kFontStyleNames = {"Normal", "Bold"};
inline constexpr std::array<const char*, 3> kScreenMatchModeNames = {"MatchWidthOrHeight", "Expand",
                                                                     "Shrink"};
inline constexpr std::array<const char*, 4> kSliderDirectionNames = {"LeftToRight", "RightToLeft",
                                                                     "BottomToTop", "TopToBottom"};

// Reads and writes an enumeration by the names listed, in order.
template <class E, const auto& Names>
struct NamedEnumTraits {
    static void read(const nlohmann::json& v, E& out, const FieldContext&) {
        out = static_cast<E>(detail::readEnumName(v, Names.data(), Names.size()));
    }
    static void write(const E& f, nlohmann::json& out) { out = Names[static_cast<size_t>(f)]; }
};

template <>
struct FieldTraits<TextAnchor> : NamedEnumTraits<TextAnchor, kTextAnchorNames> {};
template <>
struct FieldTraits<FontStyle> : NamedEnumTraits<FontStyle, kFontStyleNames> {};
template <>
struct FieldTraits<ScreenMatchMode> : NamedEnumTraits<ScreenMatchMode, kScreenMatchModeNames> {};
template <>
struct FieldTraits<SliderDirection> : NamedEnumTraits<SliderDirection, kSliderDirectionNames> {};

template <>
struct FieldTraits<UiBinding> {
    static void read(const nlohmann::json& v, UiBinding& out, const FieldContext& ctx);
    static void write(const UiBinding& f, nlohmann::json& out);
};

}  // namespace engine
