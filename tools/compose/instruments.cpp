/*
 * Builds each of the song's instruments by computing its sample as a floating-point signal,
 * passing it to Quantize, and wrapping it with a name and a tuning. The pitched instruments also
 * get a loop and envelopes. The drums are rendered once over a fixed length at their own frame
 * rate. Bass and lead are a single cycle from HarmonicCycle, and the pad is an additive loop
 * summed here. TuneForRate turns a frame rate into a relative note and finetune, and TuneCycle
 * derives that rate from a cycle length.
 */
#include "tools/compose/instruments.h"

#include <cmath>
#include <string>
#include <utility>

#include "tools/compose/synth.h"

namespace compose {

namespace {

// Rate at which the linear frequency table plays a sample for note C-4 with
// relative note 0 and finetune 0.
constexpr double kBaseRateHz = 8363.0;
constexpr double kMiddleCHz = 261.6255653;
constexpr double kLn2 = 0.69314718055994530942;

// Twice kBaseRateHz, so TuneForRate gives the kick and clap exactly 12 semitones with finetune 0.
constexpr double kDrumRateHz = 16726.0;
constexpr double kHatRateHz = 22050.0;

// Each cycle holds fewer harmonics than half its length: the bass has 48 of a possible 128, the
// lead 28 of a possible 64.
constexpr int kBassCycleFrames = 256;
constexpr int kLeadCycleFrames = 128;
// The pad's loop: every partial has a whole number of half cycles in it, so
// the ping-pong turn at either end meets the wave at a peak and is seamless.
constexpr int kPadLoopFrames = 4096;
constexpr int kPadFundamentalHalfCycles = 128;  // one cycle per 64 frames

// Gives e^(-seconds/tau) through Exp2, since dividing by tau·ln2 converts the exponent to base 2.
// At seconds == tau the factor is about 0.37.
double DecayFactor(double seconds, double tau) {
    return Exp2(-seconds / (tau * kLn2));
}

// Computes 1 − e^(−2π·cutoff/rate). For example, 900 Hz at 16726 Hz gives about 0.29.
double OnePoleCoefficient(double cutoffHz, double rateHz) {
    return 1.0 - Exp2(-kTwoPi * cutoffHz / rateHz / kLn2);
}

// Returns the input minus the one-pole's output. The filter's state carries over between calls, so
// each signal path needs its own OnePole.
double HighPass(OnePole& filter, double input) {
    return input - RunOnePole(filter, input);
}

// Gentle saturation: odd cubic, flat above 1.
double SoftClip(double x) {
    if (x > 1.0) return 1.0;
    if (x < -1.0) return -1.0;
    // At ±1 the cubic reaches ±1 with zero slope, so the clamps join it without a kink. An input
    // of 0.5 maps to 0.6875.
    return 1.5 * x - 0.5 * x * x * x;
}

xmw::Sample MakeSample(std::string name, std::vector<std::int16_t> frames, bool sixteenBit,
                       Tuning tuning) {
    xmw::Sample sample;
    sample.name = std::move(name);
    sample.frames = std::move(frames);
    sample.sixteenBit = sixteenBit;
    sample.relativeNote = tuning.relativeNote;
    sample.finetune = tuning.finetune;
    return sample;
}

// Loops the whole sample from frame 0. Type 1 gives the bass and lead their forward loops; type 2
// gives the pad its ping-pong loop.
void SetLoop(xmw::Sample& sample, std::uint8_t type) {
    sample.type = type;
    sample.loopStart = 0;
    sample.loopLength = std::uint32_t(sample.frames.size());
}

// A cycle of N frames played at middle C × N frames a second sounds middle C. For the 256-frame
// bass that is about 66976 Hz, which is 36 semitones with finetune 2.
Tuning TuneCycle(double cyclesPerFrame) {
    return TuneForRate(kMiddleCHz / cyclesPerFrame);
}

xmw::Instrument Named(std::string name, xmw::Sample sample) {
    xmw::Instrument instrument = xmw::make_instrument(std::move(sample));
    instrument.name = std::move(name);
    return instrument;
}

}  // namespace

Tuning TuneForRate(double framesPerSecond) {
    const double semitones = 12.0 * Log2(framesPerSecond / kBaseRateHz);
    // Rounding to the nearest semitone leaves a fraction within ±0.5, so steps stays within ±32
    // before the clamp.
    const double whole = std::floor(semitones + 0.5);
    // The engine halves the finetune: steps of 2 are 1/64 semitone.
    double steps = std::floor((semitones - whole) * 64.0 + 0.5);
    steps = std::fmin(std::fmax(steps, -64.0), 63.0);
    Tuning tuning;
    tuning.relativeNote = std::int8_t(whole);
    tuning.finetune = std::int8_t(2.0 * steps);
    return tuning;
}

xmw::Instrument MakeKick() {
    const double rate = kDrumRateHz;
    // 0.30 s at 16726 Hz truncates to 5017 frames.
    const int frames = int(0.30 * rate);
    Noise noise;
    OnePole clickFilter{OnePoleCoefficient(4000.0, rate)};
    std::vector<double> signal(std::size_t(frames), 0.0);
    double phase = 0.0;
    for (int k = 0; k < frames; ++k) {
        const double t = k / rate;
        // The pitch starts at 463 Hz and settles at 48 Hz. A 3.5 ms term drops it quickly for the
        // knock, then a 45 ms term carries the body down.
        const double frequency =
            48.0 + 95.0 * DecayFactor(t, 0.045) + 320.0 * DecayFactor(t, 0.0035);
        phase += frequency / rate;
        // The phase is kept in cycles and wrapped to [0, 1).
        phase -= std::floor(phase);
        const double attack = std::fmin(1.0, t / 0.0015);
        // Ramps the last 30 ms down to zero at the sample's end, so the one-shot stops without a
        // step.
        const double release = std::fmin(1.0, (0.30 - t) / 0.03);
        const double body = Sine(kTwoPi * phase) * attack * release * DecayFactor(t, 0.16);
        const double click = RunOnePole(clickFilter, NextNoise(noise)) * DecayFactor(t, 0.002);
        // The body is driven 1.7× into SoftClip, while the click is added afterwards unclipped.
        signal[std::size_t(k)] = SoftClip(1.7 * body) + 0.35 * click;
    }
    // The 16 passed to Quantize here, like the 8 in the clap and hat, matches the sixteenBit flag
    // beside it.
    return Named("Kick", MakeSample("kick", Quantize(signal, 0.97, 16), true, TuneForRate(rate)));
}

xmw::Instrument MakeClap() {
    const double rate = kDrumRateHz;
    const int frames = int(0.24 * rate);
    Noise noise{0x1234567u};
    OnePole low{OnePoleCoefficient(5500.0, rate)};
    OnePole bodyLow{OnePoleCoefficient(900.0, rate)};
    OnePole high1{OnePoleCoefficient(900.0, rate)};
    OnePole high2{OnePoleCoefficient(900.0, rate)};
    std::vector<double> signal(std::size_t(frames), 0.0);
    constexpr double kBurstSeconds = 0.0095;
    for (int k = 0; k < frames; ++k) {
        const double t = k / rate;
        double envelope = 0.0;
        // The three 9.5 ms windows don't overlap, so at most one burst adds at a time, each
        // restarting at full level.
        for (int burst = 0; burst < 3; ++burst) {
            const double start = burst * kBurstSeconds;
            if (t >= start && t < start + kBurstSeconds) {
                envelope += DecayFactor(t - start, 0.0035);
            }
        }
        const double tailStart = 3 * kBurstSeconds;
        if (t >= tailStart) {
            envelope += 0.9 * DecayFactor(t - tailStart, 0.055);
        }
        const double release = std::fmin(1.0, (0.24 - t) / 0.02);
        double hiss = NextNoise(noise);
        // Runs noise through the 5500 Hz one-pole, then subtracts two 900 Hz one-poles in turn.
        hiss = HighPass(high2, HighPass(high1, RunOnePole(low, hiss)));
        const double body = RunOnePole(bodyLow, Sine(kTwoPi * 185.0 * t)) * DecayFactor(t, 0.035);
        signal[std::size_t(k)] = (1.6 * hiss * envelope + 0.8 * body) * release;
    }
    return Named("Clap", MakeSample("clap", Quantize(signal, 0.96, 8), false, TuneForRate(rate)));
}

xmw::Instrument MakeHat() {
    const double rate = kHatRateHz;
    const int frames = int(0.20 * rate);
    // Inharmonic square partials, the classic metallic cluster.
    const double partials[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    constexpr double kPartialScale = 1.95;
    Noise noise{0x9E3779B9u};
    OnePole high1{OnePoleCoefficient(6500.0, rate)};
    OnePole high2{OnePoleCoefficient(6500.0, rate)};
    std::vector<double> signal(std::size_t(frames), 0.0);
    for (int k = 0; k < frames; ++k) {
        const double t = k / rate;
        double metal = 0.0;
        for (double partial : partials) {
            // Each partial is scaled by 1.95, so 205.3 Hz becomes about 400 Hz. A phase fraction
            // below one half gives the square's upper half.
            const double cycles = partial * kPartialScale * t;
            metal += cycles - std::floor(cycles) < 0.5 ? 1.0 : -1.0;
        }
        const double raw = metal / 6.0 + 0.8 * NextNoise(noise);
        const double attack = std::fmin(1.0, t / 0.0007);
        const double release = std::fmin(1.0, (0.20 - t) / 0.02);
        signal[std::size_t(k)] =
            HighPass(high2, HighPass(high1, raw)) * attack * release * DecayFactor(t, 0.06);
    }
    return Named("Hat", MakeSample("hat", Quantize(signal, 0.95, 8), false, TuneForRate(rate)));
}

xmw::Instrument MakeBass() {
    std::vector<double> amplitudes(48, 0.0);
    for (std::size_t i = 0; i < amplitudes.size(); ++i) {
        const double h = double(i + 1);
        // Follows a saw's 1/h, halved again at h = 7 and falling faster above that.
        amplitudes[i] = 1.0 / h / (1.0 + (h / 7.0) * (h / 7.0));
    }
    // For h = 1 the value is 1/(1+1/49) ≈ 0.98, which this lifts to about 1.48.
    amplitudes[0] += 0.5;  // a round sub under the saw
    xmw::Sample sample = MakeSample("bass", Quantize(HarmonicCycle(kBassCycleFrames, amplitudes), 0.98, 8),
                                    false, TuneCycle(1.0 / kBassCycleFrames));
    SetLoop(sample, 1);
    xmw::Instrument instrument = Named("Bass", std::move(sample));
    // A pluck that settles on the sustain point until the key is released.
    instrument.volumeEnvelope = {{0, 64}, {3, 50}, {12, 38}, {18, 0}};
    instrument.volumeSustain = 2;
    instrument.volumeType = 1 | 2;
    instrument.fadeout = 1024;
    return instrument;
}

xmw::Instrument MakeLead() {
    // 28 harmonics: bright, yet at the top melody note (C-6) only faint
    // partials reach beyond half the output rate.
    std::vector<double> amplitudes(28, 0.0);
    for (std::size_t i = 0; i < amplitudes.size(); ++i) {
        const double h = double(i + 1);
        // Odd harmonics (even index) get an extra 0.45/h. Before the rolloff, h = 1 totals 1.45
        // while h = 2 gets only 0.5.
        const double square = (i % 2 == 0) ? 0.45 / h : 0.0;
        amplitudes[i] = (1.0 / h + square) / (1.0 + (h / 12.0) * (h / 12.0));
    }
    xmw::Sample sample = MakeSample("lead", Quantize(HarmonicCycle(kLeadCycleFrames, amplitudes), 0.95, 16),
                                    true, TuneCycle(1.0 / kLeadCycleFrames));
    SetLoop(sample, 1);
    xmw::Instrument instrument = Named("Lead", std::move(sample));
    // After the attack the level pulses once a row (6 ticks): a soft gate.
    instrument.volumeEnvelope = {{0, 16}, {1, 64}, {4, 56}, {7, 42}, {10, 56}};
    // Loops from point 2 (tick 4) to point 4 (tick 10), six ticks that go 56 → 42 → 56.
    instrument.volumeLoopStart = 2;
    instrument.volumeLoopEnd = 4;
    instrument.volumeType = 1 | 4;
    instrument.fadeout = 1800;
    instrument.vibratoType = 0;
    instrument.vibratoSweep = 36;
    instrument.vibratoDepth = 6;
    instrument.vibratoRate = 20;
    return instrument;
}

xmw::Instrument MakePad() {
    struct Voice {
        double ratio;
        double weight;
    };
    const Voice voices[] = {{1.0, 1.0}, {1.0071, 0.8}, {0.9931, 0.8}, {2.0032, 0.22}};
    // A partial with m half cycles in the loop of N frames advances m/(2N) cycles a frame.
    constexpr int kHalfCyclesPerLoop = 2 * kPadLoopFrames;  // m / (2N) cycles per frame
    Noise signs{0xC0FFEEu};
    std::vector<double> signal(std::size_t(kPadLoopFrames), 0.0);
    for (int h = 1;; ++h) {
        // Stops at the first harmonic whose lowest voice (0.9931) would reach 90 % of the loop,
        // which is 0.45 cycles a frame.
        if (h * kPadFundamentalHalfCycles * voices[2].ratio >= kPadLoopFrames * 0.9) {
            break;
        }
        // The two detuned voices take opposite signs, so that against the
        // centre voice they shift its phase instead of beating its level.
        const double centreSign = NextNoise(signs) < 0.0 ? -1.0 : 1.0;
        const double detunedSign = NextNoise(signs) < 0.0 ? -1.0 : 1.0;
        const double octaveSign = NextNoise(signs) < 0.0 ? -1.0 : 1.0;
        const double sign[4] = {centreSign, detunedSign, -detunedSign, octaveSign};
        for (int v = 0; v < 4; ++v) {
            const Voice& voice = voices[v];
            // Because m is a whole number, cos(πmk/N) is ±1 with zero slope at k = 0 and k = N,
            // where the ping-pong turns.
            const int m = int(std::floor(h * kPadFundamentalHalfCycles * voice.ratio + 0.5));
            // Higher voices drop out earlier. The octave voice has m = 3590 at h = 14 but 3846 at
            // h = 15.
            if (m >= kPadLoopFrames * 9 / 10) {
                continue;
            }
            const double rolloff = 1.0 / (1.0 + (h / 6.0) * (h / 6.0));
            const double amplitude = voice.weight * rolloff / h * sign[v];
            for (int k = 0; k < kPadLoopFrames; ++k) {
                // Reducing m·k modulo 2N keeps the angle below 2π without changing the cosine.
                const long long turn = (static_cast<long long>(m) * k) % kHalfCyclesPerLoop;
                signal[std::size_t(k)] += amplitude * Cosine(kPi * double(turn) / kPadLoopFrames);
            }
        }
    }
    // 128 / 8192 = 1/64 cycle a frame, so TuneCycle asks for about 16744 Hz.
    const double cyclesPerFrame = kPadFundamentalHalfCycles / double(kHalfCyclesPerLoop);
    xmw::Sample sample = MakeSample("pad", Quantize(signal, 0.95, 16), true, TuneCycle(cyclesPerFrame));
    SetLoop(sample, 2);
    xmw::Instrument instrument = Named("Pad", std::move(sample));
    // Swells from 0 to 64 over 20 ticks and holds at tick 44, volume 50, until release. It then
    // falls to 0 by tick 92.
    instrument.volumeEnvelope = {{0, 0}, {20, 64}, {44, 50}, {92, 0}};
    instrument.volumeSustain = 2;
    instrument.volumeType = 1 | 2;
    // A slow sweep across the middle, about four seconds a round.
    instrument.panningEnvelope = {{0, 32}, {48, 44}, {96, 32}, {144, 20}, {192, 32}};
    instrument.panningLoopStart = 0;
    // Loops over all five points. The last repeats the first value (32), so each round closes
    // without a jump.
    instrument.panningLoopEnd = 4;
    instrument.panningType = 1 | 4;
    instrument.fadeout = 600;
    return instrument;
}

std::vector<xmw::Instrument> MakeInstruments() {
    // The order must match InstrumentNumber, from kKick = 1 through kPad = 6.
    return {MakeKick(), MakeClap(), MakeHat(), MakeBass(), MakeLead(), MakePad()};
}

}  // namespace compose
