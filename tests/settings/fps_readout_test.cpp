/*
 * Checks when the frame-rate readout rewrites its label and which count it shows. The fixture puts
 * a text label and the counter on one object, and a helper steps the engine one frame at a time
 * until the text differs, so a readout is noticed only as a change of text. The tests vary the
 * frame length and the time scale to separate counted frames from elapsed game time.
 */
#include <string>

#include "engine/render/device/system_info.h"
#include "engine/ui/text.h"
#include "settings/fps_fs.h"
#include "tests/settings/settings_fixture.h"

namespace {

class FpsTest : public SettingsTest {
protected:
    FpsTest() {
        engine::GameObject* go = engine::GameObject::create("FPS");
        label = go->addComponent<engine::Text>();
        label->text = "scene text";
        fps = go->addComponent<settings::FPS_FS>();
    }
    // Frames until the label changes; -1 when it does not within `limit`.
    int framesUntilReadout(int limit, double dt) {
        const std::string before = label->text;
        for (int i = 1; i <= limit; ++i) {
            frames(1, dt);
            if (label->text != before) {
                return i;
            }
        }
        return -1;
    }
    engine::Text* label = nullptr;
    settings::FPS_FS* fps = nullptr;
};

TEST_F(FpsTest, ReadoutCountsFramesOfTheLastSecond) {
    const double dt = static_cast<double>(1.0f / 60.0f);
    EXPECT_EQ(framesUntilReadout(61, dt), 61);
    EXPECT_EQ(engine::Application::targetFrameRate(), 200);
    EXPECT_EQ(label->text, "FPS 60 1920 x 1080 " + engine::SystemInfo::graphicsDeviceName() +
                               "\nRendering with CombinedShadows\n(Press space to toggle)");
    for (int i = 0; i < 2; ++i) {
        // The second and third readouts both begin "FPS 61", so without clearing the label the
        // helper could miss the later one.
        label->text.clear();
        EXPECT_EQ(framesUntilReadout(61, dt), 61);
        EXPECT_EQ(label->text.rfind("FPS 61 ", 0), 0u) << label->text;
    }
}

TEST_F(FpsTest, PausedGameFreezesTheReadoutButKeepsCounting) {
    frames(30);
    engine::Time::setTimeScale(0.0f);
    EXPECT_EQ(framesUntilReadout(300, 1.0 / 60.0), -1);
    EXPECT_EQ(label->text, "scene text");
    EXPECT_EQ(fps->Frames, 330);
    engine::Time::setTimeScale(1.0f);
    // 30 + 31 running frames pass one second. The count is 30 + 300 + 30 = 360, without the frame
    // that writes it.
    EXPECT_EQ(framesUntilReadout(61, 1.0 / 60.0), 31);
    EXPECT_EQ(label->text.rfind("FPS 360 ", 0), 0u) << label->text;
}

// The clock counts a stall as a quarter second, so 1.5 s stalls read out on the fourth, when
// the counted time passes one second.
TEST_F(FpsTest, LongFramesReadOutOnTheClampedClock) {
    frames(3);
    EXPECT_EQ(framesUntilReadout(4, 1.5), 4);
    EXPECT_EQ(label->text.rfind("FPS 6 ", 0), 0u) << label->text;
}

}  // namespace
