// How sparse-render ends: its exit codes, its one-line failures, and the
// interrupt that asks a render or a capture to stop in order.
#pragma once

#include <string>

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// SIGINT and SIGTERM from here on only note the request; see Interrupted.
void CatchInterrupts();
bool Interrupted();

// Prints "sparse-render: <message>" on standard error and returns status.
int Fail(const std::string& message, int status = kExitFailure);
