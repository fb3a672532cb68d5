// The output side of the music: the PCM ring the device loops over, the mix
// accumulator, the block bookkeeping shared by the start of playback and the
// audio thread, and the intro's clock.
#pragma once

#include <cstdint>

struct XmPlayer;

constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;

struct AudioOut {
    std::int32_t rate;              // frames per second the output was set up for
    std::int32_t blockLength;       // frames: 20 ms rounded up to a multiple of 4
    std::int32_t blockCount;
    std::int32_t ringFrames;
    std::int32_t rampLength;        // frames over which every gain change is spread
    float rampReciprocal;           // 1 / rampLength
    std::int16_t* pcmRing;          // ringFrames interleaved stereo frames
    float* mixAccumulator;          // 16-byte aligned stereo float frames
    void* accumulatorAllocation;    // what to free for mixAccumulator
    std::int32_t fillIndex;         // next block MixBlock fills
    XmPlayer* currentPlayer;
};

extern AudioOut audioOut;

// Block sizes and ramp length for an output rate; clears the voice pool,
// numbers the voices and gives each a step of one frame.
void ConfigureOutput(int rate);
// The PCM ring and the mix accumulator for the configured sizes.
bool AllocateRing();
// Frees the ring and the accumulator.
void FreeRing();
// Frees only the accumulator: the device may still be reading the ring.
void FreeAccumulator();

// Resets the song, fills the whole ring and makes the player current.
bool StartPlayback(XmPlayer* player);
bool StopPlayback(XmPlayer* player);
