#pragma once

#include <stb/stb_truetype.h>

#include <vector>

namespace engine {

// A font file in memory and stb_truetype's view of it; shared by the atlases and sizes made
// from it, so it outlives them whatever order they go in.
struct FontFace {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

}  // namespace engine
