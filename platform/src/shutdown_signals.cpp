// SIGTERM, SIGINT and SIGHUP ask for an orderly close, carried out by the next
// PeekMessageA on the thread that owns the windows.
#include "window_system.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t shutdownRequested = 0;

void RequestShutdown(int /*signal*/) { shutdownRequested = 1; }

}  // namespace

void InstallShutdownSignals() {
    struct sigaction action = {};
    action.sa_handler = RequestShutdown;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

bool TakeShutdownRequest() {
    if (shutdownRequested == 0) {
        return false;
    }
    shutdownRequested = 0;
    return true;
}
