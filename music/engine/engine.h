// The player engine: walks the song tick by tick and turns each channel's
// notes, instruments and effects into the targets of its voice.
#pragma once

#include <cstdint>

#include "music/loader/xm_module.h"

constexpr std::int32_t kDefaultBpm = 125;  // taken for tempos below 1

// One tick of the song; the mixer calls it through tickHandler.
void PlayerTick(XmPlayer* player);
// samplesPerTick for a tempo in beats per minute, at least one frame.
void SetTempo(XmPlayer* player, std::int32_t bpm);
// The row tick and the other ticks of a row.
void ProcessRow(XmPlayer* player);
void ProcessTick(XmPlayer* player);
// The state at the start of playback: song position at order 0, row 0, the
// song's speed and tempo, and the song's channels cleared onto voices 0..n-1.
void ResetPlaybackState(XmPlayer* player);
