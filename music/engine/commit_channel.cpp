#include "music/engine/commit_channel.h"

#include <cstdint>

#include "music/engine/envelope.h"
#include "music/engine/periods.h"

namespace {

constexpr int kAmplitudeShift = 35;       // volume 6 + envelope 6 + fade-out 16 + global 6 + 1 bits
constexpr std::int64_t kAmplitudeScale = 255;
constexpr std::int32_t kGlobalVolumeMax = 64;
constexpr std::int32_t kPanEnvelopeUnit = 32;  // pan room per envelope step
// A waveform number with this bit keeps its position when an instrument resets
// the channel.
constexpr std::uint8_t kWaveformKeepsPosition = 4;
// Far above any volume the effects can reach (C sets up to 255); keeps the
// amplitude product inside 64 bits.
constexpr std::int64_t kVolumeCeiling = 4096;

std::int64_t Clamp(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value < low ? low : (value > high ? high : value);
}

// Pan 0 is hard left and 255 hard right, as modules are written; the left
// gain is the one the mixer applies to the first sample of every frame.
void SetGains(XmVoice* voice) {
    const std::int64_t amplitude = voice->amplitude;
    const std::int64_t pan = voice->pan;
    voice->leftGain = static_cast<std::int32_t>(amplitude * (kPanMax - pan) / kPanMax);
    voice->rightGain = static_cast<std::int32_t>(amplitude * pan / kPanMax);
}

bool IsPoolVoice(const XmVoice* voice) {
    const auto address = reinterpret_cast<std::uintptr_t>(voice);
    const auto first = reinterpret_cast<std::uintptr_t>(&VoicePool[0]);
    const auto end = reinterpret_cast<std::uintptr_t>(&VoicePool[kMixedVoices]);
    return address >= first && address < end;
}

// The old note keeps sounding on the other voice of the pair until the mixer
// has ramped it out; the channel goes on with a copy of its voice.
XmVoice* MoveToPairedVoice(XmChannel* channel) {
    XmVoice* old = channel->voice;
    XmVoice* next = PairedVoice(old);
    if (next == old) return old;
    const std::int32_t index = next->index;
    *next = *old;
    next->index = index;
    old->amplitude = 0;
    old->leftGain = 0;
    old->rightGain = 0;
    channel->voice = next;
    return next;
}

// A start offset at or past the end of what the sample plays leaves the
// voice idle: the note is not heard.
void TriggerVoice(XmChannel* channel, XmSample* sample) {
    XmVoice* voice = channel->voice;
    if (voice->sample) voice = MoveToPairedVoice(channel);
    const std::uint64_t loopEnd = static_cast<std::uint64_t>(sample->loopStart) + sample->loopLength;
    const bool beyondEnd =
        voice->startOffset != 0 && (voice->startOffset >= loopEnd || voice->startOffset >= sample->length);
    voice->sample = beyondEnd ? nullptr : sample;
    voice->position = beyondEnd ? 0 : voice->startOffset;
    voice->positionFraction = 0;
    voice->direction = kDirectionForward;
    voice->startOffset = 0;
    voice->currentLeftGain = 0;
    voice->currentRightGain = 0;
    voice->rampRemaining = 0;
}

void SetFrequency(XmVoice* voice, const XmChannel& channel, const XmPlayer& player) {
    const VoiceStep step = (player.songFlags & kLinearFrequencyTable)
                               ? StepForFrequency(LinearFrequency(channel.period, channel.pitchOffset), OutputRate())
                               : AmigaStep(channel.period, channel.pitchOffset, OutputRate());
    voice->stepWhole = step.whole;
    voice->stepFraction = step.fraction;
}

}  // namespace

XmVoice* PairedVoice(XmVoice* voice) {
    if (!IsPoolVoice(voice)) return voice;
    const auto number = static_cast<int>(voice - VoicePool);
    return &VoicePool[number < kVoicePairDistance ? number + kVoicePairDistance
                                                  : number - kVoicePairDistance];
}

// Envelope values and the global volume are held to their ranges, which only
// envelopes with points above 64 can leave; the volume itself is not (C sets
// up to 255, so a loud note may pass 127).
std::uint32_t ChannelAmplitude(const XmChannel& channel, const XmPlayer& player) {
    const std::int64_t volume =
        Clamp(static_cast<std::int64_t>(channel.volume) + channel.volumeOffset, 0, kVolumeCeiling);
    const std::int64_t envelope = Clamp(channel.volEnvValue, 0, kEnvelopeTop);
    const std::int64_t fadeout = Clamp(channel.fadeoutVolume, 0, kFadeoutFull);
    const std::int64_t global = Clamp(player.globalVolume, 0, kGlobalVolumeMax);
    const std::int64_t amplitude =
        volume * envelope * fadeout * global * kAmplitudeScale / (std::int64_t{1} << kAmplitudeShift);
    return static_cast<std::uint32_t>(Clamp(amplitude, 0, UINT32_MAX));
}

std::uint32_t ChannelPan(const XmChannel& channel) {
    const std::int64_t panning = channel.panning;
    const std::int64_t distance = panning > kPanCentre ? panning - kPanCentre : kPanCentre - panning;
    const std::int64_t room = kPanCentre - distance;
    const std::int64_t envelope = Clamp(channel.panEnvValue, 0, kEnvelopeTop) - kPanEnvelopeCentre;
    return static_cast<std::uint32_t>(Clamp(panning + envelope * (room / kPanEnvelopeUnit), 0, kPanMax));
}

void CommitChannel(XmChannel* channel, XmSample* sample, const XmPlayer* player) {
    // Checked on the sum for both tables, although only the Amiga table
    // divides by it.
    if (static_cast<std::int64_t>(channel->period) + channel->pitchOffset == 0) {
        channel->updateFlags &= static_cast<std::uint8_t>(~UpdateFrequency);
    }
    const std::uint8_t flags = channel->updateFlags;
    if (!channel->voice) return;
    if (flags & UpdateStartOffset) channel->voice->startOffset = channel->startOffset;
    if (flags & UpdateTrigger) TriggerVoice(channel, sample ? sample : &EmptySample);
    XmVoice* voice = channel->voice;
    if (flags & UpdateVolume) {
        voice->amplitude = ChannelAmplitude(*channel, *player);
        SetGains(voice);
    }
    if (flags & UpdatePanning) {
        voice->pan = ChannelPan(*channel);
        SetGains(voice);
    }
    if (flags & UpdateFrequency) SetFrequency(voice, *channel, *player);
    if (flags & UpdateRewind) {
        voice->position = 0;
        voice->positionFraction = 0;
        voice->startOffset = 0;
    }
}

void ResetChannelForInstrument(XmChannel* channel, const XmSample* sample) {
    channel->volume = sample->volume;
    channel->panning = static_cast<std::int32_t>(sample->panning);
    channel->volEnvValue = kEnvelopeTop;
    channel->volEnvPoint = 0;
    channel->volEnvTick = 0;
    channel->volEnvStep = 0;
    channel->panEnvValue = kPanEnvelopeCentre;
    channel->panEnvPoint = 0;
    channel->panEnvTick = 0;
    channel->panEnvStep = 0;
    channel->keyOff = 0;
    channel->fadeoutVolume = kFadeoutFull;
    channel->volEnvDone = 0;
    channel->panEnvDone = 0;
    channel->autoVibratoTicks = 0;
    channel->autoVibratoPhase = 0;
    if ((channel->waveControl & 0x0F) < kWaveformKeepsPosition) channel->vibPosition = 0;
    if ((channel->waveControl >> 4) < kWaveformKeepsPosition) channel->tremPosition = 0;
    channel->tremorCounter = 0;
    channel->updateFlags |= UpdateVolume | UpdatePanning;
}
