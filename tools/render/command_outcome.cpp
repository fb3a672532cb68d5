#include "tools/render/command_outcome.h"

#include <csignal>
#include <cstdio>

namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

}  // namespace

// Without SA_RESTART, so that a write or an open blocked on a FIFO nobody
// reads gives way too.
void CatchInterrupts() {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

bool Interrupted() { return interrupted != 0; }

int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "sparse-render: %s\n", message.c_str());
    return status;
}
