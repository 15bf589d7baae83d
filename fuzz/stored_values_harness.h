// What the two stored-values targets share: the game started headless on the null renderer
// once per process, the store filled from the input, and the progress checks after a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/store/settings_store.h"

namespace fuzz {

// Reads the input front to back; past its end every read gives zeros.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    int32_t int32();
    std::string text(size_t length);

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Progress held at the start of a run, which nothing the player does may take away.
class Progress {
public:
    explicit Progress(const engine::SettingsStore& store);
    // Aborts naming what was lost.
    void checkKept(const engine::SettingsStore& store) const;

private:
    std::optional<int> unlocked_;
    bool owned_[8] = {};
};

// Starts the engine and game once.
void startGame(const char* target);
// A fresh in-memory store, in use, holding up to 15 values the input chooses.
std::unique_ptr<engine::SettingsStore> fillStore(Bytes& in);
// The process-wide state a fresh start of the game would have, then `scene` loaded.
bool startScene(const char* scene);
// Plays actions chosen by the input, each to its end, within a frame budget; stops early once
// `keepPlaying` says no.
void playActions(Bytes& in, std::span<const char* const> actions, int maxActions, int maxFrames,
                 bool (*keepPlaying)());
// Ends the run: the scene is unloaded, and loads in flight are dropped so they never land in
// the next input's run.
void endRun();

}  // namespace fuzz
