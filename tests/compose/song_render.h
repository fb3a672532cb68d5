// Plays a whole module file through the program's own loader, engine and
// mixer, block by block as the audio thread would, without a device.
#pragma once

#include <cstdint>
#include <vector>

struct SongRender {
    std::vector<std::int16_t> pcm;  // interleaved stereo at 44100 Hz
    float peak = 0.0f;               // largest accumulator magnitude before rounding
    long clippedSamples = 0;         // output samples at 32767 or -32768
};

// Renders `frames` stereo frames from the start of the song; false when the
// module does not load.
bool RenderSong(const std::vector<std::uint8_t>& file, long frames, SongRender* render);

// Frames of one pass through the order list at speed 6 and 125 BPM.
long SongFrames(long rows);
