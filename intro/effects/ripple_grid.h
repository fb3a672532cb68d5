// The ripple grid's vertex arrays, kept between calls so that a call without
// a rebuild redraws what the last build made.
#pragma once

#include <cstdint>

constexpr int kRippleCells = 12;                                    // quads per side
constexpr int kRippleVertices = kRippleCells * kRippleCells * 4;    // corners are not shared

struct RippleGridArrays {
    float positions[kRippleVertices * 3];  // window pixels, y down
    float texCoords[kRippleVertices * 2];
    std::uint32_t indices[kRippleVertices];
    int count;                             // 0 until the first build
};

extern RippleGridArrays rippleGridArrays;
