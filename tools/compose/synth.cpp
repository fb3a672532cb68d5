/*
 * Portable math and sound helpers built from basic arithmetic alone. Sine, Exp2 and Log2 evaluate
 * series. Cosine, SemitoneRatio and MakeStateVariable build on them, and HarmonicCycle sums Sine
 * partials. The noise and filter structs carry state from call to call, so each must be run once
 * per frame, in frame order.
 */
#include "tools/compose/synth.h"

#include <cmath>

namespace compose {

namespace {

// Taylor series of sin on [-pi/2, pi/2]; 11 terms reach double precision.
double SineKernel(double x) {
    const double x2 = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 11; ++n) {
        term = -term * x2 / double((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

}  // namespace

double Sine(double x) {
    // Rounds x / 2pi to the nearest whole turn; for example, x = 7 gives turns = 1 and r ≈ 0.717.
    const double turns = std::floor(x / kTwoPi + 0.5);
    double r = x - turns * kTwoPi;  // now in [-pi, pi]
    // Folds r into [-pi/2, pi/2] by using sin(pi - r) = sin(r), so SineKernel only sees small
    // arguments.
    if (r > kPi / 2) {
        r = kPi - r;
    } else if (r < -kPi / 2) {
        r = -kPi - r;
    }
    return SineKernel(r);
}

double Cosine(double x) {
    return Sine(x + kPi / 2);
}

double Exp2(double x) {
    const double whole = std::floor(x);
    // Splits x into a whole and a fraction. The series gives e^(frac·ln2) = 2^frac, and ldexp
    // applies 2^whole exactly; for example, x = 2.5 gives 4 · 1.414.
    const double y = (x - whole) * 0.69314718055994530942;  // ln 2, y in [0, ln 2)
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 20; ++n) {
        term = term * y / double(n);
        sum += term;
    }
    return std::ldexp(sum, int(whole));
}

double Log2(double x) {
    int exponent = 0;
    const double mantissa = std::frexp(x, &exponent);  // [0.5, 1)
    // Uses ln m = 2·atanh(z) with z = (m-1)/(m+1). With m in [0.5, 1), |z| ≤ 1/3, so each term
    // shrinks by at least a factor of 9.
    const double z = (mantissa - 1.0) / (mantissa + 1.0);
    const double z2 = z * z;
    double power = z;
    double sum = 0.0;
    for (int n = 0; n < 40; ++n) {
        sum += power / double(2 * n + 1);
        power *= z2;
    }
    return double(exponent) + 2.0 * sum / 0.69314718055994530942;
}

double SemitoneRatio(double semitones) {
    return Exp2(semitones / 12.0);
}

double NextNoise(Noise& noise) {
    std::uint32_t s = noise.state;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    noise.state = s;
    // Divides by 2^31 to map the 32-bit state range 0..2^32-1 onto [-1, 1).
    return double(s) / 2147483648.0 - 1.0;
}

double RunOnePole(OnePole& filter, double input) {
    filter.state += filter.coefficient * (input - filter.state);
    return filter.state;
}

StateVariable MakeStateVariable(double cutoff, double q) {
    StateVariable filter;
    filter.tune = 2.0 * Sine(kPi * cutoff);
    filter.damping = 1.0 / q;
    return filter;
}

namespace {

double RunStateVariable(StateVariable& filter, double input) {
    // Low is updated from the old band before high is formed, and band then uses the new high.
    // This is the Chamberlin order.
    filter.low += filter.tune * filter.band;
    const double high = input - filter.low - filter.damping * filter.band;
    filter.band += filter.tune * high;
    return high;
}

}  // namespace

double RunLowPass(StateVariable& filter, double input) {
    RunStateVariable(filter, input);
    return filter.low;
}

double RunHighPass(StateVariable& filter, double input) {
    return RunStateVariable(filter, input);
}

std::vector<std::int16_t> Quantize(const std::vector<double>& signal, double peak, int bits) {
    double largest = 0.0;
    for (double v : signal) {
        largest = std::fmax(largest, std::fabs(v));
    }
    const double fullScale = bits == 8 ? 127.0 : 32767.0;
    // An all-zero or empty signal gets scale 0, so every frame becomes 0.
    const double scale = largest > 0.0 ? peak * fullScale / largest : 0.0;
    std::vector<std::int16_t> frames;
    frames.reserve(signal.size());
    for (double v : signal) {
        double rounded = std::floor(v * scale + 0.5);
        // Clamps to -fullScale-1..fullScale, so 8-bit output stays within -128..127.
        rounded = std::fmin(std::fmax(rounded, -fullScale - 1.0), fullScale);
        frames.push_back(std::int16_t(rounded));
    }
    return frames;
}

std::vector<double> HarmonicCycle(int frames, const std::vector<double>& amplitudes) {
    std::vector<double> cycle(std::size_t(frames), 0.0);
    for (std::size_t h = 0; h < amplitudes.size(); ++h) {
        if (amplitudes[h] == 0.0) {
            continue;
        }
        const double harmonic = double(h + 1);
        for (int k = 0; k < frames; ++k) {
            cycle[std::size_t(k)] += amplitudes[h] * Sine(kTwoPi * harmonic * k / frames);
        }
    }
    return cycle;
}

}  // namespace compose
