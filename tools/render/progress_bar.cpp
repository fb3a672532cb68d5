/*
 * Draws a one-line progress indicator on standard error, but only when standard error is a
 * terminal. ShowProgress redraws the line with a carriage return and an erase-to-end-of-line
 * sequence at most once per quarter second of rendered audio. ClearProgress wipes the line so
 * later messages start clean.
 */
#include "tools/render/progress_bar.h"

#include <unistd.h>

#include <cstdio>

#include "tools/render/render_arguments.h"

namespace {

constexpr int kBarWidth = 40;
// Redraw once per quarter second of rendered audio at most.
constexpr std::int64_t kRedrawFrames = kRenderRate / 4;

}  // namespace

std::string ProgressLine(std::int64_t done, std::int64_t wanted, int orderPosition, int songLength) {
    char text[160];
    const double seconds = double(done) / kRenderRate;
    if (wanted > 0) {
        // For example, 22050 done of 88200 wanted fills 22050*40/88200 = 10 cells.
        const int filled = int(done * kBarWidth / wanted);
        std::string bar(std::size_t(filled), '#');
        bar.resize(kBarWidth, '.');
        std::snprintf(text, sizeof text, "[%s] %3d%%  %.1f s", bar.c_str(), int(done * 100 / wanted), seconds);
    } else {
        std::snprintf(text, sizeof text, "%.1f s rendered, order %d of %d", seconds, orderPosition + 1, songLength);
    }
    return text;
}

// lastShown starts one interval back, so the first call at done 0 draws.
ProgressBar MakeProgressBar() { return {isatty(STDERR_FILENO) != 0, -kRedrawFrames}; }

void ShowProgress(ProgressBar* bar, std::int64_t done, std::int64_t wanted, int orderPosition, int songLength) {
    // The finished state is drawn even inside the redraw interval, so the bar ends at 100%.
    const bool finished = wanted > 0 && done >= wanted;
    if (!bar->enabled || (done - bar->lastShown < kRedrawFrames && !finished)) return;
    bar->lastShown = done;
    std::fprintf(stderr, "\r%s\033[K", ProgressLine(done, wanted, orderPosition, songLength).c_str());
    std::fflush(stderr);
}

void ClearProgress(ProgressBar* bar) {
    if (!bar->enabled) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}
