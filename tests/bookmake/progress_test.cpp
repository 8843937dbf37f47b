// bookmake's progress line: its text, shown on a terminal only and erased before the summary.
#include "builds.h"
#include "progress.h"
#include "support/testenv.h"

#include <cstdio>
#include <gtest/gtest.h>

TEST(Progress, LineText) {
    struct Case {
        size_t done, total;
        uint64_t bytesDone, bytesTotal;
        double seconds;
        const char* expected;
    } const cases[] = {
        {0, 950, 0, 20'000'000, 0, "bookmake: indexing 0/950 pages, 0.0 MB/s, --:-- left"},
        {300, 950, 10'000'000, 20'000'000, 2,
         "bookmake: indexing 300/950 pages, 5.0 MB/s, 0:02 left"},
        {1, 9000, 1'000'000, 3'724'000'000, 1,
         "bookmake: indexing 1/9000 pages, 1.0 MB/s, 1:02:03 left"},
        {950, 950, 20'000'000, 20'000'000, 4,
         "bookmake: indexing 950/950 pages, 5.0 MB/s, 0:00 left"},
        {5, 3, 0, 0, 1, "bookmake: indexing 5/3 pages, 0.0 MB/s, 0:00 left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressLine("indexing", c.done, c.total, c.bytesDone, c.bytesTotal, c.seconds),
                  c.expected);
}

TEST(Progress, OnATerminalOnly) {
    // Not a terminal: the builds of the other tests run with their output in pipes.
    const RunResult& piped = builtBook(TestBook::Sample).run;
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.err.find('\r'), std::string::npos);
    EXPECT_EQ(piped.err.find("pages,"), std::string::npos);

    // On a terminal (a pseudo-terminal that `script` opens).
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script";
    TempDir dir;
    const std::string command = "script -qec '" + programPath("bookmake") +
                                " build " EBOOK_SOURCE_DIR "/samples/pagefile " + dir.file("book") +
                                "' /dev/null 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string screen;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        screen.append(buf, n);
    ASSERT_EQ(pclose(p), 0) << screen;
    EXPECT_NE(screen.find("\rbookmake: reading "), std::string::npos) << screen;
    EXPECT_NE(screen.find("\rbookmake: indexing "), std::string::npos) << screen;
    // The line is gone before the summary, which stands on a clean line.
    EXPECT_NE(screen.find("\r\033[Kbookmake: 9 contents entries"), std::string::npos) << screen;
}
