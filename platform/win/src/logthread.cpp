#include "win/logthread.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace win {

LogThread& ThisThreadsLog() {
    thread_local LogThread state;
    return state;
}

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kSlots = 256;  // threads holding lines at once

std::atomic<HeldLines*> slots[kSlots];
struct sigaction before[NSIG];
std::terminate_handler terminateBefore = nullptr;

// Appends what the holder holds to its file. Only async-signal-safe calls:
// open, write, close.
void writeHeld(const HeldLines& held) {
    // The size first: the text it counts was put in place before it.
    std::size_t left = held.size.load();
    const char* text = held.text.load();
    if (!text || left == 0 || held.path[0] == '\0') return;
    const int fd = ::open(held.path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return;
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written <= 0) break;
        text += written;
        left -= std::size_t(written);
    }
    ::close(fd);
}

// Writes what each shown holder holds, each holder once.
void writeShownLines() {
    for (std::atomic<HeldLines*>& slot : slots)
        if (HeldLines* held = slot.exchange(nullptr)) writeHeld(*held);
}

// Writes the held lines, then lets the signal do what it did before: the
// handler found (a sanitizer's, say), else the default action.
void onFatalSignal(int signal, siginfo_t* info, void* context) {
    writeShownLines();
    const struct sigaction& previous = before[signal];
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    }
    // Back to the default and raised again: delivered once this handler
    // returns (a fault met again does the same).
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void onTerminate() {
    writeShownLines();
    if (terminateBefore) terminateBefore();
    std::abort();
}

void installOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : kFatalSignals) {
            struct sigaction action {};
            action.sa_sigaction = onFatalSignal;
            action.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, &before[signal]);
        }
        terminateBefore = std::set_terminate(onTerminate);
        std::atexit(writeShownLines);
    });
}

}  // namespace

bool ShowHeldLines(HeldLines* held) {
    installOnce();
    for (std::atomic<HeldLines*>& slot : slots) {
        HeldLines* empty = nullptr;
        if (slot.load(std::memory_order_relaxed) == nullptr && slot.compare_exchange_strong(empty, held)) return true;
    }
    return false;
}

bool TakeBackHeldLines(HeldLines* held) {
    for (std::atomic<HeldLines*>& slot : slots) {
        HeldLines* expected = held;
        if (slot.load(std::memory_order_relaxed) == held && slot.compare_exchange_strong(expected, nullptr))
            return true;
    }
    return false;
}

void WriteHeldLinesNow(HeldLines* held) {
    if (TakeBackHeldLines(held)) writeHeld(*held);
}

}  // namespace win
