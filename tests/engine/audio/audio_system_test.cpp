/*
 * Tests the audio system from game frames down to the output device. One test records the whole
 * mix of a scripted menu twice and compares the runs sample by sample; another only advances the
 * clock and counts the frames mixed. The last two load a scene that generates its own clip and
 * push blocks into SDL's output directly.
 */
#include <cstdlib>

#include "audio_test_support.h"
#include "engine/audio/procedural_clips.h"
#include "engine/backend/sdl/sdl_audio_output.h"
#include "engine/core/scene_manager.h"

namespace engine::audio_test {
namespace {

class AudioSystemTest : public AudioTest {};

// A menu's worth of sound: a looping hum whose pitch follows the frame, clicks and applause.
std::vector<float> playMenu(double dt, int frames) {
    std::vector<float> heard;
    Engine eng;
    AudioSystem audio(std::make_unique<RecordingOutput>(&heard));
    eng.addSystem(&audio);
    AudioSource* hum = GameObject::create("Jeep")->addComponent<AudioSource>();
    hum->clip = builtinClip("engineHum");
    hum->loop = true;
    hum->play();
    AudioSource* ui = GameObject::create("Canvas")->addComponent<AudioSource>();
    for (int f = 0; f < frames; ++f) {
        // Climbs from 1.0 to 1.48 over 25 frames, then drops back to 1.0.
        hum->setPitch(1.0f + 0.02f * static_cast<float>(f % 25));
        // True at frames 3, 10, 17 and so on; at frame 10 the click overlaps the applause started
        // below.
        if (f % 7 == 3) {
            ui->playOneShot(builtinClip(f % 2 == 0 ? "click" : "arrowClick"), 0.8f);
        }
        if (f == 10) {
            ui->playOneShot(makeApplauseClip(3));
        }
        eng.frame(dt);
    }
    // `audio` is destroyed before `eng`, so the engine must let go of its pointer first.
    eng.removeSystem(&audio);
    return heard;
}

TEST_F(AudioSystemTest, TheSameFramesMixTheSameSamples) {
    const auto first = playMenu(kDt, 90);
    const auto second = playMenu(kDt, 90);
    ASSERT_EQ(first.size(), 90u * 735u * 2u) << "1/60 s is exactly 735 frames at 44100 Hz";
    EXPECT_TRUE(first == second);
    float loudest = 0.0f;
    for (float s : first) {
        loudest = std::max(loudest, std::abs(s));
    }
    // Two silent mixes would also be equal, so the sound has to be audible.
    EXPECT_GT(loudest, 0.1f);
}

TEST_F(AudioSystemTest, FrameLengthsThatAreNotWholeSamplesCarryTheRemainder) {
    struct Case {
        double dt;
        int frames;
        size_t samples;
    };
    // At 44100 Hz, 1/120 s is 367.5 frames: three make 1102.5, mixed as 1102, and four make
    // exactly 1470. Dropping the half every time would give 1101 and 1468. Likewise 0.013 s is
    // 573.3 frames, and ten make 5733, not 5730.
    const Case cases[] = {{1.0 / 120.0, 3, 1102}, {1.0 / 120.0, 4, 1470}, {0.013, 10, 5733}};
    for (const Case& c : cases) {
        AudioSystem audio;
        for (int f = 0; f < c.frames; ++f) {
            audio.advance(c.dt);
        }
        EXPECT_EQ(audio.framesMixed(), c.samples) << c.dt << " x " << c.frames;
    }
}

TEST_F(AudioSystemTest, AScenePlaysAGeneratedClipOnAwake) {
    std::string dir = (std::filesystem::temp_directory_path() / "audio-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::filesystem::create_directories(std::filesystem::path(dir) / "scenes");
    std::ofstream(std::filesystem::path(dir) / "scenes" / "Win.json") << R"({
        "generate": [{"id": "cheer", "generator": "clip.applause", "seed": 7,
                      "params": {"seconds": 2.0}}],
        "objects": [{"name": "Crowd", "components": [{"type": "AudioSource",
            "fields": {"clip": "gen:cheer", "playOnAwake": true, "volume": 0.5}}]}]})";
    Assets::setRoot(dir);
    SceneManager::setBuildList({"Win"});
    ASSERT_TRUE(SceneManager::loadSceneNow("Win"));
    std::filesystem::remove_all(dir);

    auto* crowd = GameObject::find("Crowd")->getComponent<AudioSource>();
    ASSERT_NE(crowd, nullptr);
    EXPECT_TRUE(crowd->isPlaying());
    EXPECT_FLOAT_EQ(crowd->clip->length(), 2.0f);
    // Equal samples show that both the seed and the length in the scene's JSON reached the
    // generator.
    EXPECT_EQ(crowd->clip->samples(), makeApplauseClip(7, 2.0f)->samples());
    EXPECT_EQ(Log::count("[engine] sound: applause on Crowd"), 1u);
}

TEST_F(AudioSystemTest, HeadlessRunsOpenSdlsDummyDriver) {
    auto out = openSdlAudioOutput(true);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out->driverName(), "dummy");
    std::vector<float> block(735 * 2, 0.25f);
    // Each block is 1/60 s of stereo, so this hands over about 3.3 s of sound without waiting for
    // playback.
    for (int i = 0; i < 200; ++i) {
        out->submit(block);  // well past the queue's cap: dropped, not piled up
    }
    EXPECT_EQ(Log::count("audio queue failed"), 0u);
}

}  // namespace
}  // namespace engine::audio_test
