#include "music/mixer/mixer.h"

#include <cmath>
#include <cstring>

#include "music/mixer/output_ring.h"
#include "music/engine/voice.h"
#include "music/loader/xm_module.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SPARSE_MIXER_AVX2 1
#include <immintrin.h>
#endif

namespace {

// 32.32 fixed point: whole sample frames in the high half, 1/2^32 frames in
// the low half. Positions are held signed while a boundary is handled, so
// the magnitudes below keep every intermediate value inside 63 bits.
using Fixed = std::int64_t;
constexpr int kFractionBits = 32;
constexpr Fixed kOneUnit = 1;  // 2^-32 frame
// Larger steps and longer samples than these have no musical meaning; capping
// them keeps all position arithmetic free of overflow.
constexpr Fixed kMaxStep = Fixed(1) << 61;
constexpr std::uint64_t kMaxSampleFrames = std::uint64_t(1) << 29;

// The interpolation weight uses the fraction's top 31 bits.
constexpr float kWeightScale = 1.0f / 2147483648.0f;
constexpr float kGainScale = 255.0f;
constexpr float kFixedGainScale = 256.0f * 255.0f;  // 8.8 gain to a factor

Fixed FromFrames(std::uint64_t frames) { return Fixed(frames << kFractionBits); }

struct LoopBounds {
    Fixed start;
    Fixed end;
    Fixed length;
    std::uint8_t type;  // LoopForward, LoopPingPong, or 0 when the sample just ends
};

LoopBounds BoundsOf(const XmSample& sample) {
    std::uint64_t end = std::uint64_t(sample.loopStart) + sample.loopLength;
    if (end > sample.length) end = sample.length;
    if (end > kMaxSampleFrames) end = kMaxSampleFrames;
    const std::uint64_t start = sample.loopStart < end ? sample.loopStart : end;
    std::uint8_t type = 0;
    if (end > start) {
        if (sample.loopType & LoopForward) {
            type = LoopForward;
        } else if (sample.loopType & LoopPingPong) {
            type = LoopPingPong;
        }
    }
    return {FromFrames(start), FromFrames(end), FromFrames(end - start), type};
}

struct Gains {
    float left;
    float right;
    float stepLeft;
    float stepRight;
};

void StopVoice(XmVoice& voice) {
    voice.sample = nullptr;
    voice.position = 0;
    voice.positionFraction = 0;
}

float Weight(std::uint64_t position) {
    return float(std::int32_t(std::uint32_t(position) >> 1)) * kWeightScale;
}

float Interpolate(const std::int16_t* data, std::uint64_t position) {
    const std::uint32_t whole = std::uint32_t(position >> kFractionBits);
    const float first = data[whole];
    const float second = data[whole + 1];
    return first + (second - first) * Weight(position);
}

// Frames mixed with gains of their own, one left and one right a frame, laid
// out as the output frames are.
constexpr int kGainedChunk = 64;

void MixGainedTail(const std::int16_t* data, std::uint64_t position, std::uint64_t delta, int frames, float* out,
                   const float* gains) {
    for (int i = 0; i < frames; ++i) {
        const float value = Interpolate(data, position);
        out[0] += value * gains[0];
        out[1] += value * gains[1];
        out += 2;
        gains += 2;
        position += delta;
    }
}

#if defined(__SSE2__)
inline int LoadPair(const std::int16_t* data, std::uint64_t position) {
    int pair;
    std::memcpy(&pair, data + std::uint32_t(position >> kFractionBits), sizeof pair);
    return pair;
}
#endif

void MixSteady(const std::int16_t* data, std::uint64_t position, std::uint64_t delta, int frames,
               float* out, const Gains& gains) {
#if defined(__SSE2__)
    if (frames >= 4) {
        const std::uint64_t delta2 = delta * 2;
        const std::uint64_t delta3 = delta * 3;
        const std::uint64_t delta4 = delta * 4;
        __m128i fractions = _mm_set_epi32(int(std::uint32_t(position + delta3)),
                                          int(std::uint32_t(position + delta2)),
                                          int(std::uint32_t(position + delta)), int(std::uint32_t(position)));
        const __m128i fractionStep = _mm_set1_epi32(int(std::uint32_t(delta4)));
        const __m128 weightScale = _mm_set1_ps(kWeightScale);
        const __m128 factors = _mm_set_ps(gains.right, gains.left, gains.right, gains.left);
        for (; frames >= 4; frames -= 4) {
            // Each load takes a frame and the one after it: two 16-bit values.
            const __m128i a = _mm_cvtsi32_si128(LoadPair(data, position));
            const __m128i b = _mm_cvtsi32_si128(LoadPair(data, position + delta));
            const __m128i c = _mm_cvtsi32_si128(LoadPair(data, position + delta2));
            const __m128i d = _mm_cvtsi32_si128(LoadPair(data, position + delta3));
            position += delta4;
            const __m128i packed = _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
            const __m128 low = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16));
            const __m128 high = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(packed, packed), 16));
            const __m128 first = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 second = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
            const __m128 weight = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fractions, 1)), weightScale);
            fractions = _mm_add_epi32(fractions, fractionStep);
            const __m128 value = _mm_add_ps(first, _mm_mul_ps(_mm_sub_ps(second, first), weight));
            const __m128 frames01 = _mm_mul_ps(_mm_unpacklo_ps(value, value), factors);
            const __m128 frames23 = _mm_mul_ps(_mm_unpackhi_ps(value, value), factors);
            _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), frames01));
            _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), frames23));
            out += 8;
        }
    }
#endif
    for (int i = 0; i < frames; ++i) {
        const float value = Interpolate(data, position);
        out[0] += value * gains.left;
        out[1] += value * gains.right;
        out += 2;
        position += delta;
    }
}

#if defined(__SSE2__)
void MixGained(const std::int16_t* data, std::uint64_t position, std::uint64_t delta, int frames, float* out,
               const float* gains) {
    if (frames >= 4) {
        const std::uint64_t delta2 = delta * 2;
        const std::uint64_t delta3 = delta * 3;
        const std::uint64_t delta4 = delta * 4;
        __m128i fractions = _mm_set_epi32(int(std::uint32_t(position + delta3)),
                                          int(std::uint32_t(position + delta2)),
                                          int(std::uint32_t(position + delta)), int(std::uint32_t(position)));
        const __m128i fractionStep = _mm_set1_epi32(int(std::uint32_t(delta4)));
        const __m128 weightScale = _mm_set1_ps(kWeightScale);
        for (; frames >= 4; frames -= 4) {
            const __m128i a = _mm_cvtsi32_si128(LoadPair(data, position));
            const __m128i b = _mm_cvtsi32_si128(LoadPair(data, position + delta));
            const __m128i c = _mm_cvtsi32_si128(LoadPair(data, position + delta2));
            const __m128i d = _mm_cvtsi32_si128(LoadPair(data, position + delta3));
            position += delta4;
            const __m128i packed = _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
            const __m128 low = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16));
            const __m128 high = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(packed, packed), 16));
            const __m128 first = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 second = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
            const __m128 weight = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fractions, 1)), weightScale);
            fractions = _mm_add_epi32(fractions, fractionStep);
            const __m128 value = _mm_add_ps(first, _mm_mul_ps(_mm_sub_ps(second, first), weight));
            const __m128 frames01 = _mm_mul_ps(_mm_unpacklo_ps(value, value), _mm_loadu_ps(gains));
            const __m128 frames23 = _mm_mul_ps(_mm_unpackhi_ps(value, value), _mm_loadu_ps(gains + 4));
            _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), frames01));
            _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), frames23));
            out += 8;
            gains += 8;
        }
    }
    MixGainedTail(data, position, delta, frames, out, gains);
}
#else
void MixGained(const std::int16_t* data, std::uint64_t position, std::uint64_t delta, int frames, float* out,
               const float* gains) {
    MixGainedTail(data, position, delta, frames, out, gains);
}
#endif

#if defined(SPARSE_MIXER_AVX2)
// Loads four frame pairs and advances the position by four frames.
__attribute__((target("avx2,bmi2"), always_inline)) inline __m128i LoadFourPairs(const std::int16_t* data,
                                                                                std::uint64_t& position,
                                                                                std::uint64_t delta) {
    __m128i pairs = _mm_cvtsi32_si128(LoadPair(data, position));
    position += delta;
    pairs = _mm_insert_epi32(pairs, LoadPair(data, position), 1);
    position += delta;
    pairs = _mm_insert_epi32(pairs, LoadPair(data, position), 2);
    position += delta;
    pairs = _mm_insert_epi32(pairs, LoadPair(data, position), 3);
    position += delta;
    return pairs;
}

// Eight sample frames from `frames` on, as floats. The runs read at most 16
// frames past the last position they mix, inside the sample's slack.
__attribute__((target("avx2,bmi2"), always_inline)) inline __m256 LoadEightFrames(const std::int16_t* frames) {
    return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(frames))));
}

// How a run reads the sample frames of eight output frames.
enum class Reach {
    Scattered,  // eight pairs of neighbouring frames, loaded one by one
    Nine,       // steps below one frame: nine neighbouring frames, two loads and two permutes
    Seventeen,  // steps below two frames: seventeen, four of each
};

// The eight-frame loop of MixEightsAvx2 for one way of reading and one
// source of gains.
template <Reach kReach, bool kGainsPerFrame>
__attribute__((target("avx2,bmi2"), always_inline)) inline void MixEightsLoop(
    const std::int16_t* data, std::uint64_t& position, std::uint64_t delta, int& frames, float*& out,
    __m256 factors, const float*& gains, __m256i fractions, __m256i wholeSteps) {
    const __m256 weightScale = _mm256_set1_ps(kWeightScale);
    const __m256i fractionStep = _mm256_set1_epi32(int(std::uint32_t(delta * 8)));
    const __m256i signBit = _mm256_set1_epi32(std::int32_t(0x80000000u));
    const __m256i lastOfEight = _mm256_set1_epi32(7);
    for (; frames >= 8; frames -= 8) {
        __m256 first;
        __m256 second;
        if constexpr (kReach == Reach::Scattered) {
            const __m128i lowPairs = LoadFourPairs(data, position, delta);
            const __m128i highPairs = LoadFourPairs(data, position, delta);
            const __m256 low = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(lowPairs));
            const __m256 high = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(highPairs));
            first = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
            second = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
        } else {
            const std::int16_t* base = data + std::uint32_t(position >> kFractionBits);
            // A frame whose fraction is below frame 0's has carried one more
            // whole frame than the lane's whole steps say.
            const __m256i firstFraction = _mm256_broadcastd_epi32(_mm256_castsi256_si128(fractions));
            const __m256i carried =
                _mm256_cmpgt_epi32(_mm256_xor_si256(firstFraction, signBit), _mm256_xor_si256(fractions, signBit));
            const __m256i offsets = _mm256_sub_epi32(wholeSteps, carried);
            first = _mm256_permutevar8x32_ps(LoadEightFrames(base), offsets);
            second = _mm256_permutevar8x32_ps(LoadEightFrames(base + 1), offsets);
            if constexpr (kReach == Reach::Seventeen) {
                // Offsets 8 to 15 select from the following eight frames.
                const __m256 beyond = _mm256_castsi256_ps(_mm256_cmpgt_epi32(offsets, lastOfEight));
                first = _mm256_blendv_ps(first, _mm256_permutevar8x32_ps(LoadEightFrames(base + 8), offsets), beyond);
                second =
                    _mm256_blendv_ps(second, _mm256_permutevar8x32_ps(LoadEightFrames(base + 9), offsets), beyond);
            }
            position += 8 * delta;
        }
        const __m256 weight = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(fractions, 1)), weightScale);
        fractions = _mm256_add_epi32(fractions, fractionStep);
        const __m256 value = _mm256_add_ps(first, _mm256_mul_ps(_mm256_sub_ps(second, first), weight));
        __m256 factors0123 = factors;
        __m256 factors4567 = factors;
        if constexpr (kGainsPerFrame) {
            factors0123 = _mm256_loadu_ps(gains);
            factors4567 = _mm256_loadu_ps(gains + 8);
            gains += 16;
        }
        const __m256 frames0123 = _mm256_mul_ps(_mm256_unpacklo_ps(value, value), factors0123);
        const __m256 frames4567 = _mm256_mul_ps(_mm256_unpackhi_ps(value, value), factors4567);
        _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), frames0123));
        _mm256_storeu_ps(out + 8, _mm256_add_ps(_mm256_loadu_ps(out + 8), frames4567));
        out += 16;
    }
}

// Mixes eight frames at a time while at least eight are left, with the
// arithmetic of MixSteady and MixGained, so the results are bit-identical (no
// fused multiply-add is enabled here). The gains are `factors` for every
// frame, or, with kGainsPerFrame, read from `gains` and advanced. The in-lane
// shuffles leave frames in the order a b e f | c d g h; the weights, offsets
// and interpolated values are laid out the same way.
template <bool kGainsPerFrame>
__attribute__((target("avx2,bmi2"), always_inline)) inline void MixEightsAvx2(const std::int16_t* data,
                                                                             std::uint64_t& position,
                                                                             std::uint64_t delta, int& frames,
                                                                             float*& out, __m256 factors,
                                                                             const float*& gains) {
    if (frames < 8) return;
    const std::uint64_t start = position;
    const int laneFrames[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    // Loaded unaligned: some Windows compilers do not align the stack for AVX.
    std::int32_t laneFractions[8];
    std::int32_t laneWhole[8];
    for (int lane = 0; lane < 8; ++lane) {
        const std::uint64_t travel = std::uint64_t(laneFrames[lane]) * delta;
        laneFractions[lane] = std::int32_t(std::uint32_t(start + travel));
        laneWhole[lane] = std::int32_t(travel >> kFractionBits);
    }
    const __m256i fractions = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(laneFractions));
    const __m256i wholeSteps = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(laneWhole));
    if (delta < (std::uint64_t(1) << kFractionBits)) {
        MixEightsLoop<Reach::Nine, kGainsPerFrame>(data, position, delta, frames, out, factors, gains, fractions,
                                                   wholeSteps);
    } else if (delta < (std::uint64_t(2) << kFractionBits)) {
        MixEightsLoop<Reach::Seventeen, kGainsPerFrame>(data, position, delta, frames, out, factors, gains,
                                                        fractions, wholeSteps);
    } else {
        MixEightsLoop<Reach::Scattered, kGainsPerFrame>(data, position, delta, frames, out, factors, gains,
                                                        fractions, wholeSteps);
    }
    // The rest of the program is SSE code: leaving the upper halves of the
    // registers dirty would slow every later SSE instruction down.
    _mm256_zeroupper();
}

__attribute__((target("avx2,bmi2"))) void MixSteadyAvx2(const std::int16_t* data, std::uint64_t position,
                                                        std::uint64_t delta, int frames, float* out,
                                                        const Gains& gains) {
    const __m256 factors = _mm256_setr_ps(gains.left, gains.right, gains.left, gains.right, gains.left, gains.right,
                                          gains.left, gains.right);
    const float* noGains = nullptr;
    MixEightsAvx2<false>(data, position, delta, frames, out, factors, noGains);
    MixSteady(data, position, delta, frames, out, gains);
}

__attribute__((target("avx2,bmi2"))) void MixGainedAvx2(const std::int16_t* data, std::uint64_t position,
                                                        std::uint64_t delta, int frames, float* out,
                                                        const float* gains) {
    MixEightsAvx2<true>(data, position, delta, frames, out, _mm256_setzero_ps(), gains);
    MixGained(data, position, delta, frames, out, gains);
}

const bool haveAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
}();
#endif

void MixGainedRun(const std::int16_t* data, std::uint64_t position, std::uint64_t delta, int frames, float* out,
                  const float* gains) {
#if defined(SPARSE_MIXER_AVX2)
    if (haveAvx2) {
        MixGainedAvx2(data, position, delta, frames, out, gains);
        return;
    }
#endif
    MixGained(data, position, delta, frames, out, gains);
}

// The first frames of the ramps that run when MixVoices starts, worked out
// for all voices at once (see PrepareRamps): gains for `frames` frames and
// the gains after them.
constexpr int kPreparedRampFrames = 256;
struct PreparedRamp {
    int frames;
    alignas(32) float gains[2 * (kPreparedRampFrames + 1)];
};
PreparedRamp preparedRamps[kMixedVoices];

// A gain ramp: each frame's gains are the running sums of the steps, added
// one frame at a time in single precision; the frames are then mixed with
// those gains in vector code. A prepared start, when there is one, is used
// up first.
// `delta` is the per-frame move of the reading position, taken modulo 2^64
// so that a backward run adds its negation.
void MixRamp(const std::int16_t* data, std::uint64_t position, std::uint64_t delta, int frames, float* out,
             Gains& gains, const PreparedRamp* prepared) {
    if (prepared) {
        const int count = frames < prepared->frames ? frames : prepared->frames;
        MixGainedRun(data, position, delta, count, out, prepared->gains);
        gains.left = prepared->gains[2 * count];
        gains.right = prepared->gains[2 * count + 1];
        position += std::uint64_t(count) * delta;
        out += 2 * count;
        frames -= count;
    }
    alignas(32) float perFrame[2 * kGainedChunk];
    while (frames > 0) {
        const int count = frames < kGainedChunk ? frames : kGainedChunk;
        for (int i = 0; i < count; ++i) {
            perFrame[2 * i] = gains.left;
            perFrame[2 * i + 1] = gains.right;
            gains.left += gains.stepLeft;
            gains.right += gains.stepRight;
        }
        MixGainedRun(data, position, delta, count, out, perFrame);
        position += std::uint64_t(count) * delta;
        out += 2 * count;
        frames -= count;
    }
}

void MixSteadyRun(const std::int16_t* data, std::uint64_t position, std::uint64_t delta, int frames, float* out,
                  const Gains& gains) {
#if defined(SPARSE_MIXER_AVX2)
    if (haveAvx2) {
        MixSteadyAvx2(data, position, delta, frames, out, gains);
        return;
    }
#endif
    MixSteady(data, position, delta, frames, out, gains);
}

// Frames whose reading position has slipped just below the first frame of
// the sample play that first frame.
void MixHeld(float value, int frames, bool ramping, float* out, Gains& gains) {
    for (int i = 0; i < frames; ++i) {
        out[0] += value * gains.left;
        out[1] += value * gains.right;
        out += 2;
        if (ramping) {
            gains.left += gains.stepLeft;
            gains.right += gains.stepRight;
        }
    }
}

// Replaces the ramp when the targets changed since they were last seen, or
// when no ramp is running.
void SetUpRamp(XmVoice& voice, int rampLength, float rampReciprocal) {
    if (voice.rampRemaining != 0 && voice.leftGain == voice.seenLeftGain &&
        voice.rightGain == voice.seenRightGain) {
        return;
    }
    voice.seenLeftGain = voice.leftGain;
    voice.seenRightGain = voice.rightGain;
    bool ramping = false;
    voice.rampStepLeft = 0.0f;
    voice.rampStepRight = 0.0f;
    if (voice.leftGain != voice.currentLeftGain >> 8) {
        voice.rampStepLeft = float(std::int64_t(voice.leftGain) - (voice.currentLeftGain >> 8)) * (1.0f / 255.0f) *
                             rampReciprocal;
        ramping = true;
    }
    if (voice.rightGain != voice.currentRightGain >> 8) {
        voice.rampStepRight = float(std::int64_t(voice.rightGain) - (voice.currentRightGain >> 8)) *
                              (1.0f / 255.0f) * rampReciprocal;
        ramping = true;
    }
    voice.rampRemaining = ramping ? rampLength : 0;
}

Gains GainsOf(const XmVoice& voice, bool ramping) {
    if (ramping) {
        return {float(voice.currentLeftGain) / kFixedGainScale, float(voice.currentRightGain) / kFixedGainScale,
                voice.rampStepLeft, voice.rampStepRight};
    }
    return {float(voice.leftGain) / kGainScale, float(voice.rightGain) / kGainScale, 0.0f, 0.0f};
}

// Gains are 0..255; anything else still wraps rather than overflowing.
std::int32_t ToFixedGain(std::int32_t gain) { return std::int32_t(std::uint32_t(gain) << 8); }

void FinishRampSegment(XmVoice& voice, const Gains& gains, int frames) {
    voice.currentLeftGain = std::int32_t(std::lround(gains.left * kFixedGainScale));
    voice.currentRightGain = std::int32_t(std::lround(gains.right * kFixedGainScale));
    voice.rampRemaining -= frames;
    if (voice.rampRemaining <= 0) {
        voice.rampRemaining = 0;
        voice.rampStepLeft = 0.0f;
        voice.rampStepRight = 0.0f;
        voice.currentLeftGain = ToFixedGain(voice.leftGain);
        voice.currentRightGain = ToFixedGain(voice.rightGain);
    }
}

struct Motion {
    Fixed position;  // relative to the loop start while a boundary is handled
    bool backward;
};

// Folds a forward-going offset from the loop start into the loop, as
// mirroring at both ends until inside would.
Motion Fold(Fixed offset, Fixed loopLength) {
    const Fixed z = offset % (2 * loopLength);
    if (z < loopLength) return {z, false};
    return {2 * loopLength - kOneUnit - z, true};
}

// Mirrors at the loop end. A run that stopped a few units short of the end
// (bit 0 of the fraction is cleared before every step) mirrors to just past
// it and reads the guard frame until the next run moves it back inside.
Motion MirrorAtEnd(Fixed offset, Fixed loopLength) {
    const Fixed mirrored = 2 * loopLength - kOneUnit - offset;
    if (mirrored >= 0) return {mirrored, true};
    return Fold(-mirrored - kOneUnit, loopLength);
}

Motion MirrorAtStart(Fixed offset, Fixed loopLength) {
    const Fixed mirrored = -offset - kOneUnit;
    if (mirrored < loopLength) return {mirrored, false};
    return Fold(mirrored, loopLength);
}

// Returns false when the voice stopped.
bool HandleBoundary(XmVoice& voice, const LoopBounds& bounds, bool passedEnd, Fixed& position, bool& backward) {
    if (bounds.type == LoopForward) {
        if (position >= bounds.end) {
            const Fixed wholeBeyond = (position >> kFractionBits) - (bounds.end >> kFractionBits);
            const Fixed wholeLength = bounds.length >> kFractionBits;
            position -= (wholeBeyond / wholeLength + 1) * bounds.length;
        }
        return true;
    }
    if (bounds.type == LoopPingPong) {
        const Fixed offset = position - bounds.start;
        const Motion motion =
            passedEnd ? MirrorAtEnd(offset, bounds.length) : MirrorAtStart(offset, bounds.length);
        position = bounds.start + motion.position;
        // Landing one unit before a loop that starts at frame 0 would read
        // before the sample.
        if (position < 0) position = 0;
        backward = motion.backward;
        voice.direction = backward ? kDirectionBackward : kDirectionForward;
        return true;
    }
    StopVoice(voice);
    return false;
}

void MixVoice(XmVoice& voice, float* out, int frameCount, int rampLength, float rampReciprocal,
              const PreparedRamp* prepared) {
    const XmSample* sample = voice.sample;
    if (!sample) return;
    if (!sample->data) {
        StopVoice(voice);
        return;
    }
    const std::int16_t* data = sample->data;
    const LoopBounds bounds = BoundsOf(*sample);
    const std::uint64_t storedStep =
        (std::uint64_t(std::uint32_t(voice.stepWhole)) << kFractionBits) | voice.stepFraction;
    const Fixed step = storedStep > std::uint64_t(kMaxStep) ? kMaxStep : Fixed(storedStep);
    const std::uint64_t storedPosition = (std::uint64_t(voice.position) << kFractionBits) | voice.positionFraction;
    Fixed position = storedPosition > std::uint64_t(FromFrames(kMaxSampleFrames)) ? FromFrames(kMaxSampleFrames)
                                                                                 : Fixed(storedPosition);
    bool backward = voice.direction == kDirectionBackward;
    if (backward && bounds.type != LoopPingPong && bounds.type != 0) {
        backward = false;
        voice.direction = kDirectionForward;
    }
    if (voice.rampRemaining < 0) voice.rampRemaining = 0;

    int left = frameCount;
    for (;;) {
        // The boundary ahead in the direction of travel, and frames until it.
        bool passedEnd = !backward;
        std::int64_t framesToBoundary;
        if (!backward ? position > bounds.end : position < bounds.start) {
            framesToBoundary = 0;  // already beyond: loop or stop at once
        } else if (backward && position >= bounds.end + FromFrames(1)) {
            framesToBoundary = 0;
            passedEnd = true;
        } else {
            const Fixed distance = backward ? position - bounds.start : bounds.end - position;
            std::uint64_t reach;
            if (step == 0) {
                framesToBoundary = distance == 0 ? 0 : std::int64_t(left) + 1;
            } else if (!__builtin_mul_overflow(std::uint64_t(step), std::uint64_t(left), &reach) &&
                       std::uint64_t(distance) > reach) {
                framesToBoundary = std::int64_t(left) + 1;  // beyond this request: spare the division
            } else {
                framesToBoundary = distance / step + (distance % step != 0 ? 1 : 0);
            }
        }
        bool endsAtBoundary = framesToBoundary <= left;
        int frames = endsAtBoundary ? int(framesToBoundary) : left;

        SetUpRamp(voice, rampLength, rampReciprocal);
        const bool ramping = voice.rampRemaining != 0;
        if (ramping && frames > voice.rampRemaining) {
            frames = voice.rampRemaining;
            endsAtBoundary = false;
        }
        Gains gains = GainsOf(voice, ramping);

        if (frames > 0) {
            // Bit 0 of the fraction is cleared before every step: the reading
            // position moves by the step with that bit cleared going forward,
            // and by the step rounded up to even going backward.
            const std::uint64_t stepBits = std::uint64_t(step);
            const std::uint64_t start = std::uint64_t(position) & ~std::uint64_t(1);
            const std::uint64_t delta =
                backward ? 0 - ((stepBits + 1) & ~std::uint64_t(1)) : stepBits & ~std::uint64_t(1);
            int inside = frames;
            std::uint64_t travel;
            if (backward && bounds.start == 0 &&
                (__builtin_mul_overflow(std::uint64_t(frames - 1), 0 - delta, &travel) || travel > start)) {
                inside = int(start / (0 - delta) + 1);
            }
            if (ramping) {
                MixRamp(data, start, delta, inside, out, gains, prepared);
                prepared = nullptr;  // only the call's first ramp frames were prepared
                MixHeld(data[0], frames - inside, true, out + 2 * inside, gains);
                FinishRampSegment(voice, gains, frames);
            } else if (voice.leftGain != 0 || voice.rightGain != 0) {
                MixSteadyRun(data, start, delta, inside, out, gains);
                MixHeld(data[0], frames - inside, false, out + 2 * inside, gains);
            }
            position = Fixed(start + std::uint64_t(frames) * delta + (stepBits & 1));
            out += 2 * frames;
            left -= frames;
        }

        if (endsAtBoundary && !HandleBoundary(voice, bounds, passedEnd, position, backward)) return;
        if (left <= 0) break;
    }
    voice.position = std::uint32_t(std::uint64_t(position) >> kFractionBits);
    voice.positionFraction = std::uint32_t(std::uint64_t(position));
}

// The running sums of a ramp's steps form a chain of dependent additions that
// would make every ramping voice wait on each one in turn; here the chains of
// four voices run side by side in one vector, with the same additions, so
// the sums are bit for bit those MixRamp would make. The ramps are set up
// here as MixVoice would set them up on its first step.
void PrepareRamps(int frameCount, int rampLength, float rampReciprocal, bool* hasPreparedRamp) {
    int ramping[kMixedVoices];
    int count = 0;
    for (int i = 0; i < kMixedVoices; ++i) {
        hasPreparedRamp[i] = false;
        XmVoice& voice = VoicePool[i];
        if (!voice.sample || !voice.sample->data) continue;
        if (voice.rampRemaining < 0) voice.rampRemaining = 0;
        SetUpRamp(voice, rampLength, rampReciprocal);
        if (voice.rampRemaining == 0) continue;
        ramping[count++] = i;
        hasPreparedRamp[i] = true;
        int frames = voice.rampRemaining < frameCount ? voice.rampRemaining : frameCount;
        preparedRamps[i].frames = frames < kPreparedRampFrames ? frames : kPreparedRampFrames;
    }
    for (int first = 0; first < count; first += 4) {
        const int group = count - first < 4 ? count - first : 4;
        float sums[8] = {};
        float steps[8] = {};
        int frames = 0;
        for (int k = 0; k < group; ++k) {
            const XmVoice& voice = VoicePool[ramping[first + k]];
            const Gains gains = GainsOf(voice, true);
            sums[2 * k] = gains.left;
            sums[2 * k + 1] = gains.right;
            steps[2 * k] = gains.stepLeft;
            steps[2 * k + 1] = gains.stepRight;
            const int prepared = preparedRamps[ramping[first + k]].frames;
            frames = prepared > frames ? prepared : frames;
        }
        float* targets[4];
        for (int k = 0; k < 4; ++k) targets[k] = preparedRamps[ramping[first + (k < group ? k : 0)]].gains;
#if defined(__SSE2__)
        __m128 low = _mm_loadu_ps(sums);
        __m128 high = _mm_loadu_ps(sums + 4);
        const __m128 lowSteps = _mm_loadu_ps(steps);
        const __m128 highSteps = _mm_loadu_ps(steps + 4);
        // Voices past the group's end write into the first voice's gains
        // before its own, later store of the same frame.
        for (int f = 0; f <= frames; ++f) {
            _mm_storeh_pi(reinterpret_cast<__m64*>(targets[3] + 2 * f), high);
            _mm_storel_pi(reinterpret_cast<__m64*>(targets[2] + 2 * f), high);
            _mm_storeh_pi(reinterpret_cast<__m64*>(targets[1] + 2 * f), low);
            _mm_storel_pi(reinterpret_cast<__m64*>(targets[0] + 2 * f), low);
            low = _mm_add_ps(low, lowSteps);
            high = _mm_add_ps(high, highSteps);
        }
#else
        for (int f = 0; f <= frames; ++f) {
            for (int k = 3; k >= 0; --k) {
                targets[k][2 * f] = sums[2 * k];
                targets[k][2 * f + 1] = sums[2 * k + 1];
                sums[2 * k] += steps[2 * k];
                sums[2 * k + 1] += steps[2 * k + 1];
            }
        }
#endif
    }
}

}  // namespace

void MixVoices(float* destination, int frameCount) {
    if (frameCount < 1 || !destination) return;
    int rampLength = audioOut.rampLength;
    float rampReciprocal = audioOut.rampReciprocal;
    if (rampLength < 1) {
        rampLength = 1;
        rampReciprocal = 1.0f;
    }
    bool hasPreparedRamp[kMixedVoices];
    PrepareRamps(frameCount, rampLength, rampReciprocal, hasPreparedRamp);
    for (int i = 0; i < kMixedVoices; ++i) {
        MixVoice(VoicePool[i], destination, frameCount, rampLength, rampReciprocal,
                 hasPreparedRamp[i] ? &preparedRamps[i] : nullptr);
    }
}

void ConvertToPcm16(std::int16_t* destination, const float* source, int frameCount) {
    if (frameCount <= 0 || !destination || !source) return;
    int count = frameCount * 2;
    int i = 0;
#if defined(__SSE2__)
    // Clamping before the conversion keeps out-of-range values from turning
    // into the conversion's "indefinite" result; the conversion rounds to
    // nearest even under the default rounding mode.
    const __m128 lowest = _mm_set1_ps(-32768.0f);
    const __m128 highest = _mm_set1_ps(32767.0f);
    for (; i + 8 <= count; i += 8) {
        const __m128 a = _mm_max_ps(_mm_min_ps(_mm_loadu_ps(source + i), highest), lowest);
        const __m128 b = _mm_max_ps(_mm_min_ps(_mm_loadu_ps(source + i + 4), highest), lowest);
        const __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), packed);
    }
#endif
    for (; i < count; ++i) {
        const float value = source[i];
        std::int16_t result;
        if (value >= 32767.0f) {
            result = 32767;
        } else if (value <= -32768.0f) {
            result = -32768;
        } else if (value == value) {
            result = std::int16_t(std::nearbyint(value));
        } else {
            result = 32767;  // what the vector path gives for NaN
        }
        destination[i] = result;
    }
}
