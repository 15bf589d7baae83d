#pragma once

namespace settings {

// The volume slider's position (0 to 1) and the mixer's "volume" in decibels, on a curve that
// sounds even: every halving of the position is 10 dB quieter, which a listener hears as half
// as loud, so equal steps of the slider change the loudness by equal amounts. The bottom of the
// slider is the mixer's silence (-80 dB) and the top its unchanged level (0 dB).
float volumeDecibels(float position);
// The position that shows `decibels`: 0 at silence, 1 at 0 dB and above.
float volumePosition(float decibels);

}  // namespace settings
