// Wave-out audio declarations (winmm), implemented on Linux by platform/
// over SDL2 audio.
//
// How the device behaves, for code that takes its clock from it:
// - waveOutOpen checks the format (PCM, 1 or 2 channels, 8 or 16 bits,
//   consistent block align and byte rate) and that a sound device can be
//   opened with it; without one it fails with MMSYSERR_NODRIVER or
//   MMSYSERR_ALLOCATED and nothing is left open. Only CALLBACK_NULL is
//   supported. The sound device itself is opened by the first waveOutWrite
//   (and the first after a waveOutReset) and starts with the first byte of
//   that buffer. SDL's thread can slip in one buffer of silence first when it
//   runs before the new device is unpaused; it is not counted as played.
// - Headers are played in the order written. A header flagged both
//   WHDR_BEGINLOOP and WHDR_ENDLOOP is played dwLoops times in a row (at least
//   once), so 0xFFFFFFFF loops for good; loops spanning several headers are
//   refused (MMSYSERR_NOTSUPPORTED). A header written behind one that loops
//   for good is never reached: waveOutReset first.
// - waveOutGetPosition counts the bytes played since the open or the last
//   waveOutReset, across loops; it never goes backwards and never runs ahead
//   of what was handed to the sound system. Between two buffer requests of the
//   sound system it advances at the format's byte rate on a monotonic clock,
//   so readings taken every few milliseconds grow smoothly. TIME_BYTES,
//   TIME_SAMPLES and TIME_MS are answered as asked; any other type is answered
//   in TIME_BYTES, with wType changed to say so. Counts wrap at 2^32 as DWORDs:
//   TIME_BYTES after 6.8 hours of 44100 Hz 16-bit stereo, TIME_SAMPLES after
//   27 hours. A ring whose length does not divide 2^32 bytes is best followed
//   by the difference between readings, taken modulo 2^32.
// - The buffer is read by the sound system's thread while its header is
//   queued (until the loops end or waveOutReset returns), so it must stay
//   allocated that long. Code that rewrites a looping buffer while it plays
//   may touch only bytes the position has passed in the current loop: the
//   sound system reads at most one SDL buffer (about 20 ms) ahead of the
//   position, and reads a byte again one loop later.
// - waveOutReset stops playback at once, marks every queued header WHDR_DONE
//   and sets the position back to 0; waveOutUnprepareHeader fails with
//   WAVERR_STILLPLAYING while its header is queued.
// - Every call may come from any thread, but waveOutOpen and waveOutClose
//   (which start and stop the sound system) belong to the main thread.
#pragma once

#include "win32/base.h"

DECLARE_HANDLE(HWAVEOUT);
using LPHWAVEOUT = HWAVEOUT*;
using MMRESULT = UINT;

#define WAVE_MAPPER (static_cast<UINT>(-1))
#define WAVE_FORMAT_PCM 1

#define CALLBACK_TYPEMASK 0x00070000L
#define CALLBACK_NULL 0x00000000L
#define CALLBACK_WINDOW 0x00010000L
#define CALLBACK_TASK 0x00020000L
#define CALLBACK_FUNCTION 0x00030000L
#define CALLBACK_THREAD CALLBACK_TASK
#define CALLBACK_EVENT 0x00050000L
#define WAVE_FORMAT_QUERY 0x0001

#define MMSYSERR_BASE 0
#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR (MMSYSERR_BASE + 1)
#define MMSYSERR_BADDEVICEID (MMSYSERR_BASE + 2)
#define MMSYSERR_NOTENABLED (MMSYSERR_BASE + 3)
#define MMSYSERR_ALLOCATED (MMSYSERR_BASE + 4)
#define MMSYSERR_INVALHANDLE (MMSYSERR_BASE + 5)
#define MMSYSERR_NODRIVER (MMSYSERR_BASE + 6)
#define MMSYSERR_NOMEM (MMSYSERR_BASE + 7)
#define MMSYSERR_NOTSUPPORTED (MMSYSERR_BASE + 8)
#define MMSYSERR_INVALFLAG (MMSYSERR_BASE + 10)
#define MMSYSERR_INVALPARAM (MMSYSERR_BASE + 11)

#define WAVERR_BASE 32
#define WAVERR_BADFORMAT (WAVERR_BASE + 0)
#define WAVERR_STILLPLAYING (WAVERR_BASE + 1)
#define WAVERR_UNPREPARED (WAVERR_BASE + 2)
#define WAVERR_SYNC (WAVERR_BASE + 3)

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

struct WAVEHDR {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};
using PWAVEHDR = WAVEHDR*;
using LPWAVEHDR = WAVEHDR*;

#define WHDR_DONE 0x00000001
#define WHDR_PREPARED 0x00000002
#define WHDR_BEGINLOOP 0x00000004
#define WHDR_ENDLOOP 0x00000008
#define WHDR_INQUEUE 0x00000010

#define TIME_MS 0x0001
#define TIME_SAMPLES 0x0002
#define TIME_BYTES 0x0004
#define TIME_SMPTE 0x0008
#define TIME_MIDI 0x0010
#define TIME_TICKS 0x0020

struct MMTIME {
    UINT wType;
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
        DWORD ticks;
        struct {
            BYTE hour;
            BYTE min;
            BYTE sec;
            BYTE frame;
            BYTE fps;
            BYTE dummy;
            BYTE pad[2];
        } smpte;
        struct {
            DWORD songptrpos;
        } midi;
    } u;
};
using LPMMTIME = MMTIME*;

MMRESULT WINAPI waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                            DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT WINAPI waveOutClose(HWAVEOUT hwo);
MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
MMRESULT WINAPI waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
MMRESULT WINAPI waveOutReset(HWAVEOUT hwo);
MMRESULT WINAPI waveOutGetPosition(HWAVEOUT hwo, LPMMTIME pmmt, UINT cbmmt);
