#include "search/mapguard.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct Guard {
    std::atomic<bool> used{false};
    std::atomic<uintptr_t> begin{0}, end{0};
    std::atomic<bool> cut{false};
};

// A book keeps two mappings open and each query in flight holds at most two more.
constexpr int kGuards = 256;
Guard g_guards[kGuards];
struct sigaction g_previous {};
uintptr_t g_pageSize = 4096;

// Runs on the thread that read the page. Only async-signal-safe calls: the mapping call is made
// as a system call, past any wrapper.
void onBusError(int signal, siginfo_t* info, void* context) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Guard& g : g_guards) {
        const uintptr_t begin = g.begin.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= g.end.load(std::memory_order_acquire))
            continue;
        const uintptr_t page = address & ~(g_pageSize - 1);
        const long mapped = ::syscall(SYS_mmap, page, g_pageSize, PROT_READ,
                                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (mapped != -1) {
            g.cut.store(true, std::memory_order_release);
            return; // the read is made again, from the page of zeros
        }
    }
    // Not a page of a book file: what the process did before this handler was installed.
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) {
            g_previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr); // the read faults again and ends the process
}

void install() {
    g_pageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previous);
}

} // namespace

int guardMapping(const char* data, size_t size) {
    static std::once_flag once;
    std::call_once(once, install);
    for (int i = 0; i < kGuards; ++i) {
        Guard& g = g_guards[i];
        bool expected = false;
        if (!g.used.compare_exchange_strong(expected, true)) continue;
        g.cut.store(false, std::memory_order_relaxed);
        g.end.store(reinterpret_cast<uintptr_t>(data) + size, std::memory_order_release);
        g.begin.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
        return i;
    }
    return -1;
}

void unguardMapping(int handle) {
    if (handle < 0 || handle >= kGuards) return;
    Guard& g = g_guards[handle];
    g.begin.store(0, std::memory_order_release);
    g.end.store(0, std::memory_order_release);
    g.used.store(false, std::memory_order_release);
}

bool mappingCut(int handle) {
    return handle >= 0 && handle < kGuards && g_guards[handle].cut.load(std::memory_order_acquire);
}
