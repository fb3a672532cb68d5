// Pattern effects and volume-column commands: what each does on the row tick
// and on the other ticks of its row. They change channel and player fields and
// raise ChannelUpdate bits; the voice is written later by CommitChannel.
#pragma once

#include <cstdint>

#include "music/engine/channel.h"
#include "music/loader/xm_module.h"

// Effect numbers by their letter.
enum XmEffect : std::uint8_t {
    Effect0Arpeggio = 0,
    Effect1PortaUp = 1,
    Effect2PortaDown = 2,
    Effect3TonePorta = 3,
    Effect4Vibrato = 4,
    Effect5TonePortaVolumeSlide = 5,
    Effect6VibratoVolumeSlide = 6,
    Effect7Tremolo = 7,
    Effect8SetPanning = 8,
    Effect9SampleOffset = 9,
    EffectAVolumeSlide = 10,
    EffectBPositionJump = 11,
    EffectCSetVolume = 12,
    EffectDPatternBreak = 13,
    EffectEExtended = 14,
    EffectFSpeedTempo = 15,
    EffectGGlobalVolume = 16,
    EffectHGlobalVolumeSlide = 17,
    EffectKKeyOff = 20,
    EffectLEnvelopePosition = 21,
    EffectPPanningSlide = 25,
    EffectRMultiRetrigger = 27,
    EffectTTremor = 29,
    EffectXExtraFinePorta = 33,
};

// Extended effects by the high nibble of the E parameter.
enum XmExtendedEffect : std::uint8_t {
    ExtendedE1FinePortaUp = 0x1,
    ExtendedE2FinePortaDown = 0x2,
    ExtendedE4VibratoWaveform = 0x4,
    ExtendedE5SetFinetune = 0x5,
    ExtendedE6PatternLoop = 0x6,
    ExtendedE7TremoloWaveform = 0x7,
    ExtendedE8SetPanning = 0x8,
    ExtendedE9Retrigger = 0x9,
    ExtendedEAFineVolumeUp = 0xA,
    ExtendedEBFineVolumeDown = 0xB,
    ExtendedECNoteCut = 0xC,
    ExtendedEDNoteDelay = 0xD,
    ExtendedEEPatternDelay = 0xE,
};

constexpr std::int32_t kVolumeMax = 64;
constexpr std::int32_t kGlobalVolumeMax = 64;
constexpr std::int32_t kPortaUpFloor = 56;  // period
constexpr std::int32_t kPeriodUnitsPerSlide = 4;
constexpr int kFirstTempoParameter = 32;  // F: below sets the speed, from here the BPM
constexpr std::uint8_t kVolumeColumnTonePorta = 0xF0;  // 0xF0..0xFF

// What an effect acts on during one channel's tick.
struct EffectContext {
    XmPlayer* player;
    XmChannel* channel;
    const XmCell* cell;
    XmSample* sample;                  // looked up for this tick
    const XmInstrument* instrument;    // looked up for this tick
    // The channel's period, volume and panning before its row step; the note
    // delay goes back to them.
    std::int32_t rowStartPeriod;
    std::int32_t rowStartVolume;
    std::int32_t rowStartPanning;
};

void EffectTickZero(const EffectContext& context);
void EffectOtherTick(const EffectContext& context);

void ApplyVolumeColumn(XmChannel* channel, std::uint8_t volumeColumn);
void VolumeColumnOtherTick(XmChannel* channel, std::uint8_t volumeColumn);

// Steps shared by several effects.
void StepTonePorta(XmChannel* channel);
void ComputeVibrato(XmChannel* channel);
void AdvanceVibrato(XmChannel* channel);
void StepTremolo(XmChannel* channel);
void StepTremor(XmChannel* channel);
void StepVolumeSlide(XmChannel* channel);
// 0..256: |256 sin(p pi / 32)| for a position -32..31.
std::int32_t SineWave(std::int32_t position);
// 0..255: 8 p rising over p = 0..31, then 255 falling to 7 over p = -32..-1.
std::int32_t RampWave(std::int32_t position);
// A period moved by a slide, held inside +-kPeriodLimit so that slides
// without a limit cannot overflow.
std::int32_t SlidPeriod(std::int32_t period, std::int64_t delta);
constexpr std::int32_t kPeriodLimit = 1 << 24;
