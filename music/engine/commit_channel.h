// Where a channel's tick ends: its state written into the voice it drives.
#pragma once

#include <cstdint>

#include "music/engine/channel.h"
#include "music/engine/voice.h"
#include "music/loader/xm_module.h"

constexpr std::int32_t kPanCentre = 128;
constexpr std::int32_t kPanMax = 255;

// Applies the channel's ChannelUpdate bits to its voice.
void CommitChannel(XmChannel* channel, XmSample* sample, const XmPlayer* player);
// Volume, panning, envelopes, fade-out and tremor count back to the sample's
// defaults for a new instrument.
void ResetChannelForInstrument(XmChannel* channel, const XmSample* sample);

// The other voice of a pool voice's pair (i and i + kVoicePairDistance);
// the voice itself if it is not one of the mixed voices.
XmVoice* PairedVoice(XmVoice* voice);
// 0..127 at full volume, envelope, fade-out and global volume.
std::uint32_t ChannelAmplitude(const XmChannel& channel, const XmPlayer& player);
// 0..255 from the channel's panning and its panning envelope.
std::uint32_t ChannelPan(const XmChannel& channel);
