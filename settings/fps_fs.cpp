/*
 * Counts updates and sums their times; when the sum passes one second, it writes the count to the
 * label and starts again.
 */
#include "settings/fps_fs.h"

#include "engine/core/application.h"
#include "engine/core/field_traits.h"
#include "engine/core/time.h"
#include "engine/render/device/system_info.h"
#include "engine/render/scene/feature_choice.h"

namespace settings {

std::string fpsText(int frames) {
    return "FPS " + std::to_string(frames) + " " + std::to_string(engine::Screen::width()) + " x " +
           std::to_string(engine::Screen::height()) + " " +
           engine::SystemInfo::graphicsDeviceName() + "\n" + engine::FeatureChoice::describe() +
           "\n(Press space to toggle)";
}

void FPS_FS::start() {
    TextC = getComponent<engine::Text>();
    engine::Application::setTargetFrameRate(kTargetFrameRate);
}

void FPS_FS::update() {
    TimePassed += engine::Time::deltaTime();
    // From a fresh start with 0.25 s frames, four reach exactly 1.0, which is not enough; the
    // fifth shows 4.
    if (TimePassed > 1.0f) {
        if (TextC) {
            TextC->text = fpsText(Frames);
        }
        TimePassed = 0.0f;
        // The current frame was not in the number just shown, so it opens the next count.
        Frames = 1;
    } else {
        ++Frames;
    }
}

void FPS_FS::reflect(engine::Reflector& r) {
    r.field("TextC", TextC).field("Frames", Frames).field("TimePassed", TimePassed);
}

}  // namespace settings
