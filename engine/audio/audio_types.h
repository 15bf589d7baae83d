#pragma once

namespace engine {

// Makes the audio module known to scene data: the AudioSource component, the "clip" asset kind
// ("clip:click" ...) and the clip generators a scene's "generate" list names:
//   {"id": "cheer", "generator": "clip.applause", "seed": 7, "params": {"seconds": 2.5}}
//   {"id": "hum", "generator": "clip.engineHum", "params": {"frequency": 60}}
//   "clip.click", "clip.arrowClick" (no parameters)
// Safe to call more than once.
void registerAudioTypes();

}  // namespace engine
