// The audio output: the default wave-out device looping over the player's
// ring, and the audio thread that refills each ring block once the device
// has played it. Uses the player (music/) and the platform's wave-out.
#pragma once

#include <windows.h>

#include <cstdint>

#include "music/mixer/output_ring.h"

// Opens the default wave-out device at `rate` frames per second and sets up
// the output sizes and the voice pool. False, with nothing open, when the
// stream operations are not registered or no device can be opened.
bool OpenAudioDevice(int rate);
// Stops any playback, resets and closes the device, then frees the ring.
void CloseAudioDevice();
DWORD WINAPI AudioThreadProc(LPVOID);

// The device's play position in bytes as a 64-bit count: wave-out counts
// wrap at 2^32 bytes (about 6.8 hours here), and a ring whose length does not
// divide 2^32 would otherwise be followed into the wrong block.
struct PlayedBytes {
    DWORD lastReading;
    std::uint64_t total;
};
// Adds the distance from the previous reading, taken modulo 2^32.
std::uint64_t AdvancePlayedBytes(PlayedBytes* played, DWORD reading);
// The ring block the device is playing after `bytes` played from the ring's start.
int PlayBlockAt(std::uint64_t bytes);
