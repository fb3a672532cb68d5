// The request to stop that SIGINT, SIGTERM and SIGHUP make once a tool
// catches them: noted here, and read by the tool's loops and by outputs that
// wait for a reader, so that a tool stops in order however it is stuck.
#pragma once

// From here on those signals only note the request. Without SA_RESTART, so
// that a blocked system call gives way too. The saver's window layer, started
// later for a capture, leaves these handlers in place.
void CatchInterrupts();
bool Interrupted();
