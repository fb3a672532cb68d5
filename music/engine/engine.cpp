/*
 * Plays the song one tick at a time. On tick 0, PlayerTick takes the pending position, runs each
 * song channel through its row step, and schedules the following row when no effect chose one. On
 * the other ticks it runs the cells of playedRow through the per-tick effects. Each channel step
 * reads its cell and finds its instrument and sample, falling back to empty ones. It clears the
 * per-tick offsets and flags, applies notes, key-offs, volume column, envelopes, effects and
 * auto-vibrato, and ends with CommitChannel. SetTempo fixes the tick length in output frames.
 */
#include "music/engine/engine.h"

#include "music/mixer/output_ring.h"
#include "music/engine/channel.h"
#include "music/engine/commit_channel.h"
#include "music/engine/effects.h"
#include "music/engine/envelope.h"
#include "music/engine/periods.h"
#include "music/engine/song_position.h"
#include "music/engine/voice.h"

namespace {

// Taken in single precision on purpose; the arithmetic is double.
constexpr float kTickBeatFactor = 0.4f;          // ticks per second = bpm x 0.4
constexpr float kSecondsPerMillisecond = 0.001f;
constexpr double kMillisecondsPerSecond = 1000.0;
constexpr std::uint8_t kHighestNote = 96;

bool IsNote(std::uint8_t note) { return note >= 1 && note <= kHighestNote; }

// The volume column's tone portamento holds the note back as 3xx does: the
// note becomes the target and is not started.
bool IsTonePorta(const XmCell& cell) {
    return cell.effect == Effect3TonePorta || cell.effect == Effect5TonePortaVolumeSlide ||
           cell.volumeColumn >= kVolumeColumnTonePorta;
}

// Notes outside 1..96 other than key-off are no note.
XmCell ReadCell(const XmCell& stored) {
    XmCell cell = stored;
    if (!IsNote(cell.note) && cell.note != KeyOffNote) cell.note = 0;
    return cell;
}

const XmInstrument* LookUpInstrument(const XmPlayer& player, const XmChannel& channel) {
    // An instrument number past instrumentCount falls back to EmptyInstrument, whose sample lookup
    // then gives EmptySample, so the steps below always have an instrument and a sample to read.
    if (!player.instruments || channel.instrumentIndex >= player.instrumentCount) return &EmptyInstrument;
    return &player.instruments[channel.instrumentIndex];
}

XmSample* LookUpSample(const XmInstrument* instrument, const XmChannel& channel) {
    // A lastNote past the key map, a slot past the instrument's samples or an empty slot all give
    // EmptySample instead of null.
    if (instrument == &EmptyInstrument || channel.lastNote >= kKeyMapNotes) return &EmptySample;
    const std::uint8_t slot = instrument->keyMap[channel.lastNote];
    if (slot >= kSamplesPerInstrument || !instrument->samples[slot]) return &EmptySample;
    return instrument->samples[slot];
}

XmChannel* SongChannel(int index) {
    XmChannel* channel = &Channels[index];
    // The voice is linked on first use, and channel i always takes VoicePool[i].
    if (!channel->voice) channel->voice = &VoicePool[index];
    return channel;
}

void ProcessChannelRow(XmPlayer* player, int index, const XmCell& stored) {
    XmChannel* channel = SongChannel(index);
    const XmCell cell = ReadCell(stored);
    const bool tonePorta = IsTonePorta(cell);
    // Under tone portamento the channel keeps its instrument and lastNote, so the lookups below
    // still find the sample that is playing.
    if (!tonePorta) {
        if (cell.instrument) channel->instrumentIndex = static_cast<std::uint8_t>(cell.instrument - 1);
        if (IsNote(cell.note)) channel->lastNote = static_cast<std::uint8_t>(cell.note - 1);
    }
    const XmInstrument* instrument = LookUpInstrument(*player, *channel);
    XmSample* sample = LookUpSample(instrument, *channel);
    const EffectContext context{player, channel, &cell, sample, instrument,
                                channel->period, channel->volume, channel->panning};

    // A tremolo that ends leaves the volume where its last offset put it.
    if (channel->lastEffect == Effect7Tremolo && cell.effect != Effect7Tremolo) {
        channel->volume += channel->volumeOffset;
    }
    channel->lastEffect = cell.effect;
    // Offsets and flags hold for one tick only; the steps below raise them again.
    channel->volumeOffset = 0;
    channel->updateFlags = 0;

    if (IsNote(cell.note)) {
        // Example: note 49 with relativeNote 2 gives realNote 50; the cast wraps results outside
        // 0..255.
        channel->realNote = static_cast<std::uint8_t>(sample->relativeNote + cell.note - 1);
        channel->notePeriod = NotePeriod(*player, channel->realNote, sample->finetune);
        // notePeriod is still computed under tone portamento, because it becomes the slide's
        // target instead of the period.
        if (!tonePorta) channel->period = channel->notePeriod;
        // Assigned rather than or-ed: a new note starts the tick with only the trigger raised.
        channel->updateFlags = UpdateTrigger;
    }
    channel->pitchOffset = 0;
    channel->updateFlags |= UpdateFrequency | UpdateVolume;
    // The key-off note acts before the row's instrument number, the key-off
    // effect after it; the volume column comes after both.
    const bool keyOffNote = cell.note == KeyOffNote;
    const bool keyOffEffect = cell.effect == EffectKKeyOff;
    if (keyOffNote) SilenceReleasedNote(channel, *instrument);
    if (cell.instrument) ResetChannelForInstrument(channel, sample);
    if (keyOffEffect) SilenceReleasedNote(channel, *instrument);
    if (cell.volumeColumn) ApplyVolumeColumn(channel, cell.volumeColumn);
    // keyOff is set before the envelopes step, so a sustain point is released on this very tick.
    if (keyOffNote || keyOffEffect) channel->keyOff = 1;
    // Envelopes run first and auto-vibrato after the effects, adding to their pitchOffset.
    // CommitChannel comes last so it sees every flag and offset raised this tick.
    StepInstrumentEnvelopes(channel, *instrument);
    EffectTickZero(context);
    StepAutoVibrato(channel, instrument);
    CommitChannel(channel, sample, player);
}

void ProcessChannelTick(XmPlayer* player, int index, const XmCell& stored) {
    XmChannel* channel = SongChannel(index);
    const XmCell cell = ReadCell(stored);
    const XmInstrument* instrument = LookUpInstrument(*player, *channel);
    XmSample* sample = LookUpSample(instrument, *channel);
    const EffectContext context{player, channel, &cell, sample, instrument,
                                channel->period, channel->volume, channel->panning};
    // Cleared each tick so vibrato and tremolo offsets are recomputed rather than accumulated.
    channel->volumeOffset = 0;
    channel->pitchOffset = 0;
    channel->updateFlags = 0;
    StepInstrumentEnvelopes(channel, *instrument);
    if (cell.volumeColumn) VolumeColumnOtherTick(channel, cell.volumeColumn);
    EffectOtherTick(context);
    StepAutoVibrato(channel, instrument);
    CommitChannel(channel, sample, player);
}

}  // namespace

void SetTempo(XmPlayer* player, std::int32_t bpm) {
    if (bpm < 1) bpm = kDefaultBpm;
    // Example: 125 bpm gives 50 ticks per second, 20 ms each, which is 882 frames at 44100 frames
    // per second. The float constants make the product a hair off an integer before truncation.
    const double ticksPerSecond = bpm * static_cast<double>(kTickBeatFactor);
    const double frames = (kMillisecondsPerSecond / ticksPerSecond) * OutputRate() *
                          static_cast<double>(kSecondsPerMillisecond);
    const auto samplesPerTick = static_cast<std::int32_t>(frames);
    // At least one frame, so a tick never has zero length.
    player->samplesPerTick = samplesPerTick < 1 ? 1 : samplesPerTick;
}

void ProcessRow(XmPlayer* player) {
    // -1 marks "not set"; this row's effects may set them, and PlayerTick checks nextRow
    // afterwards.
    player->nextRow = -1;
    player->nextOrderPosition = -1;
    player->positionJumpMark = 0;
    // ProcessTick reads its cells from playedRow for the rest of the row.
    player->playedRow = player->row;
    const XmCell* cells = RowCells(*player, player->orderPosition, player->row);
    const int channelCount = SongChannelCount(*player);
    // RowCells returns at least SongChannelCount cells, so indexing up to channelCount stays
    // within the row.
    for (int index = 0; index < channelCount; ++index) ProcessChannelRow(player, index, cells[index]);
}

void ProcessTick(XmPlayer* player) {
    const XmCell* cells = RowCells(*player, player->orderPosition, player->playedRow);
    const int channelCount = SongChannelCount(*player);
    for (int index = 0; index < channelCount; ++index) ProcessChannelTick(player, index, cells[index]);
}

// The song never ends: after its last order position it goes on at the
// restart position.
void PlayerTick(XmPlayer* player) {
    if (player->tick == 0) {
        TakeNextPosition(player);
        ProcessRow(player);
        // The following row is scheduled only when no effect of this row set nextRow.
        if (player->nextRow == -1) ScheduleFollowingRow(player);
    } else {
        ProcessTick(player);
    }
    player->tick += 1;
    // Example: speed 6 with no delay runs ticks 0..5 for each row; a pattern delay of 12 stretches
    // the row to 18 ticks, and the delay is then cleared.
    if (player->tick >= player->speed + player->patternDelayTicks) {
        player->tick = 0;
        player->patternDelayTicks = 0;
    }
}

void ResetPlaybackState(XmPlayer* player) {
    player->speed = player->defaultSpeed;
    player->globalVolume = player->initialGlobalVolume;
    player->nextRow = -1;
    player->nextOrderPosition = -1;
    player->positionJumpMark = 0;
    player->row = 0;
    player->playedRow = 0;
    player->patternStartRow = 0;
    player->orderPosition = 0;
    player->samplesLeftInTick = 0;
    player->tick = 0;
    player->patternDelayTicks = 0;
    SetTempo(player, player->defaultBpm);
    const int channelCount = SongChannelCount(*player);
    for (int index = 0; index < channelCount; ++index) {
        // Each channel is cleared to its defaults and relinked to its own voice.
        Channels[index] = XmChannel{};
        Channels[index].voice = &VoicePool[index];
    }
}
