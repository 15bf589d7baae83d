/*
 * Declares a settings panel whose resolutions come from a constant table rather than from the
 * display. The chosen index is static, so all panels share it and a panel created later starts
 * from the last choice.
 */
#pragma once

#include <array>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/dropdown.h"

namespace settings {

// Settings panel with a fixed table of common resolutions, a quality dropdown and full screen.
class resdrop : public engine::Script {
    ENGINE_COMPONENT(resdrop)
public:
    struct Size {
        int width;
        int height;
    };
    // A dropdown index is used directly as a table index, so the dropdown's options must list
    // these sizes in this order. Adding a size means raising the array's length as well.
    static constexpr std::array<Size, 17> kTable{{{640, 480},
                                                  {800, 450},
                                                  {1024, 768},
                                                  {1280, 720},
                                                  {1280, 800},
                                                  {1280, 1024},
                                                  {1360, 768},
                                                  {1366, 768},
                                                  {1440, 900},
                                                  {1600, 900},
                                                  {1680, 1050},
                                                  {1920, 1080},
                                                  {1920, 1200},
                                                  {2560, 1080},
                                                  {2560, 1440},
                                                  {3440, 1440},
                                                  {3840, 2160}}};
    // Counted from zero, entry 11 is 1920 x 1080; inserting a size above it moves the default.
    static constexpr int kDefaultEntry = 11;

    // The last table entry chosen; lives for the run only.
    static inline int res = kDefaultEntry;

    // Both dropdowns may be left unset; each is tested before use.
    engine::Ref<engine::Dropdown> resolutionDropdown;
    engine::Ref<engine::Dropdown> qualityDropdown;

    void start() override;
    void SetResolution(int resolutionIndex);
    void SetQuality(int qualityIndex);
    void SetFullScreen(bool isFullscreen);
    void reflect(engine::Reflector& r) override;
};

}  // namespace settings
