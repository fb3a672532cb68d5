// The sound library's own error printing (ALSA prints "ALSA lib ..." lines on
// standard error while SDL looks for a device), routed to nothing.
#pragma once

// Loads the library SDL loads and gives it a handler that drops every
// message; the library then stays loaded for the process, so SDL's later
// load finds it with the handler in place. Without the library, nothing.
// Safe to call more than once.
void SilenceSoundLibraryErrors();
