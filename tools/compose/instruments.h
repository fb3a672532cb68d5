// The song's six instruments, every sample synthesized here. Each is tuned so
// that note C-4 sounds middle C (261.63 Hz) or, for the drums, plays the
// sample at the rate it was made for.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/xm_writer/xm_writer.h"

namespace compose {

// Instrument numbers as the patterns write them.
enum InstrumentNumber : std::uint8_t {
    kKick = 1,   // 16-bit, one shot
    kClap = 2,   // 8-bit, one shot
    kHat = 3,    // 8-bit, one shot, open; closed hats cut it short
    kBass = 4,   // 8-bit single cycle, forward loop, sustained envelope
    kLead = 5,   // 16-bit single cycle, forward loop, looping envelope, auto-vibrato
    kPad = 6,    // 16-bit, ping-pong loop, sustain, panning envelope, fade-out
};

struct Tuning {
    std::int8_t relativeNote = 0;
    std::int8_t finetune = 0;
};
// The relative note and finetune that make note C-4 play the sample at
// `framesPerSecond`.
Tuning TuneForRate(double framesPerSecond);

xmw::Instrument MakeKick();
xmw::Instrument MakeClap();
xmw::Instrument MakeHat();
xmw::Instrument MakeBass();
xmw::Instrument MakeLead();
xmw::Instrument MakePad();

// All six in instrument-number order.
std::vector<xmw::Instrument> MakeInstruments();

}  // namespace compose
