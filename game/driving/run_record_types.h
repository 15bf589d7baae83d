#pragma once

namespace game {

// Registers the run timer and the ghost for scenes to name.
void registerRunRecordTypes();

}  // namespace game
