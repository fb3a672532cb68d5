// What the player plays into: the PCM ring a device loops over (or the
// offline renderer reads), the mix accumulator, the block bookkeeping shared
// by the start of playback and whoever refills the ring, and the steps an
// open device adds to starting and stopping. The device, the audio thread and
// the intro's clock live in audio/.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdint>

struct XmPlayer;

constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;

struct AudioOut {
    std::int32_t rate;              // frames per second the output was set up for
    std::int32_t blockLength;       // frames: 20 ms rounded up to a multiple of 4
    std::int32_t blockCount;
    std::int32_t ringFrames;
    std::int32_t rampLength;        // frames over which every gain change is spread
    float rampReciprocal;           // 1 / rampLength
    std::int16_t* pcmRing;          // ringFrames interleaved stereo frames
    float* mixAccumulator;          // 16-byte aligned stereo float frames
    void* accumulatorAllocation;    // what to free for mixAccumulator
    std::int32_t fillIndex;         // next block MixBlock fills
    XmPlayer* currentPlayer;
    HWAVEOUT device;                // null while no device is open
    HANDLE thread;                  // the audio thread; null when none was started
    WAVEHDR ringHeader;             // lpData set from the first hand-over until CloseAudioDevice
    // Each flag has one writer. Stores are release and loads acquire, so the
    // main thread, once it reads the value the audio thread stored (mixingBlock
    // cleared, threadFinished set), also sees everything the thread wrote before
    // (the player, voices, accumulator and ring it mixed) and may free them.
    std::atomic<bool> stopRequested;   // main thread writes, audio thread reads
    std::atomic<bool> mixingBlock;     // audio thread writes, main thread waits on it
    std::atomic<bool> threadFinished{true};  // cleared by the starter, set by the thread as it ends
};

extern AudioOut audioOut;

// Block sizes and ramp length for an output rate; clears the voice pool,
// numbers the voices and gives each a step of one frame.
void ConfigureOutput(int rate);
// Every voice silent, numbered, with a step of one frame.
void ClearVoicePool();
// The PCM ring and the mix accumulator for the configured sizes.
bool AllocateRing();
// Frees the ring and the accumulator.
void FreeRing();
// Frees only the accumulator: the device may still be reading the ring.
void FreeAccumulator();

// Resets the song, fills the whole ring and makes the player current; with a
// device open it also hands the ring to the device and starts the audio
// thread (false when either is refused). Stops whatever was playing first.
bool StartPlayback(XmPlayer* player);
// Ends the audio thread and frees the accumulator. The ring stays: the
// device may still be looping over it until CloseAudioDevice. A player that
// is not the one playing is left alone.
bool StopPlayback(XmPlayer* player);

// What playback asks of an open device. OpenAudioDevice installs these and
// CloseAudioDevice removes them, so the player's core (the offline renderer,
// the tests, the fuzz target) plays into the ring without linking any device
// or thread code.
struct PlaybackDeviceSteps {
    void (*letGoOfRing)();   // the device stops reading the ring and its header
    bool (*startDevice)();   // hands over the filled ring, starts the audio thread
    void (*endThread)();     // returns once the audio thread has ended; forgets it
    void (*unprepareRing)();  // best effort: fails while the device still loops the ring
};
extern PlaybackDeviceSteps playbackDeviceSteps;
