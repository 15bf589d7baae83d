/*
 * Checks AudioSource by rendering frames and looking at the left channel, so timing is exact to
 * the frame. Each left(n) call moves playback on by n frames, which makes the order and size of
 * these calls part of every test. The tests cover overlapping one-shots, loops, pitch, stopping
 * and disabling, then the log line for each started sound and the way scene data sets a source's
 * fields by name.
 */
#include <gmock/gmock.h>

#include "audio_test_support.h"
#include "engine/audio/audio_fields.h"
#include "engine/audio/procedural_clips.h"
#include "engine/core/reflection.h"

namespace engine::audio_test {
namespace {

using ::testing::Each;
using ::testing::FloatNear;

class AudioSourceTest : public AudioTest {};

TEST_F(AudioSourceTest, OneShotsOverlapAndSumThenEnd) {
    AudioSource* s = source("Button");
    s->setVolume(0.5f);
    auto clip = constantClip(0.25f, 100);
    s->playOneShot(clip, 2.0f);  // 0.25 * 0.5 * 2
    EXPECT_THAT(left(50), Each(FloatNear(0.25f, 1e-6f)));
    s->playOneShot(clip);  // 0.25 * 0.5, over the first one's last 50 frames
    // The first clip has 50 of its 100 frames left, so both sound at 0.25 + 0.125 = 0.375 for 50
    // frames, then the second goes on alone at 0.125.
    const auto both = left(100);
    EXPECT_THAT(std::vector<float>(both.begin(), both.begin() + 50),
                Each(FloatNear(0.375f, 1e-6f)));
    EXPECT_THAT(std::vector<float>(both.begin() + 50, both.end()), Each(FloatNear(0.125f, 1e-6f)));
    EXPECT_FALSE(s->isPlaying());
    EXPECT_THAT(left(10), Each(0.0f));
}

TEST_F(AudioSourceTest, ALoopWrapsUntilLoopIsClearedThenRunsOut) {
    AudioSource* s = source("Engine");
    s->clip = rampClip(10);
    s->loop = true;
    s->play();
    // 35 frames are three full passes of the 10-frame clip and half of a fourth, which leaves
    // playback at frame 5.
    const auto looped = left(35);
    for (size_t i = 0; i < looped.size(); ++i) {
        ASSERT_FLOAT_EQ(looped[i], 0.1f * static_cast<float>(i % 10)) << "frame " << i;
    }
    EXPECT_TRUE(s->isPlaying());
    // Clearing loop doesn't cut the sound off; it only stops the next wrap.
    s->loop = false;
    const auto tail = left(10);  // the pass under way ends at frame 5
    EXPECT_FLOAT_EQ(tail[0], 0.5f);
    EXPECT_FLOAT_EQ(tail[4], 0.9f);
    EXPECT_EQ(tail[5], 0.0f);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, PitchResamplesTheClip) {
    struct Case {
        float pitch;
        size_t framesToEnd;
        float secondSample;
    };
    // At pitch 2 a 100-frame clip lasts 50 frames and its second sample is clip frame 2. At 0.5 it
    // lasts 200, and the second sample lies halfway between 0 and 0.1, so 0.05.
    const Case cases[] = {{2.0f, 50, 0.2f}, {0.5f, 200, 0.05f}, {1.0f, 100, 0.1f}};
    for (const Case& c : cases) {
        AudioSource* s = source("Hum");
        s->clip = rampClip(100);
        s->setPitch(c.pitch);
        s->play();
        // Stops one frame short of the end, so the source must still be playing; the single frame
        // after it must finish the clip.
        const auto first = left(c.framesToEnd - 1);
        EXPECT_NEAR(first[1], c.secondSample, 1e-5f) << "pitch " << c.pitch;
        EXPECT_TRUE(s->isPlaying()) << "pitch " << c.pitch;
        left(1);
        EXPECT_FALSE(s->isPlaying()) << "pitch " << c.pitch;
        destroyImmediate(&s->gameObject());
    }
    AudioSource* s = source("Clamped");
    s->setPitch(10.0f);
    EXPECT_EQ(s->pitch(), AudioSource::kMaxPitch);
    s->setVolume(-1.0f);
    EXPECT_EQ(s->volume(), 0.0f);
}

TEST_F(AudioSourceTest, StopAndDisablingSilenceEverything) {
    AudioSource* s = source("Crowd");
    s->clip = constantClip(0.5f, 1000);
    s->play();
    s->playOneShot(constantClip(0.1f, 1000));
    left(10);
    // stop() ends the one-shot as well as the main clip; otherwise 0.1 would still be heard.
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_THAT(left(10), Each(0.0f));

    s->play();
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    // The play() calls above have logged their own sound lines, which would spoil the counts
    // below.
    Log::clearCapture();
    s->play();
    s->playOneShot(s->clip);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(Log::count("[engine] sound:"), 0u);
    // Both play() and playOneShot() on a disabled source log that it is disabled, and neither logs
    // a sound.
    EXPECT_EQ(Log::count("disabled"), 2u);
}

TEST_F(AudioSourceTest, EverySoundStartedLogsOneLine) {
    AudioSource* button = source("PlayButton");
    AudioSource* arrow = source("RightArrow");
    button->clip = builtinClip("click");
    button->play();
    button->playOneShot(builtinClip("click"), 0.5f);
    arrow->playOneShot(builtinClip("arrowClick"));
    arrow->playOneShot(nullptr);
    // play() and playOneShot() log the same line, so the button has two.
    EXPECT_EQ(Log::count("[engine] sound: click on PlayButton"), 2u);
    EXPECT_EQ(Log::count("[engine] sound: arrowClick on RightArrow"), 1u);
    EXPECT_EQ(Log::count("[engine] sound:"), 3u) << "a call without a clip plays nothing";
}

// Resolves "gen:" against a fixed set of generated clips, the rest through the asset kinds.
class GeneratedClips : public FieldContext {
public:
    GameObject* findObject(std::string_view) const override { return nullptr; }
    std::shared_ptr<void> findAsset(std::string_view kind, std::string_view name,
                                    std::type_index type) const override {
        if (kind == "gen") {
            // The result is a shared_ptr<void>, which carries no type of its own, so the requested
            // type has to be checked before the clip is handed out.
            return name == "cheer" && type == typeid(AudioClip) ? cheer : nullptr;
        }
        return Assets::resolve(kind, name, type);
    }
    // Kept as a member so that the test can check that the field received this very clip and not a
    // copy.
    std::shared_ptr<AudioClip> cheer = makeApplauseClip(7);
};

TEST_F(AudioSourceTest, SceneDataNamesClipsAndSetsFields) {
    AudioSource* s = source("Crowd");
    GeneratedClips ctx;
    ASSERT_TRUE(setField(*s, "clip", "clip:engineHum", ctx));
    EXPECT_EQ(s->clip, builtinClip("engineHum"));
    // Reading the field gives back the reference text, so a clip can be written out in the form it
    // was set with.
    EXPECT_EQ(getField(*s, "clip"), nlohmann::json("clip:engineHum"));
    ASSERT_TRUE(setField(*s, "clip", "gen:cheer", ctx));
    EXPECT_EQ(s->clip, ctx.cheer);
    ASSERT_TRUE(setField(*s, "volume", 3.0, ctx));
    // Fields go through the same limits as the setters, so 3 becomes 1.
    EXPECT_EQ(s->volume(), 1.0f);
    ASSERT_TRUE(setField(*s, "pitch", 1.5, ctx));
    EXPECT_EQ(s->pitch(), 1.5f);

    struct Bad {
        nlohmann::json value;
        const char* message;
    };
    // The first two have a valid form but name a clip that isn't there. The others aren't clip
    // references at all: a different kind, a name without a kind, and a number.
    const Bad bad[] = {{"clip:horn", "no clip \"clip:horn\""},
                       {"gen:missing", "no clip \"gen:missing\""},
                       {"mesh:box", "a clip reference"},
                       {"click", "a clip reference"},
                       {7, "a clip reference"}};
    for (const Bad& b : bad) {
        // A bad value is reported by a thrown FieldError, so returning normally is the failure
        // here.
        try {
            setField(*s, "clip", b.value, ctx);
            ADD_FAILURE() << b.value << " was accepted";
        } catch (const FieldError& e) {
            EXPECT_THAT(e.message, ::testing::HasSubstr(b.message)) << b.value;
        }
    }
    // Null is accepted and clears the clip.
    ASSERT_TRUE(setField(*s, "clip", nullptr, ctx));
    EXPECT_EQ(s->clip, nullptr);
}

}  // namespace
}  // namespace engine::audio_test
