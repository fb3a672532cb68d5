// The software mixer: plays the voices into the float accumulator, turns the
// accumulator into the ring's 16-bit PCM, and fills ring blocks while
// running the current player's ticks at exact frame positions.
#pragma once

#include <cstdint>

// Adds frameCount stereo frames of the first kMixedVoices voices to the
// accumulator frames starting at `destination`, advancing every voice.
void MixVoices(float* destination, int frameCount);
// Rounds (ties to even) and clamps frameCount stereo frames to signed 16-bit.
void ConvertToPcm16(std::int16_t* destination, const float* source, int frameCount);
// Fills ring block audioOut.fillIndex for audioOut.currentPlayer and moves
// fillIndex on to the next block.
void MixBlock();
