/*
 * Tests a waveOut implementation built on SDL audio, with the driver chosen per test through
 * SDL_AUDIODRIVER. The dummy driver serves the timing and API checks. The disk driver writes an
 * output file that DiskBytes reads back to check the exact bytes played. The pure position
 * functions are tested first with fixed clock readings. The device tests then cover the open
 * rules, handle checks, endless and finite loops of a counting ring, the prepared and queued
 * header states, the rate and smoothness of the reported position, concurrent rewriting and
 * position reads, and an open that gives up when the sound system never answers.
 */
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/src/audio/wave_out_position.h"

namespace {

constexpr DWORD kRate = 44100;
constexpr DWORD kFrameBytes = 4;
constexpr DWORD kRingFrames = 5000;  // not a multiple of SDL's buffer, so reads wrap mid-buffer
// Passed as dwLoops for a header that loops until reset.
constexpr DWORD kLoopForever = 0xFFFFFFFF;
constexpr std::size_t kSdlBufferBytes = 1024 * kFrameBytes;  // the buffer wave-out asks SDL for at 44100 Hz
// Generous: only reached when the device stops delivering.
constexpr auto kPatience = std::chrono::seconds(30);

WAVEFORMATEX StereoPcm16() {
    // Fields in WAVEFORMATEX order: PCM tag, 2 channels, 44100 frames per second, 44100 × 4 =
    // 176400 bytes per second, 4-byte blocks, 16 bits and no extra bytes.
    return {WAVE_FORMAT_PCM, 2, kRate, kRate * kFrameBytes, kFrameBytes, 16, 0};
}

// Frame i holds i on the left and its complement on the right: every frame
// of the ring differs, so a skipped or repeated frame shows.
std::vector<std::int16_t> CountingRing(DWORD frames) {
    std::vector<std::int16_t> ring(frames * 2);
    for (DWORD i = 0; i < frames; ++i) {
        ring[2 * i] = static_cast<std::int16_t>(i);
        // Frame 0 is 0 on the left and ~0 = -1 on the right, so the first frame has the non-zero
        // byte that DiskBytes relies on. At 5000 frames every left value fits in int16.
        ring[2 * i + 1] = static_cast<std::int16_t>(~i);
    }
    return ring;
}

// Wraps the whole vector as one header. The vector must stay alive and unmoved while the device
// uses it.
WAVEHDR HeaderFor(std::vector<std::int16_t>& samples, DWORD flags, DWORD loops) {
    WAVEHDR header{};
    header.lpData = reinterpret_cast<LPSTR>(samples.data());
    header.dwBufferLength = static_cast<DWORD>(samples.size() * sizeof(std::int16_t));
    header.dwFlags = flags;
    header.dwLoops = loops;
    return header;
}

// Fails the test if the device answers in a unit other than the one asked. u.cb and u.sample share
// the union's storage, so one field serves both TIME_BYTES and TIME_SAMPLES.
DWORD PositionIn(HWAVEOUT device, UINT type) {
    MMTIME time{};
    time.wType = type;
    EXPECT_EQ(waveOutGetPosition(device, &time, sizeof(time)), MMSYSERR_NOERROR);
    EXPECT_EQ(time.wType, type);
    return time.u.cb;
}

template <typename Condition>
bool WaitFor(Condition condition) {
    // Polls about every millisecond until the condition holds. It gives up after kPatience, so a
    // device that has stalled fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        Sleep(1);
    }
    return true;
}

class WaveOut : public testing::Test {
protected:
    void UseDriver(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }

    void UseDiskDriver() {
        UseDriver("disk");
        // The process id in the file name keeps concurrently running test processes from sharing
        // one disk output.
        diskFile_ = std::filesystem::temp_directory_path() /
                    ("wave_out_test_" + std::to_string(::getpid()) + ".raw");
        setenv("SDL_DISKAUDIOFILE", diskFile_.c_str(), 1);
        // Milliseconds per SDL buffer: faster than real time, still paced.
        setenv("SDL_DISKAUDIODELAY", "2", 1);
    }

    // What the disk device wrote, less the silence SDL's thread writes when it
    // runs before the device is unpaused (whole buffers of it, at most two).
    // Every sound written by the tests has a non-zero byte in its first frame.
    std::vector<BYTE> DiskBytes() const {
        std::ifstream in(diskFile_, std::ios::binary);
        std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const auto sound = std::find_if(bytes.begin(), bytes.end(), [](BYTE b) { return b != 0; });
        // The leading zeros are cut only in whole SDL buffers, because the sound itself may begin
        // with zero bytes. For example, the counting ring's frame 0 starts with two zero bytes, so
        // after one buffer of silence the first non-zero byte is at 4098. Rounding down gives
        // 4096, which keeps those two bytes.
        const std::size_t silence = static_cast<std::size_t>(sound - bytes.begin()) / kSdlBufferBytes * kSdlBufferBytes;
        EXPECT_LE(silence, 2 * kSdlBufferBytes);
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(silence));
        return bytes;
    }

    HWAVEOUT Open() {
        const WAVEFORMATEX format = StereoPcm16();
        HWAVEOUT device = nullptr;
        EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        return device;
    }

    // Only tests that used the disk driver have a file to remove.
    void TearDown() override {
        if (!diskFile_.empty()) {
            std::filesystem::remove(diskFile_);
        }
    }

    std::filesystem::path diskFile_;
};

struct PositionStep {
    const char* what;
    std::int64_t nanoseconds;
    std::uint64_t bytesTaken;  // a buffer taken by SDL at this time, 0 for a reading
    std::uint64_t expected;    // position read at this time
};

// Each step may record a buffer taken at its time, then reads the position at that time at 1000
// bytes per second with 1-byte frames. 15 ms after the first 40-byte buffer the reading is 15, and
// at 70 ms it holds at 40, the amount taken. At 82 ms a third buffer jumps the reading to 80, the
// total of the two earlier buffers. A clock from 81 ms after that still reads 80, so the position
// never goes back. By 200 ms it holds at 120, everything taken.
TEST(WaveOutPosition, InterpolatesBetweenBuffersAndHoldsAtTheirEnd) {
    constexpr std::uint32_t kByteRate = 1000;  // one byte per millisecond
    constexpr std::int64_t kMs = 1'000'000;
    const PositionStep steps[] = {
        {"nothing taken yet", 0, 0, 0},
        {"first buffer taken", 10 * kMs, 40, 0},
        {"interpolated", 25 * kMs, 0, 15},
        {"held at what was taken", 70 * kMs, 0, 40},
        {"next buffer starts where the first ended", 71 * kMs, 40, 40},
        {"between buffers again", 81 * kMs, 0, 50},
        {"early buffer moves the base ahead", 82 * kMs, 40, 80},
        {"clock read from before the last buffer", 81 * kMs, 0, 80},
        {"buffer of silence only", 200 * kMs, 0, 120},
        {"silence does not advance", 200 * kMs, 0, 120},
    };
    WaveOutPosition position{};
    for (const PositionStep& step : steps) {
        if (step.bytesTaken != 0) {
            WaveOutBufferTaken(&position, step.bytesTaken, step.nanoseconds);
        }
        EXPECT_EQ(WaveOutPlayedBytes(&position, step.nanoseconds, kByteRate, 1), step.expected) << step.what;
    }
}

TEST(WaveOutPosition, CountsWholeFrames) {
    WaveOutPosition position{};
    WaveOutBufferTaken(&position, 4096, 0);
    // The result is cut to whole 4-byte frames: 176.4 bytes hold 44 frames, or 176 bytes.
    EXPECT_EQ(WaveOutPlayedBytes(&position, 1'000'000, 176400, 4), 176u);  // 176.4 bytes in 1 ms
}

struct BadOpenCase {
    const char* what;
    UINT deviceId;
    WAVEFORMATEX format;
    DWORD flags;
    MMRESULT expected;
};

TEST_F(WaveOut, OpenRefusesWhatItCannotPlay) {
    UseDriver("dummy");
    const WAVEFORMATEX good = StereoPcm16();
    // Copies the good format and applies one change, so each case differs from a valid format in
    // exactly one field.
    auto with = [&](auto change) {
        WAVEFORMATEX format = good;
        change(format);
        return format;
    };
    // Block align 2 and byte rate 44100 contradict 2 channels of 16 bits at 44100 Hz, which need 4
    // and 176400, so both must be refused as bad formats.
    const BadOpenCase cases[] = {
        {"not PCM", WAVE_MAPPER, with([](WAVEFORMATEX& f) { f.wFormatTag = 3; }), 0, WAVERR_BADFORMAT},
        {"six channels", WAVE_MAPPER, with([](WAVEFORMATEX& f) { f.nChannels = 6; }), 0, WAVERR_BADFORMAT},
        {"24 bits", WAVE_MAPPER, with([](WAVEFORMATEX& f) { f.wBitsPerSample = 24; }), 0, WAVERR_BADFORMAT},
        {"block align", WAVE_MAPPER, with([](WAVEFORMATEX& f) { f.nBlockAlign = 2; }), 0, WAVERR_BADFORMAT},
        {"byte rate", WAVE_MAPPER, with([](WAVEFORMATEX& f) { f.nAvgBytesPerSec = kRate; }), 0, WAVERR_BADFORMAT},
        {"rate 0", WAVE_MAPPER, with([](WAVEFORMATEX& f) { f.nSamplesPerSec = f.nAvgBytesPerSec = 0; }), 0,
         WAVERR_BADFORMAT},
        {"callback function", WAVE_MAPPER, good, CALLBACK_FUNCTION, MMSYSERR_NOTSUPPORTED},
        {"unknown flag", WAVE_MAPPER, good, 0x100, MMSYSERR_INVALFLAG},
        {"second device", 1, good, 0, MMSYSERR_BADDEVICEID},
    };
    for (const BadOpenCase& c : cases) {
        HWAVEOUT device = nullptr;
        EXPECT_EQ(waveOutOpen(&device, c.deviceId, &c.format, 0, 0, c.flags), c.expected) << c.what;
        // A refused open must leave the handle null.
        EXPECT_EQ(device, nullptr) << c.what;
    }
    // A null handle pointer is refused, except when WAVE_FORMAT_QUERY asks only whether the format
    // could be opened.
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &good, 0, 0, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &good, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
}

TEST_F(WaveOut, OpenFailsWithoutADriver) {
    // An unknown driver name must give MMSYSERR_NODRIVER. Switching back to dummy then shows the
    // failed open left nothing that blocks the next one.
    UseDriver("no-such-driver");
    const WAVEFORMATEX format = StereoPcm16();
    HWAVEOUT device = nullptr;
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
    EXPECT_EQ(device, nullptr);
    UseDriver("dummy");
    device = Open();
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST_F(WaveOut, DummyDeviceOpensAndStaysAtZeroUntilWritten) {
    UseDriver("dummy");
    HWAVEOUT device = Open();
    ASSERT_NE(device, nullptr);
    // Even after 50 ms with no header written, the position stays 0, so time alone does not
    // advance it.
    Sleep(50);
    EXPECT_EQ(PositionIn(device, TIME_BYTES), 0u);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST_F(WaveOut, SeveralDevicesOpenUpToALimit) {
    UseDriver("dummy");
    const WAVEFORMATEX format = StereoPcm16();
    std::vector<HWAVEOUT> devices;
    // Opens until refused, and the refusal must be MMSYSERR_ALLOCATED. The bound of 100 ends the
    // loop if no limit is ever reached.
    for (;;) {
        HWAVEOUT device = nullptr;
        const MMRESULT result = waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
        if (result != MMSYSERR_NOERROR) {
            EXPECT_EQ(result, MMSYSERR_ALLOCATED);
            break;
        }
        devices.push_back(device);
        ASSERT_LT(devices.size(), 100u);
    }
    EXPECT_GE(devices.size(), 2u);
    for (HWAVEOUT device : devices) {
        EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    }
    // After every device is closed a new open must succeed, so closing frees the slots.
    HWAVEOUT again = Open();
    EXPECT_EQ(waveOutClose(again), MMSYSERR_NOERROR);
}

TEST_F(WaveOut, CallsOnAClosedOrUnknownDeviceFail) {
    UseDriver("dummy");
    HWAVEOUT device = Open();
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    WAVEHDR header{};
    MMTIME time{};
    // Both a closed handle and null must be refused by every call, including a second close.
    for (HWAVEOUT stale : {device, static_cast<HWAVEOUT>(nullptr)}) {
        EXPECT_EQ(waveOutPrepareHeader(stale, &header, sizeof(header)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutWrite(stale, &header, sizeof(header)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutGetPosition(stale, &time, sizeof(time)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutUnprepareHeader(stale, &header, sizeof(header)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutReset(stale), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutClose(stale), MMSYSERR_INVALHANDLE);
    }
}

TEST_F(WaveOut, LoopingRingPlaysExactlyFromItsFirstFrame) {
    UseDiskDriver();
    std::vector<std::int16_t> ring = CountingRing(kRingFrames);
    const DWORD ringBytes = kRingFrames * kFrameBytes;
    HWAVEOUT device = Open();
    ASSERT_NE(device, nullptr);
    // With both BEGINLOOP and ENDLOOP the one header loops on itself, and with kLoopForever it
    // plays until reset.
    WAVEHDR header = HeaderFor(ring, WHDR_BEGINLOOP | WHDR_ENDLOOP, kLoopForever);
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    // More than three passes of the 20000-byte ring are awaited, so the comparison covers several
    // wraps. Because 20000 is not a multiple of SDL's 4096-byte buffer, those wraps fall inside a
    // buffer.
    ASSERT_TRUE(WaitFor([&] { return PositionIn(device, TIME_BYTES) > 3 * ringBytes; }));
    ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutUnprepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);

    const std::vector<BYTE> played = DiskBytes();
    ASSERT_GT(played.size(), 3u * ringBytes);
    const auto* ringBytesData = reinterpret_cast<const BYTE*>(ring.data());
    std::size_t firstDifference = played.size();
    // Byte i of the output must equal byte i % 20000 of the ring, so any skipped, repeated or
    // shifted frame shows up as the first difference.
    for (std::size_t i = 0; i < played.size(); ++i) {
        if (played[i] != ringBytesData[i % ringBytes]) {
            firstDifference = i;
            break;
        }
    }
    EXPECT_EQ(firstDifference, played.size()) << "of " << played.size() << " bytes";
}

TEST_F(WaveOut, FiniteLoopPlaysItsCountThenSilence) {
    UseDiskDriver();
    std::vector<std::int16_t> sound = CountingRing(kRingFrames);
    HWAVEOUT device = Open();
    // dwLoops 2 plays the 20000-byte sound twice, 40000 bytes in all.
    WAVEHDR header = HeaderFor(sound, WHDR_BEGINLOOP | WHDR_ENDLOOP, 2);
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    // Unprepare fails while the header is still queued, so polling it waits for playback to end.
    ASSERT_TRUE(WaitFor([&] { return waveOutUnprepareHeader(device, &header, sizeof(header)) == MMSYSERR_NOERROR; }));
    // Once playback ends, only WHDR_DONE may remain set.
    EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED), static_cast<DWORD>(WHDR_DONE));
    const DWORD soundBytes = 2 * kRingFrames * kFrameBytes;
    // The position must reach exactly 40000 bytes and still be 40000 after 30 more ms.
    ASSERT_TRUE(WaitFor([&] { return PositionIn(device, TIME_BYTES) == soundBytes; }));
    Sleep(30);
    EXPECT_EQ(PositionIn(device, TIME_BYTES), soundBytes);  // silence is not counted
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);

    const std::vector<BYTE> played = DiskBytes();
    ASSERT_GE(played.size(), soundBytes);
    const auto* data = reinterpret_cast<const BYTE*>(sound.data());
    for (std::size_t i = 0; i < played.size(); ++i) {
        // The first 40000 bytes repeat the sound, and everything after them must be zero.
        const BYTE expected = i < soundBytes ? data[i % (soundBytes / 2)] : 0;
        ASSERT_EQ(played[i], expected) << "byte " << i;
    }
}

TEST_F(WaveOut, QueuedHeaderCannotBeUnpreparedOrClosedUntilReset) {
    UseDriver("dummy");
    std::vector<std::int16_t> ring = CountingRing(kRingFrames);
    HWAVEOUT device = Open();
    WAVEHDR header = HeaderFor(ring, WHDR_BEGINLOOP | WHDR_ENDLOOP, kLoopForever);
    // Writing a header that was never prepared is refused with WAVERR_UNPREPARED.
    EXPECT_EQ(waveOutWrite(device, &header, sizeof(header)), WAVERR_UNPREPARED);
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags & WHDR_PREPARED, static_cast<DWORD>(WHDR_PREPARED));
    ASSERT_EQ(waveOutWrite(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags & (WHDR_INQUEUE | WHDR_DONE), static_cast<DWORD>(WHDR_INQUEUE));

    // While the header is queued, a second write, an unprepare and a close must all answer
    // WAVERR_STILLPLAYING.
    EXPECT_EQ(waveOutWrite(device, &header, sizeof(header)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof(header)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);
    // Waits until playback has started, so the reset below stops a device that is really playing.
    ASSERT_TRUE(WaitFor([&] { return PositionIn(device, TIME_BYTES) > 0; }));

    // Reset must mark the header done and take it out of the queue, and the position goes back to
    // 0 and stays there.
    ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags & (WHDR_INQUEUE | WHDR_DONE), static_cast<DWORD>(WHDR_DONE));
    EXPECT_EQ(PositionIn(device, TIME_BYTES), 0u);
    Sleep(30);
    EXPECT_EQ(PositionIn(device, TIME_BYTES), 0u);
    EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags & WHDR_PREPARED, 0u);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST_F(WaveOut, PlaysAgainAfterReset) {
    UseDiskDriver();
    std::vector<std::int16_t> ring = CountingRing(kRingFrames);
    HWAVEOUT device = Open();
    WAVEHDR header = HeaderFor(ring, WHDR_BEGINLOOP | WHDR_ENDLOOP, kLoopForever);
    // Each run takes the same header through prepare, write, reset and unprepare. The disk output
    // must then begin with the ring's first 8 bytes, its first two frames.
    for (int run = 0; run < 3; ++run) {
        ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, &header, sizeof(header)), MMSYSERR_NOERROR);
        ASSERT_TRUE(WaitFor([&] { return PositionIn(device, TIME_BYTES) > 0; })) << "run " << run;
        ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutUnprepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    const std::vector<BYTE> played = DiskBytes();
    ASSERT_GE(played.size(), 8u);
    EXPECT_EQ(std::vector<BYTE>(played.begin(), played.begin() + 8),
              std::vector<BYTE>(reinterpret_cast<BYTE*>(ring.data()), reinterpret_cast<BYTE*>(ring.data()) + 8));
}

TEST_F(WaveOut, PositionRunsOnSmoothlyAtTheRealRate) {
    UseDriver("dummy");
    std::vector<std::int16_t> ring = CountingRing(kRingFrames);
    HWAVEOUT device = Open();
    WAVEHDR header = HeaderFor(ring, WHDR_BEGINLOOP | WHDR_ENDLOOP, kLoopForever);
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitFor([&] { return PositionIn(device, TIME_BYTES) > 0; }));

    const auto start = std::chrono::steady_clock::now();
    // In TIME_SAMPLES the position counts frames.
    const DWORD startSamples = PositionIn(device, TIME_SAMPLES);
    DWORD previous = startSamples;
    int readings = 0;
    int changes = 0;
    // Reads the position about every millisecond for 600 ms. It must never go back, and changes
    // counts how often it moved.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(600)) {
        const DWORD samples = PositionIn(device, TIME_SAMPLES);
        EXPECT_GE(samples, previous);
        changes += samples != previous;
        previous = samples;
        ++readings;
        Sleep(1);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Frames played, turned into seconds, so they can be compared with the elapsed wall time.
    const double played = static_cast<double>(previous - startSamples) / kRate;
    // Loose: a loaded machine may hold the device back, never push it ahead.
    EXPECT_GT(played, 0.3 * seconds);
    EXPECT_LT(played, 1.25 * seconds + 0.1);
    // Far more steps than SDL took buffers: the position moves between them.
    const double buffersTaken = played * kRate / (kSdlBufferBytes / kFrameBytes);
    EXPECT_GT(changes, 2 * buffersTaken) << "of " << readings << " readings";

    const DWORD bytes = PositionIn(device, TIME_BYTES);
    const DWORD samples = PositionIn(device, TIME_SAMPLES);
    // Bytes are read first, so the frame count read after them must be at least bytes / 4.
    EXPECT_GE(samples, bytes / kFrameBytes);
    MMTIME odd{};
    // An unsupported unit is answered in bytes, with wType changed to TIME_BYTES. A size one byte
    // short, or a null MMTIME, is refused.
    odd.wType = TIME_SMPTE;
    EXPECT_EQ(waveOutGetPosition(device, &odd, sizeof(odd)), MMSYSERR_NOERROR);
    EXPECT_EQ(odd.wType, static_cast<UINT>(TIME_BYTES));
    EXPECT_EQ(waveOutGetPosition(device, &odd, sizeof(odd) - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutGetPosition(device, nullptr, sizeof(odd)), MMSYSERR_INVALPARAM);

    ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

// The audio thread's pattern: rewrite every block the position has left while
// SDL reads the ring. Checked for races by the thread-sanitizer build.
TEST_F(WaveOut, RewritingBlocksBehindThePositionIsSafe) {
    UseDriver("dummy");
    // Ten blocks of 500 frames. The refiller follows the block being played.
    constexpr DWORD kBlockFrames = 500;
    constexpr DWORD kBlocks = kRingFrames / kBlockFrames;
    std::vector<std::int16_t> ring = CountingRing(kRingFrames);
    HWAVEOUT device = Open();
    WAVEHDR header = HeaderFor(ring, WHDR_BEGINLOOP | WHDR_ENDLOOP, kLoopForever);
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &header, sizeof(header)), MMSYSERR_NOERROR);

    std::atomic<bool> stop{false};
    std::atomic<int> refills{0};
    std::thread refiller([&] {
        DWORD fill = 0;
        while (!stop.load(std::memory_order_acquire)) {
            MMTIME time{};
            time.wType = TIME_BYTES;
            waveOutGetPosition(device, &time, sizeof(time));
            // Turns the byte position into a frame, wraps it into the ring, then finds its block.
            // For example, 52000 bytes is frame 13000, ring frame 3000, block 6.
            const DWORD playBlock = (time.u.cb / kFrameBytes % kRingFrames) / kBlockFrames;
            // Fills each block from fill up to, but not including, the one playing, each with its
            // own index, so writes stay behind the position.
            while (fill != playBlock) {
                std::fill_n(ring.begin() + fill * kBlockFrames * 2, kBlockFrames * 2, static_cast<std::int16_t>(fill));
                fill = (fill + 1) % kBlocks;
                refills.fetch_add(1, std::memory_order_relaxed);
            }
            Sleep(1);
        }
    });
    // More than 20 refills means the refiller went round the ten-block ring at least twice.
    const bool refilled = WaitFor([&] { return refills.load(std::memory_order_relaxed) > 2 * int{kBlocks}; });
    // The release store pairs with the refiller's acquire load, so the thread sees stop and ends
    // before join.
    stop.store(true, std::memory_order_release);
    refiller.join();
    EXPECT_TRUE(refilled);
    ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

// Start and stop over and over while another thread keeps reading the
// position, as the intro's clock does. Checked for races by the
// thread-sanitizer build.
TEST_F(WaveOut, StartsAndStopsWhileThePositionIsRead) {
    UseDriver("dummy");
    std::vector<std::int16_t> ring = CountingRing(kRingFrames);
    HWAVEOUT device = Open();
    std::atomic<bool> stop{false};
    // Reads the position without pause from another thread for the whole start and stop loop.
    std::thread reader([&] {
        while (!stop.load(std::memory_order_acquire)) {
            MMTIME time{};
            time.wType = TIME_SAMPLES;
            EXPECT_EQ(waveOutGetPosition(device, &time, sizeof(time)), MMSYSERR_NOERROR);
        }
    });
    WAVEHDR header = HeaderFor(ring, WHDR_BEGINLOOP | WHDR_ENDLOOP, kLoopForever);
    for (int run = 0; run < 20; ++run) {
        EXPECT_EQ(waveOutPrepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutWrite(device, &header, sizeof(header)), MMSYSERR_NOERROR);
        // Sleeps 0, 1 or 2 ms so the reset lands at different points of playback.
        Sleep(static_cast<DWORD>(run % 3));
        EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof(header)), MMSYSERR_NOERROR);
    }
    stop.store(true, std::memory_order_release);
    reader.join();
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

// A sound system that never answers (here a disk device on a FIFO nobody
// reads) costs an open its deadline and no more.
TEST_F(WaveOut, DeviceThatDoesNotAnswerIsGivenUpOn) {
    UseDiskDriver();
    // Opening a FIFO for writing waits until a reader opens it, so the disk device cannot finish
    // opening and waveOutOpen must give up with MMSYSERR_NODRIVER.
    ASSERT_EQ(mkfifo(diskFile_.c_str(), 0600), 0);
    const WAVEFORMATEX format = StereoPcm16();
    HWAVEOUT device = nullptr;
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
    EXPECT_EQ(device, nullptr);
    // While the open given up on still holds the sound system, so does the next.
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);

    // A reader lets the stuck open finish; opens work again afterwards.
    const int reader = open(diskFile_.c_str(), O_RDWR | O_NONBLOCK);
    // A FIFO opened with O_RDWR opens without waiting and counts as a reader, which lets the stuck
    // writer's open finish. O_NONBLOCK keeps reads from waiting.
    ASSERT_GE(reader, 0);
    std::atomic<bool> stop{false};
    // Drains what the disk device writes, so the FIFO does not fill and stall it again.
    std::thread drain([&] {
        char buffer[4096];
        while (!stop.load(std::memory_order_acquire)) {
            pollfd readable{reader, POLLIN, 0};
            if (poll(&readable, 1, 10) > 0 && read(reader, buffer, sizeof buffer) < 0) {
                break;
            }
        }
    });
    // Retries until the earlier stuck open has finished and released the sound system, closing
    // each device that opens.
    EXPECT_TRUE(WaitFor([&] {
        if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            return false;
        }
        EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
        return true;
    }));
    // The drain thread is stopped and joined before its descriptor is closed.
    stop.store(true, std::memory_order_release);
    drain.join();
    close(reader);
}

}  // namespace
