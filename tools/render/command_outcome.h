// How sparse-render ends: its exit codes, its one-line failures, and the
// interrupt that asks a render or a capture to stop in order.
#pragma once

#include <string>

#include "tools/output/interrupts.h"

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// Prints "sparse-render: <message>" on standard error and returns status.
int Fail(const std::string& message, int status = kExitFailure);
