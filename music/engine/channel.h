// Per-channel playback state of the engine, one record per song channel.
#pragma once

#include <cstdint>

#include "music/loader/xm_module.h"

struct XmVoice;

// Bits of XmChannel::updateFlags, gathered during a tick and applied to the
// voice by CommitChannel.
enum ChannelUpdate : std::uint8_t {
    UpdateFrequency = 1,
    UpdateVolume = 2,
    UpdatePanning = 4,
    UpdateTrigger = 8,
    UpdateStartOffset = 16,  // copy the channel's startOffset into the voice
    UpdateRewind = 32,
};

struct XmChannel {
    std::uint8_t lastNote;  // latched note - 1, index into keyMap
    std::uint8_t updateFlags;
    XmVoice* voice;
    std::int32_t period;
    std::int32_t volume;
    std::int32_t panning;
    std::int32_t volumeOffset;
    std::int32_t pitchOffset;
    std::uint32_t volEnvTick;
    std::uint32_t volEnvPoint;
    std::int32_t volEnvFixed;  // 16.16
    std::int32_t volEnvValue;
    std::int32_t volEnvStep;   // 16.16 per tick
    std::uint8_t volEnvDone;
    std::uint32_t panEnvTick;
    std::uint32_t panEnvPoint;
    std::int32_t panEnvFixed;
    std::int32_t panEnvValue;
    std::int32_t panEnvStep;
    std::uint8_t panEnvDone;
    std::uint32_t fadeoutVolume;  // 65536 down to 0
    std::uint32_t autoVibratoPhase;
    std::uint32_t autoVibratoTicks;
    std::uint8_t keyOff;
    std::uint8_t instrumentIndex;
    std::uint8_t realNote;
    std::int32_t notePeriod;
    std::uint8_t lastEffect;
    // effect memories and waveform state
    std::uint32_t sampleOffsetMemory;
    std::uint8_t portaDownMemory;
    std::uint8_t portaUpMemory;
    std::uint8_t extraFineDownMemory;
    std::uint8_t extraFineUpMemory;
    std::uint8_t volumeSlideMemory;
    std::uint8_t panningSlideMemory;
    std::uint8_t retrigVolumeMode;
    std::uint8_t retrigInterval;
    std::int32_t portaTarget;
    std::uint8_t portaSpeed;
    std::int8_t vibPosition;
    std::uint8_t vibSpeed;
    std::uint8_t vibDepth;
    std::int8_t tremPosition;
    std::uint8_t tremSpeed;
    std::uint8_t tremDepth;
    std::uint8_t tremorCounter;
    std::uint8_t tremorOn;
    std::uint8_t tremorOff;
    std::int32_t loopRow;
    std::int32_t loopCount;
    std::uint8_t waveControl;
    std::uint8_t fineVolumeMemory;
    std::uint8_t finePortaUpMemory;
    std::uint8_t finePortaDownMemory;
    // Frame at which the voice's next trigger starts (sample offset effect);
    // held here so that only CommitChannel writes the voice.
    std::uint32_t startOffset;
};

extern XmChannel Channels[kMaxChannels];
