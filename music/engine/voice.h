// The record through which the engine and the mixer meet: the engine sets what
// a voice plays and its target gains, the mixer plays it and owns the ramp.
#pragma once

#include <cstdint>

struct XmSample;

constexpr int kVoicePoolSize = 256;
constexpr int kMixedVoices = 64;
// Channel i owns voices i and i + kVoicePairDistance.
constexpr int kVoicePairDistance = 32;

constexpr std::int32_t kDirectionForward = 1;
constexpr std::int32_t kDirectionBackward = 2;

struct XmVoice {
    std::int32_t index;
    std::uint32_t amplitude;  // 0..127
    std::uint32_t pan;        // 0..255
    std::uint32_t startOffset;
    XmSample* sample;         // null: idle
    std::int32_t leftGain;    // 0..255 target
    std::int32_t rightGain;
    // 32.32 position and step, in sample frames
    std::uint32_t position;
    std::uint32_t positionFraction;
    std::uint32_t stepFraction;
    std::int32_t stepWhole;
    std::int32_t direction;
    std::int32_t seenLeftGain;
    std::int32_t seenRightGain;
    std::int32_t currentLeftGain;   // 8.8 fixed point
    std::int32_t currentRightGain;
    float rampStepLeft;
    float rampStepRight;
    std::int32_t rampRemaining;     // frames; 0 = no ramp
};

// Cleared and numbered when the output is configured; only the first
// kMixedVoices are ever played.
extern XmVoice VoicePool[kVoicePoolSize];
