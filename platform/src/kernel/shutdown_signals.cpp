// SIGTERM, SIGINT and SIGHUP ask for an orderly close, carried out by the next
// PeekMessageA on the thread that owns the windows. The saver's main sets
// them up before anything else, together with what a lost display does. A
// program that caught them itself before its first window (a tool drawing
// off screen, which reads its own flag between frames) keeps its handlers.
#include "kernel/process_end.h"
#include "window/window_system.h"

#include <X11/Xlib.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

volatile std::sig_atomic_t shutdownRequested = 0;

void RequestShutdown(int /*signal*/) { shutdownRequested = 1; }

// Xlib calls this once the connection to the X server is lost and would end
// the process with code 1 if it returned. Nothing is left to restore on a
// server that is gone, and the program cannot go on to its orderly close:
// every further call on the connection (SDL's, the GL driver's, ours) would
// land here again, and so would exit handlers that release GL objects. So
// the saver ends here, as an orderly close ends, without running them.
int EndWithTheDisplay(Display* /*display*/) {
    std::fflush(nullptr);
    _exit(0);
}

// A handler of the program's own; the default action, ignoring (nohup) and
// our own request are replaced.
bool HandledByTheProgram(int signal) {
    struct sigaction current = {};
    if (sigaction(signal, nullptr, &current) != 0) {
        return false;
    }
    if ((current.sa_flags & SA_SIGINFO) != 0) {
        return true;
    }
    return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN && current.sa_handler != RequestShutdown;
}

}  // namespace

void InstallShutdownSignals() {
    struct sigaction action = {};
    action.sa_handler = RequestShutdown;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (!HandledByTheProgram(signal)) {
            sigaction(signal, &action, nullptr);
        }
        sigaddset(&signals, signal);
    }
    // Started with them blocked, the process takes one sent before now at once.
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

void InstallProcessEndHandling() {
    InstallShutdownSignals();
    // Writing to a closed pipe (standard error, say) fails instead of ending the saver.
    std::signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(EndWithTheDisplay);
}

bool TakeShutdownRequest() {
    if (shutdownRequested == 0) {
        return false;
    }
    shutdownRequested = 0;
    return true;
}
