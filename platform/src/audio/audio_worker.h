// One worker thread for every call into SDL's audio: starting the subsystem
// (which may contact a sound server), opening, starting and closing devices.
// A hung sound server or a device file nobody reads then holds only this
// thread: a caller waits for its call at most kAudioCallDeadline and goes on
// as if the call had failed.
#pragma once

#include <chrono>
#include <functional>

constexpr std::chrono::milliseconds kAudioCallDeadline{3000};

// Runs `call` on the worker; true when it ended within the deadline. A call
// given up on before it began is skipped; one given up on while it ran is
// followed on the worker by `undo` (a device opened too late is closed
// again). While a call given up on still holds the worker, later callers do
// not wait at all.
bool CallAudio(std::function<void()> call, std::function<void()> undo);
// The same for a call that must happen even when nobody waits for it any
// more (closing, releasing): it always runs, in order, once the worker is free.
bool CallAudioToEnd(std::function<void()> call);
