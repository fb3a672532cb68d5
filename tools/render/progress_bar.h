// A one-line progress bar on a terminal's standard error.
#pragma once

#include <cstdint>
#include <string>

// The bar's text: a filled bar and percentage when the length is known,
// else the seconds rendered and the order position.
std::string ProgressLine(std::int64_t done, std::int64_t wanted, int orderPosition, int songLength);

struct ProgressBar {
    bool enabled;  // standard error is a terminal
    std::int64_t lastShown;
};

ProgressBar MakeProgressBar();
void ShowProgress(ProgressBar* bar, std::int64_t done, std::int64_t wanted, int orderPosition, int songLength);
void ClearProgress(ProgressBar* bar);
