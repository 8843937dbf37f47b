// The progress of a long stage on the terminal: one line, redrawn in place and erased at the
// end, e.g. "bookmake: indexing 300/950 pages, 12.5 MB/s, 0:31 left". Nothing at all when
// standard error is not a terminal, so logs and pipes get only the warnings and the summary.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// The line for `done` of `total` pages and bytes after `seconds`. The time left comes from the
// byte rate so far; "--:--" until there is one.
std::string progressLine(const std::string& stage, size_t done, size_t total, uint64_t bytesDone,
                         uint64_t bytesTotal, double seconds);

class Progress {
  public:
    Progress(std::string stage, size_t totalPages, uint64_t totalBytes);
    ~Progress(); // erases the line
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void step(uint64_t bytes); // one page more, of that many bytes

  private:
    void draw();
    bool m_shown;
    std::string m_stage;
    size_t m_total, m_done = 0;
    uint64_t m_bytesTotal, m_bytesDone = 0;
    std::chrono::steady_clock::time_point m_start, m_drawn;
};

// Erases a progress line on screen, so that a warning starts on a clean line; the next step
// draws the line again.
void clearProgressLine();
