/*
 * Draws one in-place progress line on standard error while a stage runs, and erases it at the end
 * or before a warning. progressLine formats the text, and Progress counts pages and bytes through
 * step. Progress redraws through draw at most every 200 ms, and only when standard error is a
 * terminal. A file-wide flag records whether a line is on screen, so clearProgressLine, called by
 * the destructor or before a warning, writes the erase sequence only when there is something to
 * erase.
 */
#include "progress.h"

#include <cstdio>
#include <unistd.h>

namespace {

bool g_lineOnScreen = false;

// Rounds to whole seconds, then writes h:mm:ss from an hour up and m:ss below it; e.g. 3725.4 s
// becomes 3725, shown as 1:02:05, and 65 s shows as 1:05.
std::string clock(double seconds) {
    const long s = long(seconds + 0.5);
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

} // namespace

std::string progressLine(const std::string& stage, size_t done, size_t total, uint64_t bytesDone,
                         uint64_t bytesTotal, double seconds) {
    char buf[160];
    // With no elapsed time there is no rate yet, and a zero rate later selects "--:--".
    const double rate = seconds > 0 ? double(bytesDone) / seconds : 0;
    std::snprintf(buf, sizeof buf, "bookmake: %s %zu/%zu pages, %.1f MB/s, ", stage.c_str(), done,
                  total, rate / 1e6);
    std::string line = buf;
    // A finished page count or byte total shows 0:00; this test also keeps bytesTotal - bytesDone
    // from wrapping below zero. Otherwise the time left is the bytes left over the rate so far,
    // e.g. 40 MB left at 2 MB/s gives 20 s, shown as 0:20.
    if (done >= total || bytesDone >= bytesTotal)
        line += "0:00";
    else if (rate > 0)
        line += clock(double(bytesTotal - bytesDone) / rate);
    else
        line += "--:--";
    return line + " left";
}

// m_drawn starts at construction time, so a step within 200 ms of the first draw does not redraw.
Progress::Progress(std::string stage, size_t totalPages, uint64_t totalBytes)
    : m_shown(isatty(STDERR_FILENO) == 1), m_stage(std::move(stage)), m_total(totalPages),
      m_bytesTotal(totalBytes), m_start(std::chrono::steady_clock::now()), m_drawn(m_start) {
    if (m_shown) draw();
}

Progress::~Progress() {
    if (m_shown) clearProgressLine();
}

void Progress::step(uint64_t bytes) {
    ++m_done;
    m_bytesDone += bytes;
    if (!m_shown) return;
    // A few redraws a second are enough to read and cost nothing, also between a flood of
    // warnings.
    const auto now = std::chrono::steady_clock::now();
    if (now - m_drawn < std::chrono::milliseconds(200)) return;
    m_drawn = now;
    draw();
}

void Progress::draw() {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    const std::string line =
        progressLine(m_stage, m_done, m_total, m_bytesDone, m_bytesTotal, seconds);
    // \r returns to column 0 and \033[K clears to the end of the line, so a shorter line leaves no
    // tail of the previous one.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    g_lineOnScreen = true;
}

void clearProgressLine() {
    if (!g_lineOnScreen) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    g_lineOnScreen = false;
}
