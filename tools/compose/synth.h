// Sound building blocks for the composer. Every function here uses only
// IEEE basic arithmetic (no library transcendental functions, no distributions
// from the standard library), so the samples come out bit-identical on every
// machine and compiler that honours -ffp-contract=off.
#pragma once

#include <cstdint>
#include <vector>

namespace compose {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// sin(x) for any finite x, to about 1e-15 in [-pi, pi].
double Sine(double x);
double Cosine(double x);
// 2^x for |x| < 1000, and its inverse for x > 0.
double Exp2(double x);
double Log2(double x);
// Frequency ratio of a number of semitones (may be fractional).
double SemitoneRatio(double semitones);

// Fixed-seed xorshift32: the same noise on every machine.
struct Noise {
    std::uint32_t state = 0x2545F491u;
};
// Uniform in [-1, 1).
double NextNoise(Noise& noise);

// One-pole low-pass; `coefficient` is the share of the new input per frame
// (0..1), so higher is brighter.
struct OnePole {
    double coefficient = 1.0;
    double state = 0.0;
};
double RunOnePole(OnePole& filter, double input);

// Chamberlin state-variable filter; `cutoff` as frequency / sample rate.
struct StateVariable {
    double tune = 0.1;       // 2 sin(pi fc / fs)
    double damping = 1.0;    // 1 / Q
    double low = 0.0;
    double band = 0.0;
};
StateVariable MakeStateVariable(double cutoff, double q);
// Runs one frame and returns the low-pass output.
double RunLowPass(StateVariable& filter, double input);
double RunHighPass(StateVariable& filter, double input);

// Scales so the largest magnitude becomes `peak` (a fraction of full scale)
// and rounds to 16-bit frames; for 8-bit samples `bits` 8 keeps values in
// -128..127.
std::vector<std::int16_t> Quantize(const std::vector<double>& signal, double peak, int bits);

// A single cycle of `frames` frames from a harmonic spectrum: amplitudes[h]
// belongs to harmonic h + 1, phase sine.
std::vector<double> HarmonicCycle(int frames, const std::vector<double>& amplitudes);

}  // namespace compose
