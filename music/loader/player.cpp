/*
 * Builds a player by opening the module through the registered stream operations and handing the
 * stream to LoadXm, and tears a player down again. The player is zero-allocated, so DestroyPlayer
 * can also free one the loader left half filled. Teardown waits for the audio thread to leave
 * MixBlock, stops playback, and then frees the allocated samples, the instrument array and the
 * patterns.
 */
#include "music/loader/player.h"

#include <cstdlib>
#include <thread>

#include "music/mixer/output_ring.h"
#include "music/loader/stream.h"
#include "music/loader/xm_loader.h"

namespace {

const char* const kNoStream = "the module cannot be opened";

// The audio thread may be inside MixBlock with this player; it must have
// left before playback stops and memory goes. Playback without a thread
// (the offline renderer, the tests) never waits.
void WaitUntilNoBlockIsMixed() {
    while (audioOut.mixingBlock.load(std::memory_order_acquire)) std::this_thread::yield();
}

void FreeInstruments(XmPlayer* player) {
    if (player->instruments == nullptr) {
        return;
    }
    for (int i = 0; i < player->instrumentCount; ++i) {
        XmInstrument& instrument = player->instruments[i];
        // Bounded by both the instrument's count and its slots; the loader raises sampleCount only
        // after each sample is allocated, so a partial load frees exactly what exists.
        for (std::uint32_t j = 0; j < instrument.sampleCount && j < kSamplesPerInstrument; ++j) {
            XmSample* sample = instrument.samples[j];
            // EmptySample is one shared static record, not heap memory, so it is skipped.
            if (sample != nullptr && sample != &EmptySample) {
                std::free(sample->data);
                std::free(sample);
            }
        }
    }
    std::free(player->instruments);
    player->instruments = nullptr;
}

void FreePatterns(XmPlayer* player) {
    if (player->patterns == nullptr) {
        return;
    }
    for (std::uint32_t p = 0; p < player->patternCount; ++p) {
        std::free(player->patterns[p].cells);
    }
    std::free(player->patterns);
    player->patterns = nullptr;
}

}  // namespace

XmPlayer* CreatePlayer(LPCSTR id, SampleReader sampleReader, const char** reason) {
    // Zeroed so every pointer and count starts empty, which DestroyPlayer relies on after a failed
    // load.
    auto* player = static_cast<XmPlayer*>(std::calloc(1, sizeof(XmPlayer)));
    if (player == nullptr) {
        if (reason != nullptr) {
            *reason = "out of memory";
        }
        return nullptr;
    }
    ModuleStream* stream = OpenModuleStream(id, 0, 0);
    if (stream == nullptr) {
        std::free(player);
        if (reason != nullptr) {
            *reason = kNoStream;
        }
        return nullptr;
    }
    player->sampleReader = sampleReader;
    const bool loaded = LoadXm(player, stream, reason);
    // The loader keeps nothing from the stream, so it is closed whether or not loading worked.
    CloseModuleStream(stream);
    if (!loaded) {
        // Every false return from LoadXm has already set the reason when a pointer was given.
        DestroyPlayer(player);
        return nullptr;
    }
    return player;
}

bool DestroyPlayer(XmPlayer* player) {
    if (player == nullptr) {
        return false;
    }
    // Waiting first means no mix block can still be reading the player when its memory is freed.
    WaitUntilNoBlockIsMixed();
    StopPlayback(player);
    FreeInstruments(player);
    FreePatterns(player);
    std::free(player);
    return true;
}
