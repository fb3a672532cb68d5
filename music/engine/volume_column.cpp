/*
 * Carries out a cell's volume-column byte: the high nibble picks the command and the low nibble is
 * its parameter. ApplyVolumeColumn runs on a row's first tick and handles each command, including
 * set volume, vibrato speed and set panning, and the fine slides that act only then.
 * VolumeColumnOtherTick runs on the row's other ticks for the commands that keep acting: volume
 * and panning slides, vibrato and tone portamento. Each change raises the matching update flag for
 * the channel's commit.
 */
#include "music/engine/effects.h"

namespace {

constexpr std::int32_t kPanningPerStep = 16;
constexpr std::int32_t kPortaSpeedPerStep = 16;

enum VolumeColumnCommand : std::uint8_t {
    VolumeSet = 0x1,  // 0x10..0x50: set volume 0..64
    VolumeSlideDown = 0x6,
    VolumeSlideUp = 0x7,
    FineVolumeDown = 0x8,
    FineVolumeUp = 0x9,
    VibratoSpeed = 0xA,
    VibratoDepth = 0xB,
    SetPanning = 0xC,
    PanningSlideLeft = 0xD,
    PanningSlideRight = 0xE,
    TonePorta = 0xF,
};

constexpr std::uint8_t kLastSetVolume = 0x50;

void VolumeDown(XmChannel* channel, std::int32_t amount) {
    // Floors at 0; VolumeUp caps at kVolumeMax.
    channel->volume = channel->volume - amount < 0 ? 0 : channel->volume - amount;
    channel->updateFlags |= UpdateVolume;
}

void VolumeUp(XmChannel* channel, std::int32_t amount) {
    channel->volume = channel->volume + amount > kVolumeMax ? kVolumeMax : channel->volume + amount;
    channel->updateFlags |= UpdateVolume;
}

// Not clamped to 0..255: only the committed pan is. The wide limit only keeps
// a slide that runs for days from overflowing.
constexpr std::int32_t kPanningLimit = 1 << 24;

void PanningBy(XmChannel* channel, std::int32_t amount) {
    const std::int32_t next = channel->panning + amount;
    channel->panning = next > kPanningLimit ? kPanningLimit : (next < -kPanningLimit ? -kPanningLimit : next);
    channel->updateFlags |= UpdatePanning;
}

}  // namespace

void ApplyVolumeColumn(XmChannel* channel, std::uint8_t volumeColumn) {
    const std::int32_t x = volumeColumn & 0x0F;
    switch (volumeColumn >> 4) {
        case VolumeSet:
        case VolumeSet + 1:
        case VolumeSet + 2:
        case VolumeSet + 3:
        case VolumeSet + 4:
            // 0x10..0x50 set volume 0..64 (0x40 gives 48); 0x51..0x5F do nothing.
            if (volumeColumn > kLastSetVolume) return;
            channel->volume = volumeColumn - 0x10;
            channel->updateFlags |= UpdateVolume;
            return;
        case VolumeSlideDown:
        case FineVolumeDown:
            return VolumeDown(channel, x);
        case VolumeSlideUp:
        case FineVolumeUp:
            return VolumeUp(channel, x);
        case VibratoSpeed:
            channel->vibSpeed = static_cast<std::uint8_t>(x);
            return;
        case VibratoDepth:
            channel->vibDepth = static_cast<std::uint8_t>(x);
            return;
        case SetPanning:
            // Steps of 16 reach 0..240, so the column cannot pan fully right.
            channel->panning = x * kPanningPerStep;
            channel->updateFlags |= UpdatePanning;
            return;
        case PanningSlideLeft:
            return PanningBy(channel, -x);
        case PanningSlideRight:
            return PanningBy(channel, x);
        case TonePorta:
            // A zero parameter keeps the previous speed; 0xF3 gives 48.
            if (x != 0) channel->portaSpeed = static_cast<std::uint8_t>(x * kPortaSpeedPerStep);
            channel->portaTarget = channel->notePeriod;
            // This runs after the row's note raised the trigger, so the note is slid to rather
            // than restarted.
            channel->updateFlags &= static_cast<std::uint8_t>(~UpdateTrigger);
            return;
        default:
            return;
    }
}

void VolumeColumnOtherTick(XmChannel* channel, std::uint8_t volumeColumn) {
    const std::int32_t x = volumeColumn & 0x0F;
    switch (volumeColumn >> 4) {
        case VolumeSlideDown:
            return VolumeDown(channel, x);
        case VolumeSlideUp:
            return VolumeUp(channel, x);
        case VibratoDepth:
            channel->vibDepth = static_cast<std::uint8_t>(x);
            // Keeps the vibrato running on the other ticks with the channel's last vibrato speed.
            ComputeVibrato(channel);
            AdvanceVibrato(channel);
            return;
        case PanningSlideLeft:
            return PanningBy(channel, -x);
        case PanningSlideRight:
            return PanningBy(channel, x);
        case TonePorta:
            return StepTonePorta(channel);
        default:
            return;
    }
}
