/*
 * Turns a cell's effect into channel and player changes: EffectTickZero handles the row tick and
 * EffectOtherTick handles the remaining ticks of the row, each switching on the effect number to a
 * small handler. Most tick-0 handlers store a nonzero parameter in a per-channel or player memory
 * that the later-tick handlers read, so a zero parameter repeats the last value. Handlers write
 * period, pitchOffset, volume, panning and the player's order, row, speed and global volume, and
 * they raise ChannelUpdate bits for CommitChannel. Tone portamento and note delay instead clear
 * bits that were already raised. PositionJump and PatternBreak cooperate through positionJumpMark,
 * nextOrderPosition and nextRow.
 */
#include "music/engine/effects.h"

#include "music/engine/commit_channel.h"
#include "music/engine/engine.h"
#include "music/engine/envelope.h"
#include "music/engine/periods.h"

namespace {

constexpr std::int32_t kSampleOffsetUnit = 256;  // frames per 9xx step
constexpr std::int32_t kLastBreakRow = 63;
constexpr std::int32_t kPanningPerStep = 16;
// A linear-table arpeggio moves pitchOffset by this amount per semitone.
constexpr std::int32_t kLinearUnitsPerSemitone = 64;
// These are the bits a note delay withholds on every tick except the delay tick.
constexpr std::uint8_t kNoteDelayBits = UpdateFrequency | UpdateVolume | UpdatePanning | UpdateTrigger;

std::uint8_t HighNibble(std::uint8_t parameter) { return parameter >> 4; }
std::uint8_t LowNibble(std::uint8_t parameter) { return parameter & 0x0F; }

void ClearBits(XmChannel* channel, std::uint8_t bits) {
    channel->updateFlags &= static_cast<std::uint8_t>(~bits);
}

std::int32_t ClampVolume(std::int32_t volume) {
    return volume < 0 ? 0 : (volume > kVolumeMax ? kVolumeMax : volume);
}

bool LinearTable(const XmPlayer& player) { return (player.songFlags & kLinearFrequencyTable) != 0; }

// --- tick 0 ---------------------------------------------------------------

void PortaUpMemorise(const EffectContext& c) {
    // A zero parameter keeps the last value, so 100 repeats the previous slide; the slide itself
    // runs only on the later ticks.
    if (c.cell->parameter) c.channel->portaUpMemory = c.cell->parameter;
}

void PortaDownMemorise(const EffectContext& c) {
    if (c.cell->parameter) c.channel->portaDownMemory = c.cell->parameter;
}

void TonePortaStart(const EffectContext& c) {
    if (c.cell->parameter) c.channel->portaSpeed = c.cell->parameter;
    c.channel->portaTarget = c.channel->notePeriod;
    // Clearing these bits stops the note from restarting or jumping straight to the target pitch,
    // which leaves the slide toward notePeriod to the later ticks.
    ClearBits(c.channel, UpdateTrigger | UpdateFrequency);
}

void VibratoStart(const EffectContext& c) {
    if (HighNibble(c.cell->parameter)) c.channel->vibSpeed = HighNibble(c.cell->parameter);
    if (LowNibble(c.cell->parameter)) c.channel->vibDepth = LowNibble(c.cell->parameter);
    // The offset is computed at the current position without advancing it, so tick 0 already
    // carries the vibrato.
    ComputeVibrato(c.channel);
}

void VolumeSlideMemorise(const EffectContext& c) {
    if (c.cell->parameter) c.channel->volumeSlideMemory = c.cell->parameter;
}

void TonePortaVolumeSlideStart(const EffectContext& c) {
    // The porta speed continues from the last 3xx, because this parameter is used only as volume
    // slide memory.
    c.channel->portaTarget = c.channel->notePeriod;
    VolumeSlideMemorise(c);
    ClearBits(c.channel, UpdateTrigger | UpdateFrequency);
}

void VibratoVolumeSlideStart(const EffectContext& c) {
    VolumeSlideMemorise(c);
    ComputeVibrato(c.channel);
}

void TremoloMemorise(const EffectContext& c) {
    if (HighNibble(c.cell->parameter)) c.channel->tremSpeed = HighNibble(c.cell->parameter);
    if (LowNibble(c.cell->parameter)) c.channel->tremDepth = LowNibble(c.cell->parameter);
}

void SetPanning(const EffectContext& c) {
    // This takes the full 0..255 range, unlike E8x.
    c.channel->panning = c.cell->parameter;
    c.channel->updateFlags |= UpdatePanning;
}

// Acts only on the note the row starts. An offset at or past the sample's
// end (its loop end when looped) starts the note silent, as FastTracker 2
// does (CommitChannel leaves the voice idle).
void SampleOffset(const EffectContext& c) {
    // The memory updates even when no note starts, so a later bare 900 reuses it.
    if (c.cell->parameter) c.channel->sampleOffsetMemory = c.cell->parameter;
    if (!(c.channel->updateFlags & UpdateTrigger)) return;
    // A parameter of 0x10 gives 16 * 256 = 4096 frames.
    c.channel->startOffset = kSampleOffsetUnit * c.channel->sampleOffsetMemory;
    c.channel->updateFlags |= UpdateStartOffset;
}

void PositionJump(const EffectContext& c) {
    XmPlayer* player = c.player;
    // An order at or past the song length jumps to order 0; the mark tells a PatternBreak handled
    // afterwards to keep this order.
    player->nextOrderPosition = c.cell->parameter < player->songLength ? c.cell->parameter : 0;
    player->nextRow = 0;
    player->positionJumpMark = 1;
}

void SetVolume(const EffectContext& c) {
    c.channel->volume = c.cell->parameter;  // not clamped
    c.channel->updateFlags |= UpdateVolume;
}

// The row is decimal; a break at the last order position goes to order 0,
// not to the restart position.
void PatternBreak(const EffectContext& c) {
    XmPlayer* player = c.player;
    // The nibbles are read as decimal digits: D32 gives row 32, D1F gives 10 + 15 = 25, and D64
    // exceeds 63, so it becomes row 0.
    const std::int32_t row = 10 * HighNibble(c.cell->parameter) + LowNibble(c.cell->parameter);
    player->nextRow = row > kLastBreakRow ? 0 : row;
    // With no jump mark, the break moves to the next order; with one, the order chosen by the jump
    // stays.
    if (!player->positionJumpMark) player->nextOrderPosition = player->orderPosition + 1;
    if (player->nextOrderPosition >= player->songLength) player->nextOrderPosition = 0;
}

// F00 is ignored, as FastTracker 2 ignores it: a speed of 0 would make every
// tick a row tick.
void SpeedOrTempo(const EffectContext& c) {
    if (c.cell->parameter == 0) return;
    if (c.cell->parameter < kFirstTempoParameter) {
        // Parameters 1..31 set the ticks per row, and 32 and above go to SetTempo as the BPM.
        c.player->speed = c.cell->parameter;
    } else {
        SetTempo(c.player, c.cell->parameter);
    }
}

void GlobalVolume(const EffectContext& c) {
    // The value is clamped to 64, and only this channel's volume bit is raised.
    c.player->globalVolume = c.cell->parameter > kGlobalVolumeMax ? kGlobalVolumeMax : c.cell->parameter;
    c.channel->updateFlags |= UpdateVolume;
}

void GlobalVolumeSlideMemorise(const EffectContext& c) {
    // This memory is held in the player, so the H effects of all channels share it.
    if (c.cell->parameter) c.player->globalVolumeSlideMemory = c.cell->parameter;
}

// Moves the volume envelope to tick xx, between the points around it.
void SetEnvelopePosition(const EffectContext& c) {
    const XmInstrument& instrument = *c.instrument;
    // Nothing happens unless the volume envelope is on and has at least one point; the point count
    // is capped at the array size.
    if (!(instrument.volumeType & kEnvelopeOn)) return;
    const std::uint32_t count =
        instrument.volumePointCount < kEnvelopePoints ? instrument.volumePointCount : kEnvelopePoints;
    if (count == 0) return;
    const XmEnvelopePoint* points = instrument.volumeEnvelope;
    const std::uint32_t target = c.cell->parameter;
    XmChannel* channel = c.channel;
    std::uint32_t j = 0;
    while (j + 1 < count && target > points[j + 1].x) ++j;
    channel->volEnvPoint = j;
    // Past the last point, or with a single point, the envelope is marked done and held at the
    // last point's y.
    if (j + 1 >= count) {
        channel->volEnvDone = 1;
        channel->volEnvValue = points[count - 1].y;
        return;
    }
    const std::int64_t dx = static_cast<std::int64_t>(points[j + 1].x) - points[j].x;
    const std::int64_t dy = static_cast<std::int64_t>(points[j + 1].y) - points[j].y;
    channel->volEnvDone = 0;
    channel->volEnvTick = target;
    // Two points that share an x give a zero step instead of a division by zero.
    channel->volEnvStep = dx == 0 ? 0 : static_cast<std::int32_t>(dy * kEnvelopeFixedOne / dx);
    // volEnvPoint now names the next point to reach.
    channel->volEnvPoint = j + 1;
    // Points (10, 20) and (20, 40) at target 15 give a step of 2 * kEnvelopeFixedOne and fixed =
    // 20 * kEnvelopeFixedOne + 5 * 2 * kEnvelopeFixedOne = 30 * kEnvelopeFixedOne; the value is
    // fixed shifted right by 16 bits.
    const std::int64_t fixed = static_cast<std::int64_t>(points[j].y) * kEnvelopeFixedOne +
                               (static_cast<std::int64_t>(target) - points[j].x) * channel->volEnvStep;
    channel->volEnvFixed = static_cast<std::int32_t>(fixed);
    channel->volEnvValue = channel->volEnvFixed >> 16;
}

void PanningSlideMemorise(const EffectContext& c) {
    // A zero parameter neither changes the memory nor raises the panning bit.
    if (!c.cell->parameter) return;
    c.channel->panningSlideMemory = c.cell->parameter;
    c.channel->updateFlags |= UpdatePanning;
}

void RetriggerMemorise(const EffectContext& c) {
    if (!c.cell->parameter) return;
    // Both nibbles are replaced together, not one at a time: R05 sets volume mode 0 (no volume
    // change) and interval 5.
    c.channel->retrigVolumeMode = HighNibble(c.cell->parameter);
    c.channel->retrigInterval = LowNibble(c.cell->parameter);
}

void TremorStart(const EffectContext& c) {
    if (c.cell->parameter) {
        // Each nibble is counted plus one: T21 gives 3 ticks on and 2 off, and T00 keeps the last
        // pair. Tick 0 is also counted through StepTremor.
        c.channel->tremorOn = static_cast<std::uint8_t>(HighNibble(c.cell->parameter) + 1);
        c.channel->tremorOff = static_cast<std::uint8_t>(LowNibble(c.cell->parameter) + 1);
    }
    StepTremor(c.channel);
}

void ExtraFinePorta(const EffectContext& c) {
    const std::uint8_t y = LowNibble(c.cell->parameter);
    XmChannel* channel = c.channel;
    // X1y and X2y move the period by y units once, a quarter of the 4-unit step that E1y and E2y
    // use; any other high nibble does nothing.
    switch (HighNibble(c.cell->parameter)) {
        case 1:
            if (y) channel->extraFineUpMemory = y;
            channel->period = SlidPeriod(channel->period, -static_cast<std::int64_t>(channel->extraFineUpMemory));
            return;
        case 2:
            if (y) channel->extraFineDownMemory = y;
            channel->period = SlidPeriod(channel->period, channel->extraFineDownMemory);
            return;
        default:
            return;
    }
}

// --- extended effects, tick 0 ----------------------------------------------

void FinePortaUp(const EffectContext& c) {
    if (LowNibble(c.cell->parameter)) c.channel->finePortaUpMemory = LowNibble(c.cell->parameter);
    // E13 lowers the period by 4 * 3 = 12, once, on tick 0 only.
    c.channel->period =
        SlidPeriod(c.channel->period, -static_cast<std::int64_t>(kPeriodUnitsPerSlide) * c.channel->finePortaUpMemory);
}

void FinePortaDown(const EffectContext& c) {
    if (LowNibble(c.cell->parameter)) c.channel->finePortaDownMemory = LowNibble(c.cell->parameter);
    c.channel->period =
        SlidPeriod(c.channel->period, static_cast<std::int64_t>(kPeriodUnitsPerSlide) * c.channel->finePortaDownMemory);
}

void VibratoWaveform(const EffectContext& c) {
    // The vibrato waveform lives in the low nibble, where VibratoWave reads its low two bits; the
    // tremolo nibble is kept.
    c.channel->waveControl = static_cast<std::uint8_t>((c.channel->waveControl & 0xF0) | LowNibble(c.cell->parameter));
}

// A lasting change of the module's sample. The shared silent sample is left
// as it is.
void SetFinetune(const EffectContext& c) {
    if (c.sample != &EmptySample) c.sample->finetune = static_cast<std::int8_t>(LowNibble(c.cell->parameter));
}

// The row is moved so that the following one is the loop's first row; the
// cells still playing this row stay the ones ProcessRow read.
void PatternLoop(const EffectContext& c) {
    XmChannel* channel = c.channel;
    const std::uint8_t y = LowNibble(c.cell->parameter);
    if (y == 0) {
        // E60 marks the current row as the loop start.
        channel->loopRow = c.player->row;
        return;
    }
    // The first E6y arms y repeats and later hits count down, so the loop body plays y + 1 times:
    // E62 jumps back on counts 2 and 1 and falls through at 0, which leaves the next E62 free to
    // arm again.
    if (channel->loopCount == 0) {
        channel->loopCount = y;
    } else {
        channel->loopCount -= 1;
    }
    if (channel->loopCount != 0) {
        c.player->row = channel->loopRow - 1;
        c.player->patternStartRow = channel->loopRow;
    }
}

void TremoloWaveform(const EffectContext& c) {
    c.channel->waveControl =
        static_cast<std::uint8_t>((c.channel->waveControl & 0x0F) | (LowNibble(c.cell->parameter) << 4));
}

void ExtendedSetPanning(const EffectContext& c) {
    // E8x gives 0..240 in steps of 16, so E8F is 240, not 255.
    c.channel->panning = LowNibble(c.cell->parameter) * kPanningPerStep;
    c.channel->updateFlags |= UpdatePanning;
}

void FineVolumeUp(const EffectContext& c) {
    // EA and EB share fineVolumeMemory, so EA3 followed by EB0 lowers the volume by 3.
    if (LowNibble(c.cell->parameter)) c.channel->fineVolumeMemory = LowNibble(c.cell->parameter);
    c.channel->volume = c.channel->volume + c.channel->fineVolumeMemory > kVolumeMax
                            ? kVolumeMax
                            : c.channel->volume + c.channel->fineVolumeMemory;
    c.channel->updateFlags |= UpdateVolume;
}

void FineVolumeDown(const EffectContext& c) {
    if (LowNibble(c.cell->parameter)) c.channel->fineVolumeMemory = LowNibble(c.cell->parameter);
    c.channel->volume = c.channel->volume - c.channel->fineVolumeMemory < 0
                            ? 0
                            : c.channel->volume - c.channel->fineVolumeMemory;
    c.channel->updateFlags |= UpdateVolume;
}

void NoteDelayHold(const EffectContext& c) {
    // Puts back the period, volume and panning from before the row step and drops their bits, so
    // tick 0 leaves the voice as it was; NoteDelayStart applies the note on its tick.
    c.channel->period = c.rowStartPeriod;
    c.channel->volume = c.rowStartVolume;
    c.channel->panning = c.rowStartPanning;
    ClearBits(c.channel, kNoteDelayBits);
}

void PatternDelay(const EffectContext& c) {
    // Uses the speed as it stands when this channel's effect runs: EE2 at speed 6 adds 12 ticks.
    c.player->patternDelayTicks = LowNibble(c.cell->parameter) * c.player->speed;
}

void ExtendedTickZero(const EffectContext& c) {
    switch (HighNibble(c.cell->parameter)) {
        case ExtendedE1FinePortaUp: return FinePortaUp(c);
        case ExtendedE2FinePortaDown: return FinePortaDown(c);
        case ExtendedE4VibratoWaveform: return VibratoWaveform(c);
        case ExtendedE5SetFinetune: return SetFinetune(c);
        case ExtendedE6PatternLoop: return PatternLoop(c);
        case ExtendedE7TremoloWaveform: return TremoloWaveform(c);
        case ExtendedE8SetPanning: return ExtendedSetPanning(c);
        case ExtendedEAFineVolumeUp: return FineVolumeUp(c);
        case ExtendedEBFineVolumeDown: return FineVolumeDown(c);
        case ExtendedEDNoteDelay: return NoteDelayHold(c);
        case ExtendedEEPatternDelay: return PatternDelay(c);
        default: return;  // E0, E3 (glissando), E9, EC, EF
    }
}

// --- other ticks ------------------------------------------------------------

void Arpeggio(const EffectContext& c) {
    if (!c.cell->parameter) return;
    std::int32_t semitones = 0;
    // Cycles through base, high nibble and low nibble: 037 at speed 6 gives +3, +7, 0, +3 and +7
    // semitones on ticks 1..5.
    switch (c.player->tick % 3) {
        case 1: semitones = HighNibble(c.cell->parameter); break;
        case 2: semitones = LowNibble(c.cell->parameter); break;
        default: break;
    }
    XmChannel* channel = c.channel;
    if (LinearTable(*c.player)) {
        // On the linear table each semitone adds 64 units; on the Amiga table the offset is the
        // difference between the table periods of the shifted note and realNote at the sample's
        // finetune.
        channel->pitchOffset = semitones * kLinearUnitsPerSemitone;
    } else {
        const auto note = static_cast<std::uint8_t>(channel->realNote + semitones);
        const std::int32_t finetune = c.sample->finetune;
        channel->pitchOffset = AmigaPeriod(note, finetune) - AmigaPeriod(channel->realNote, finetune);
    }
    channel->updateFlags |= UpdateFrequency;
}

void PortaUp(const EffectContext& c) {
    XmChannel* channel = c.channel;
    channel->period -= kPeriodUnitsPerSlide * channel->portaUpMemory;
    // The floor is period 56 rather than SlidPeriod's limit; both porta slides drop any vibrato or
    // arpeggio pitchOffset.
    if (channel->period < kPortaUpFloor) channel->period = kPortaUpFloor;
    channel->pitchOffset = 0;
    channel->updateFlags |= UpdateFrequency;
}

void PortaDown(const EffectContext& c) {
    XmChannel* channel = c.channel;
    // A downward slide is bounded only by kPeriodLimit.
    channel->period = SlidPeriod(channel->period, kPeriodUnitsPerSlide * channel->portaDownMemory);
    channel->pitchOffset = 0;
    channel->updateFlags |= UpdateFrequency;
}

void TonePorta(const EffectContext& c) {
    c.channel->pitchOffset = 0;
    // Slides toward the portaTarget and at the portaSpeed that 3xx or 5xy set on tick 0.
    StepTonePorta(c.channel);
}

void Vibrato(const EffectContext& c) {
    // The offset uses the position from before it moves, so the next step of the wave applies on
    // the next tick.
    ComputeVibrato(c.channel);
    AdvanceVibrato(c.channel);
}

void TonePortaVolumeSlide(const EffectContext& c) {
    TonePorta(c);
    StepVolumeSlide(c.channel);
}

void VibratoVolumeSlide(const EffectContext& c) {
    Vibrato(c);
    StepVolumeSlide(c.channel);
}

void Tremolo(const EffectContext& c) { StepTremolo(c.channel); }

void VolumeSlide(const EffectContext& c) { StepVolumeSlide(c.channel); }

void GlobalVolumeSlide(const EffectContext& c) {
    XmPlayer* player = c.player;
    const std::int32_t up = HighNibble(player->globalVolumeSlideMemory);
    const std::int32_t down = LowNibble(player->globalVolumeSlideMemory);
    // The up nibble wins, as it does for channel volume slides, and the result is clamped to
    // 0..64.
    if (up) {
        const std::int32_t raised = player->globalVolume + up;
        player->globalVolume = raised > kGlobalVolumeMax ? kGlobalVolumeMax : raised;
    } else {
        player->globalVolume = player->globalVolume - down < 0 ? 0 : player->globalVolume - down;
    }
}

void PanningSlide(const EffectContext& c) {
    XmChannel* channel = c.channel;
    const std::int32_t right = HighNibble(channel->panningSlideMemory);
    const std::int32_t left = LowNibble(channel->panningSlideMemory);
    // The high nibble slides right toward 255 and the low nibble left toward 0: a memory of 0x40
    // at panning 253 stops at 255.
    if (right) {
        channel->panning = channel->panning + right > kPanMax ? kPanMax : channel->panning + right;
    } else {
        channel->panning = channel->panning - left < 0 ? 0 : channel->panning - left;
    }
    channel->updateFlags |= UpdatePanning;
}

// Modes 1..5 subtract 1, 2, 4, 8 and 16, modes 9..13 add them, and 7 halves while 15 doubles; 6
// and 14 scale by 2/3 and 3/2, so volume 40 gives 26 and 60. Modes 0 and 8 leave the volume
// unchanged. MultiRetrigger clamps the result.
std::int32_t RetriggerVolume(std::uint8_t mode, std::int32_t volume) {
    switch (mode) {
        case 1: return volume - 1;
        case 2: return volume - 2;
        case 3: return volume - 4;
        case 4: return volume - 8;
        case 5: return volume - 16;
        case 6: return 2 * volume / 3;
        case 7: return volume >> 1;
        case 9: return volume + 1;
        case 10: return volume + 2;
        case 11: return volume + 4;
        case 12: return volume + 8;
        case 13: return volume + 16;
        case 14: return 3 * volume / 2;
        case 15: return 2 * volume;
        default: return volume;  // 8
    }
}

void MultiRetrigger(const EffectContext& c) {
    XmChannel* channel = c.channel;
    // Interval 0 never retriggers; otherwise every tick that is a multiple of the interval fires,
    // so R02 at speed 6 fires on ticks 2 and 4.
    if (channel->retrigInterval == 0 || c.player->tick % channel->retrigInterval != 0) return;
    if (channel->retrigVolumeMode != 0) {
        channel->volume = ClampVolume(RetriggerVolume(channel->retrigVolumeMode, channel->volume));
        channel->updateFlags |= UpdateVolume;
    }
    // Only the trigger bit is raised, plus the volume bit when a mode changed the volume; unlike
    // E9y, the frequency bit is not raised.
    channel->updateFlags |= UpdateTrigger;
}

void Tremor(const EffectContext& c) { StepTremor(c.channel); }

// --- extended effects, other ticks --------------------------------------------

void Retrigger(const EffectContext& c) {
    const std::uint8_t y = LowNibble(c.cell->parameter);
    // E9y restarts on the ticks divisible by y and also raises the volume and frequency bits; E90
    // does nothing.
    if (y == 0 || c.player->tick % y != 0) return;
    c.channel->updateFlags |= UpdateTrigger | UpdateVolume | UpdateFrequency;
}

void NoteCut(const EffectContext& c) {
    // Cuts once, on tick y, by zeroing the channel volume itself rather than an offset, so the
    // silence lasts.
    if (c.player->tick != LowNibble(c.cell->parameter)) return;
    c.channel->volume = 0;
    c.channel->updateFlags |= UpdateVolume;
}

void NoteDelayStart(const EffectContext& c) {
    XmChannel* channel = c.channel;
    // On every tick other than y, both before and after it, the four bits are dropped for that
    // tick: ED2 at speed 6 clears them on ticks 1 and 3..5 and starts the note on tick 2.
    if (c.player->tick != LowNibble(c.cell->parameter)) {
        ClearBits(channel, kNoteDelayBits);
        return;
    }
    // On tick y the instrument defaults, the note period and any volume column from the cell are
    // applied.
    ResetChannelForInstrument(channel, c.sample);
    channel->period = channel->notePeriod;
    channel->updateFlags |= UpdateFrequency;
    if (c.cell->volumeColumn) ApplyVolumeColumn(channel, c.cell->volumeColumn);
    // The trigger is raised last, after the volume column, so it is set whatever that column did.
    channel->updateFlags |= UpdateTrigger;
}

void ExtendedOtherTick(const EffectContext& c) {
    switch (HighNibble(c.cell->parameter)) {
        case ExtendedE9Retrigger: return Retrigger(c);
        case ExtendedECNoteCut: return NoteCut(c);
        case ExtendedEDNoteDelay: return NoteDelayStart(c);
        default: return;
    }
}

}  // namespace

void EffectTickZero(const EffectContext& c) {
    // Runs once per row; most handlers here only store memories that EffectOtherTick reads on the
    // later ticks.
    switch (c.cell->effect) {
        case Effect1PortaUp: return PortaUpMemorise(c);
        case Effect2PortaDown: return PortaDownMemorise(c);
        case Effect3TonePorta: return TonePortaStart(c);
        case Effect4Vibrato: return VibratoStart(c);
        case Effect5TonePortaVolumeSlide: return TonePortaVolumeSlideStart(c);
        case Effect6VibratoVolumeSlide: return VibratoVolumeSlideStart(c);
        case Effect7Tremolo: return TremoloMemorise(c);
        case Effect8SetPanning: return SetPanning(c);
        case Effect9SampleOffset: return SampleOffset(c);
        case EffectAVolumeSlide: return VolumeSlideMemorise(c);
        case EffectBPositionJump: return PositionJump(c);
        case EffectCSetVolume: return SetVolume(c);
        case EffectDPatternBreak: return PatternBreak(c);
        case EffectEExtended: return ExtendedTickZero(c);
        case EffectFSpeedTempo: return SpeedOrTempo(c);
        case EffectGGlobalVolume: return GlobalVolume(c);
        case EffectHGlobalVolumeSlide: return GlobalVolumeSlideMemorise(c);
        case EffectLEnvelopePosition: return SetEnvelopePosition(c);
        case EffectPPanningSlide: return PanningSlideMemorise(c);
        case EffectRMultiRetrigger: return RetriggerMemorise(c);
        case EffectTTremor: return TremorStart(c);
        case EffectXExtraFinePorta: return ExtraFinePorta(c);
        default: return;  // 0 acts on later ticks; K is the row step's key-off
    }
}

void EffectOtherTick(const EffectContext& c) {
    // Effects with no per-tick work (8, 9, B, C, D, F, G, K, L and X) fall to the default.
    switch (c.cell->effect) {
        case Effect0Arpeggio: return Arpeggio(c);
        case Effect1PortaUp: return PortaUp(c);
        case Effect2PortaDown: return PortaDown(c);
        case Effect3TonePorta: return TonePorta(c);
        case Effect4Vibrato: return Vibrato(c);
        case Effect5TonePortaVolumeSlide: return TonePortaVolumeSlide(c);
        case Effect6VibratoVolumeSlide: return VibratoVolumeSlide(c);
        case Effect7Tremolo: return Tremolo(c);
        case EffectAVolumeSlide: return VolumeSlide(c);
        case EffectEExtended: return ExtendedOtherTick(c);
        case EffectHGlobalVolumeSlide: return GlobalVolumeSlide(c);
        case EffectPPanningSlide: return PanningSlide(c);
        case EffectRMultiRetrigger: return MultiRetrigger(c);
        case EffectTTremor: return Tremor(c);
        default: return;
    }
}
