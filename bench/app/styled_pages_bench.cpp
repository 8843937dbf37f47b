// The reader on a real styled book, the Russian GIMP manual as scripts/corpus.sh builds it (685
// pages, each linking four style sheets): opening every page through the main window (style
// sheets and pictures), opening search hits from the results window, a scheme switch with a page
// of the book shown, and the whole program's start to its first page (the GIMP book and the sample
// book). Figures are processor time, which other work on the machine disturbs less than the clock.
// With an X display it also starts the reader, dillo and netsurf on the book's first page, the
// same way in interleaved rounds, and prints the reader's ratio to each: on a loaded machine the
// ratio is the figure that holds. bench/app/styled_pages.sh installs the browsers and a display.
// Usage: styled_pages_bench OUT [ROUNDS]   (OUT holds OUT/book and OUT/source from corpus.sh)
//        styled_pages_bench OUT --shots DIR   the reader's view of 20 pages spread over the book,
//                                             DIR/<page>.reader.png and DIR/<page>.size
#include "app/Main.h"
#include "appearance/Params.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "search/Fndrez.h"
#include "search/evaluate.h"
#include "search/highlight.h"
#include "search/query.h"
#include "support/benchenv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double cpuMsNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Figures {
    std::vector<double> cpu, wall;
    void add(double c, double w) { cpu.push_back(c), wall.push_back(w); }
    static double at(std::vector<double> v, double q) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
    }
    double median() const { return at(cpu, 0.5); }
    double p99() const { return at(cpu, 0.99); }
};

// Processor time and clock time of f.
template <typename F>
void timed(Figures& fig, F f) {
    const double c = cpuMsNow();
    const auto w = Clock::now();
    f();
    fig.add(cpuMsNow() - c, msSince(w));
}

void goalLine(const char* what, double figure, double goal) {
    std::printf("%-58s %8.1f ms   goal %5.0f ms  (%.2fx the goal)\n", what, figure, goal,
                figure / goal);
}

// ---- programs started from here ----------------------------------------------------------

// Processor time of a process and its threads, in milliseconds (threads still running, to the
// nanosecond, and those that ended, from the process's own count).
double processCpuMs(pid_t pid) {
    double live = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(tasks.c_str())) {
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream s(tasks + "/" + e->d_name + "/schedstat");
            double ns = 0;
            if (s >> ns) live += ns / 1e6;
        }
        closedir(d);
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    double ticks = 0;
    if (close != std::string::npos) {
        std::vector<std::string> fields;
        std::string f;
        for (size_t i = close + 2; i < text.size(); ++i) {
            if (text[i] == ' ') {
                fields.push_back(f);
                f.clear();
            } else {
                f += text[i];
            }
        }
        if (fields.size() > 13) ticks = std::stod(fields[11]) + std::stod(fields[12]);
    }
    return std::max(live, ticks * 1000.0 / double(sysconf(_SC_CLK_TCK)));
}

struct RunCost {
    double cpuMs = 0;  // until it went idle (or ended)
    double idleMs = 0; // clock time from the start until it went idle
    bool ok = false;
};

pid_t startProgram(const std::vector<std::string>& args, const std::string& cwd,
                   const std::vector<std::string>& env) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setpgid(0, 0);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    for (const std::string& e : env)
        putenv(strdup(e.c_str()));
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Starts a program that shows a page and stays; it is idle when it used under 2 ms of processor
// time in 600 ms. Then it is ended.
RunCost runUntilIdle(const std::vector<std::string>& args, const std::string& cwd,
                     const std::vector<std::string>& env) {
    RunCost cost;
    const auto start = Clock::now();
    const pid_t pid = startProgram(args, cwd, env);
    if (pid < 0) return cost;
    std::vector<std::pair<double, double>> samples; // (clock ms, processor ms)
    while (msSince(start) < 20000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, WNOHANG, &usage) == pid) { // it ended by itself
            cost.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
            cost.idleMs = msSince(start);
            return cost;
        }
        samples.emplace_back(msSince(start), processCpuMs(pid));
        // The sample 600 ms back, if the use since then is under 2 ms: idle from there.
        const double now = samples.back().first;
        for (size_t i = samples.size(); i-- > 0;) {
            if (now - samples[i].first < 600) continue;
            if (samples.back().second - samples[i].second < 2.0 && samples[i].second > 0) {
                cost.cpuMs = samples[i].second;
                cost.idleMs = samples[i].first;
                cost.ok = true;
            }
            break;
        }
        if (cost.ok) break;
    }
    kill(-pid, SIGTERM);
    for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return cost;
}

// Processor time of a program that ends by itself.
double runToEnd(const std::vector<std::string>& args, const std::string& cwd,
                const std::vector<std::string>& env) {
    const pid_t pid = startProgram(args, cwd, env);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

bool onPath(const char* program) {
    return QProcess::execute(QStringLiteral("sh"),
                             {QStringLiteral("-c"),
                              QStringLiteral("command -v %1 >/dev/null").arg(program)}) == 0;
}

// The book's key with a user folder of the benchmark's own, so the book stays as it was.
bool registerBook(const fs::path& book, const fs::path& user) {
    const std::string folder = readerPath(book.string(), true);
    const std::string regKey =
        TIniFile(folder + "ebook.ini").ReadString("Description", "RegKey", "");
    fs::create_directories(user);
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (regKey.empty() || !reg.OpenKey("SOFTWARE\\talmaran\\" + regKey, true)) return false;
    reg.WriteString("BasePath", folder + "base\\");
    reg.WriteString("IndexFile", "1.htm");
    reg.WriteString("PagesPath", folder);
    reg.WriteString("UserPath", readerPath(user.string(), true));
    reg.WriteString("RootPath", folder);
    return true;
}

const char* const kQueries[] = {"слой", "изображение", "фильтр", "кисть", "цвет переднего плана",
                                "маска слоя", "градиент", "выделение"};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: styled_pages_bench OUT [ROUNDS]\n");
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    const bool shots = argc > 3 && std::string(argv[2]) == "--shots";
    const int rounds = argc > 2 && !shots ? std::max(1, std::atoi(argv[2])) : 5;
    const char* display = std::getenv("DISPLAY");
    const bool browsers = display && *display;
    char* noArgs[] = {argv[0], nullptr};
    const fs::path root = setUpBenchEnvironment(1, noArgs, "styled-pages-bench");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    static int boxes = 0;
    setMessageHook([](const MessageRecord&) { return ++boxes, int(IDOK); });

    if (!registerBook(out / "book", root / "user")) {
        std::fprintf(stderr, "styled_pages_bench: no book in %s\n", (out / "book").c_str());
        return 2;
    }
    // Schemes for the switch.
    const fs::path schemes = root / "schema";
    fs::create_directories(schemes);
    for (const auto& e : fs::directory_iterator(SCHEME_DIR))
        if (e.path().extension() == ".sch")
            fs::copy_file(e.path(), schemes / e.path().filename(),
                          fs::copy_options::overwrite_existing);
    SchemeFolder = readerPath(schemes.string(), true);

    double loadBefore[3] = {};
    getloadavg(loadBefore, 3);
    std::printf("GIMP book %s; load average %.2f %.2f %.2f\n", (out / "book").c_str(),
                loadBefore[0], loadBefore[1], loadBefore[2]);

    QDir::setCurrent(QString::fromStdString(out.string()));
    Figures first;
    std::unique_ptr<TForm1> form;
    timed(first, [&] {
        form = std::make_unique<TForm1>();
        form->resize(1000, 700);
        form->show();
        form->Viewer->viewport()->grab();
    });
    std::printf("window creation to the first page, in the process: %.1f ms processor\n",
                first.median());
    const BookContents& contents = form->Book.contents();

    if (shots) {
        const int count = contents.count();
        for (int k = 0; k < 20; ++k) {
            const auto r = contents.resolve(k * count / 20);
            if (!r) continue;
            std::string name = cp1251ToUtf8(contents.pageName(r->start));
            name = name.substr(0, name.find('#'));
            name = name.substr(name.find_last_of("/\\") + 1);
            form->Book.currentEntry = r->entry;
            form->ShowPage(r->start, r->end, "", true);
            const QSize size = form->Viewer->viewport()->size();
            const fs::path dir = argv[3];
            form->Viewer->viewport()->grab().save(
                QString::fromStdString((dir / (name + ".reader.png")).string()));
            std::ofstream(dir / (name + ".size")) << size.width() << " " << size.height() << "\n";
        }
        form.reset();
        fs::remove_all(root);
        return 0;
    }

    // Every page once to warm the files, then every page measured.
    Figures pages;
    std::vector<std::pair<double, int>> slowest;
    auto open = [&](int entry) {
        const auto r = contents.resolve(entry);
        if (!r) return false;
        form->Book.currentEntry = r->entry;
        form->ShowPage(r->start, r->end, "", true);
        form->Viewer->viewport()->grab(); // laid out and painted now
        return true;
    };
    // STYLED_PAGES_STRIDE=n takes every n-th page only, without the warming pass (for a reader
    // that takes seconds a page).
    const int stride = std::max(1, qEnvironmentVariableIntValue("STYLED_PAGES_STRIDE"));
    if (stride == 1)
        for (int i = 0; i < contents.count(); ++i)
            open(i);
    for (int i = 0; i < contents.count(); i += stride) {
        const double c = cpuMsNow();
        const auto w = Clock::now();
        if (!open(i)) continue;
        pages.add(cpuMsNow() - c, msSince(w));
        slowest.emplace_back(pages.cpu.back(), i);
    }
    std::sort(slowest.rbegin(), slowest.rend());
    std::printf("pages opened: %zu (window %dx%d)\n", pages.cpu.size(), form->Viewer->width(),
                form->Viewer->height());
    goalLine("any page opened, median processor time", pages.median(), 30);
    goalLine("any page opened, 99th percentile processor time", pages.p99(), 100);
    std::printf("  clock time: median %.1f ms, 99th percentile %.1f ms; slowest pages:",
                Figures::at(pages.wall, 0.5), Figures::at(pages.wall, 0.99));
    for (size_t i = 0; i < std::min<size_t>(3, slowest.size()); ++i)
        std::printf(" %s %.0f ms",
                    cp1251ToUtf8(contents.pageName(contents.resolve(slowest[i].second)->start))
                        .c_str(),
                    slowest[i].first);
    std::printf("\n");

    // Search hits, opened from the results window as a click there opens them.
    Figures hits;
    for (const char* q : kQueries) {
        HighlightInputs inputs;
        for (const QueryTerm& t : lemmatizeQuery(utf8ToCp1251(q)))
            inputs.lemmas.push_back(t.number);
        const QueryOutcome outcome = evaluateQuery(inputs.lemmas, form->BasePath() + "index");
        ShowResults(outcome.documents, inputs);
        std::string page;
        readFile(form->UserPath() + "search1.htm", page);
        int opened = 0;
        for (size_t at = page.find("<a href=\""); at != std::string::npos && opened < 5;
             at = page.find("<a href=\"", at + 1), ++opened) {
            const size_t from = at + 9, to = page.find('"', from);
            const QByteArray href = QByteArray::fromStdString(page.substr(from, to - from));
            timed(hits, [&] {
                emit SrcRez()->Viewer->hotSpotClicked(href);
                form->Viewer->viewport()->grab();
            });
        }
    }
    goalLine("a search hit opened, median processor time", hits.median(), 50);

    // Scheme switches with the book's largest page, its first, shown.
    open(0);
    Figures switches;
    {
        TFParam dialog(form.get());
        const int count = dialog.Schema->count();
        for (int i = 0; i < 2 * std::max(count, 3); ++i) {
            dialog.Schema->setCurrentIndex((dialog.Schema->currentIndex() + 1) % std::max(count, 1));
            timed(switches, [&] {
                dialog.Button3Click(); // "Применить"
                form->repaint();
            });
        }
        std::printf("scheme switches: %zu over %d schemes\n", switches.cpu.size(), count);
    }
    goalLine("a scheme switch with the first page shown, median", switches.median(), 50);
    form.reset();

    // The whole program: process start to its first page, then it ends.
    const fs::path sample = root / "sample" / "book";
    if (QProcess::execute(QStringLiteral(BOOKMAKE_PATH),
                          {QStringLiteral("install"), QStringLiteral(SAMPLE_DIR),
                           QString::fromStdString(sample.string())}) != 0)
        return 1;
    {
        TIniFile(readerPath((sample / "ebook.ini").string()))
            .WriteString("Description", "RegKey", "styled_bench_sample");
        registerBook(sample, root / "sample-user");
    }
    const std::vector<std::string> quiet = {"QT_QPA_PLATFORM=offscreen", "EBOOK_AUTOQUIT=1",
                                            "EBOOK_MESSAGE_ANSWERS=cancel"};
    std::vector<double> startGimp, startSample;
    for (int i = 0; i < rounds; ++i) {
        startGimp.push_back(runToEnd({EBOOK_PATH}, out.string(), quiet));
        startSample.push_back(runToEnd({EBOOK_PATH}, (root / "sample").string(), quiet));
    }
    goalLine("program start to the first page, GIMP book (processor)",
             Figures::at(startGimp, 0.5), 200);
    goalLine("program start to the first page, sample book (processor)",
             Figures::at(startSample, 0.5), 120);

    // Beside the browsers, on a display: each started on the same page and measured until idle.
    const fs::path index = out / "source" / "ru" / "index.html";
    if (browsers && fs::exists(index)) {
        struct Program {
            const char* name;
            std::vector<std::string> args;
            std::vector<RunCost> runs;
        };
        std::vector<Program> programs = {
            {"reader", {EBOOK_PATH}, {}},
            {"netsurf-gtk", {"netsurf-gtk", "file://" + index.string()}, {}},
            {"dillo", {"dillo", index.string()}, {}},
        };
        for (int r = 0; r < rounds; ++r) {
            for (Program& p : programs) {
                if (p.args[0] != EBOOK_PATH && !onPath(p.args[0].c_str())) continue;
                const fs::path home = root / ("home-" + std::string(p.name) + std::to_string(r));
                fs::create_directories(home);
                std::vector<std::string> env = {"HOME=" + home.string(), "QT_QPA_PLATFORM=xcb",
                                                "EBOOK_MESSAGE_ANSWERS=cancel"};
                p.runs.push_back(runUntilIdle(p.args, out.string(), env));
            }
        }
        auto median = [](const std::vector<RunCost>& runs, bool cpu) {
            std::vector<double> v;
            for (const RunCost& c : runs)
                v.push_back(cpu ? c.cpuMs : c.idleMs);
            return Figures::at(v, 0.5);
        };
        std::printf("on display %s, %d interleaved rounds, index.html (%ju bytes):\n", display,
                    rounds, std::uintmax_t(fs::file_size(index)));
        for (const Program& p : programs)
            if (!p.runs.empty())
                std::printf("  %-12s processor until idle %7.1f ms, idle after %7.1f ms\n", p.name,
                            median(p.runs, true), median(p.runs, false));
        const double reader = median(programs[0].runs, true);
        for (size_t i = 1; i < programs.size(); ++i)
            if (!programs[i].runs.empty())
                std::printf("reader / %-12s processor time ratio %.2f%s\n", programs[i].name,
                            reader / median(programs[i].runs, true),
                            i == 1 ? "   goal 1.00 or less" : "");
    } else {
        std::printf("no display (DISPLAY) or no %s: the browsers are not compared "
                    "(bench/app/styled_pages.sh)\n",
                    index.c_str());
    }
    if (boxes > 0) std::printf("message boxes answered: %d\n", boxes);
    double loadAfter[3] = {};
    getloadavg(loadAfter, 3);
    std::printf("load average at the end %.2f %.2f %.2f\n", loadAfter[0], loadAfter[1],
                loadAfter[2]);
    fs::remove_all(root);
    return 0;
}
