#pragma once

#include "engine/core/engine.h"

namespace app {

// What the player reads when progress stops reaching the disk.
inline constexpr const char* kSaveFailedNotice = "Progress can't be saved right now";

// Commits the settings store at the end of every frame, backing off while it cannot be written,
// and tells the player once each time saving stops.
class StoreCommitSystem : public engine::FrameSystem {
public:
    void endFrame() override;

private:
    int stopsShown_ = 0;
};

}  // namespace app
