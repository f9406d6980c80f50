#include "win/logthread.h"

#include <chrono>
#include <condition_variable>
#include <new>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace win {

LogThread& ThisThreadsLog() {
    thread_local LogThread state;
    return state;
}

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// Signals whose default action ends the process without a fault: what kill
// and a logout send, and the terminal's interrupt.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr std::size_t kSlots = 256;  // threads holding lines at once

std::atomic<HeldLines*> slots[kSlots];
struct sigaction before[NSIG];
std::terminate_handler terminateBefore = nullptr;
std::atomic<void (*)()> heldLinesWriter{nullptr};
std::atomic<HeldLinesAppender> heldLinesAppender{nullptr};

// Who writes a holder's lines.
enum Writer : int { kNobody = 0, kHolder, kTimer, kEnd };

bool becomeWriter(HeldLines& held, int writer) {
    int nobody = kNobody;
    return held.writer.compare_exchange_strong(nobody, writer);
}

// The lines published and not yet written: first .. last - 1.
struct Unwritten {
    const char* text;
    const qsizetype* ends;
    std::size_t first;
    std::size_t last;
};

// Read by their writer only.
Unwritten unwrittenOf(const HeldLines& held) {
    // The size first: the text and ends it counts were put in place before it.
    const std::size_t size = held.size.load();
    const std::size_t count = held.count.load();
    Unwritten lines{held.text.load(), held.ends.load(), held.writtenCount.load(), 0};
    lines.last = lines.first;
    if (!lines.text || !lines.ends || size == 0 || held.path[0] == '\0') return lines;
    while (lines.last < count && std::size_t(lines.ends[lines.last]) <= size) ++lines.last;
    return lines;
}

// Appends what the holder holds and nobody has written to its file, unless
// another writes it now. Only async-signal-safe calls: open, write, close.
void writeHeld(HeldLines& held) {
    if (!becomeWriter(held, kEnd)) return;
    const Unwritten lines = unwrittenOf(held);
    if (lines.last > lines.first) {
        const int fd = ::open(held.path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd >= 0) {
            const char* text = lines.text + (lines.first == 0 ? 0 : lines.ends[lines.first - 1]);
            std::size_t left = std::size_t(lines.text + lines.ends[lines.last - 1] - text);
            while (left > 0) {
                const ssize_t written = ::write(fd, text, left);
                if (written <= 0) break;
                text += written;
                left -= std::size_t(written);
            }
            ::close(fd);
        }
        held.writtenCount.store(lines.last);
    }
    held.writer.store(kNobody);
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

// Writes the held lines, then ends the process as the signal's default
// action does: raised again once this handler returns.
void onEndingSignal(int signal) {
    writeShownLines();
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

// Looked at again each time: only where the signal would end the process as
// it is now. A handler of the program's own, or an ignored signal (nohup),
// stays as set.
void installOnEndingSignals() {
    for (const int signal : kEndingSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
            current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = onEndingSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

// The timer of held lines: one thread that writes the lines of every shown
// holder once they have been held for kHoldLinesFor, whether or not another
// line comes. It looks at the holders with its mutex locked, so a thread
// that takes its holder back and locks it once is forgotten by the timer.
// Never destroyed: its thread outlives the process's static objects.
struct Timer {
    std::mutex mutex;
    std::condition_variable woken;
    bool running = false;  // its thread runs (none does in a forked child)
    bool due = false;      // lines were held since it last looked
};

Timer& timer() {
    static Timer* const instance = new Timer;
    return *instance;
}

// The timer writes lines a little before they have been held for
// kHoldLinesFor, so that its waking late still keeps the promise.
constexpr std::int64_t kTimerWritesAfter = kHoldLinesFor * 9 / 10;

// Writes a holder's lines if they are due; else answers when they will be (0: none held).
std::int64_t writeIfDue(HeldLines& held, std::int64_t now) {
    const std::int64_t since = held.since.load();
    if (since == 0) return 0;
    if (now - since < kTimerWritesAfter) return since + kTimerWritesAfter;
    const HeldLinesAppender append = heldLinesAppender.load();
    if (!append || !becomeWriter(held, kTimer)) return now + kHoldLinesFor / 10;
    const Unwritten lines = unwrittenOf(held);
    if (lines.last > lines.first)
        held.writtenCount.store(lines.first + append(held.path, lines.text, lines.ends, lines.first, lines.last));
    // None held now, unless some were published meanwhile (held no earlier
    // than now) or could not be written: the holder's next line, or this,
    // sets the time again.
    held.since.store(0);
    std::int64_t none = 0;
    if (unwrittenOf(held).last > held.writtenCount.load()) held.since.compare_exchange_strong(none, now);
    const std::int64_t heldAgain = held.since.load();
    held.writer.store(kNobody);
    return heldAgain == 0 ? 0 : heldAgain + kTimerWritesAfter;
}

void runTimer() {
    Timer& t = timer();
    std::unique_lock lock(t.mutex);
    for (;;) {
        t.due = false;
        const std::int64_t now = SteadyMilliseconds();
        std::int64_t next = 0;
        for (std::atomic<HeldLines*>& slot : slots)
            if (HeldLines* held = slot.load()) {
                const std::int64_t at = writeIfDue(*held, now);
                if (at != 0 && (next == 0 || at < next)) next = at;
            }
        if (next == 0)
            t.woken.wait(lock, [&t] { return t.due; });
        else
            t.woken.wait_for(lock, std::chrono::milliseconds(next - now), [&t] { return t.due; });
    }
}

// Around a fork: the timer is between two looks while it happens; the
// child, whose only thread is the forking one, starts a timer of its own
// when it holds lines.
void timerBeforeFork() { timer().mutex.lock(); }
void timerAfterForkInParent() { timer().mutex.unlock(); }
void timerAfterForkInChild() {
    Timer& t = timer();
    t.running = false;
    // The parent's timer thread, which does not exist here, may be counted
    // among the condition's waiters, and a signal would wait for it for
    // ever: the child starts from a condition without waiters (the old one
    // is not destroyed, which would wait for them too).
    new (&t.woken) std::condition_variable;
    t.mutex.unlock();
}

void wakeTimer() {
    Timer& t = timer();
    {
        const std::lock_guard lock(t.mutex);
        if (!t.running) {
            static std::once_flag atFork;
            std::call_once(atFork, [] { ::pthread_atfork(timerBeforeFork, timerAfterForkInParent, timerAfterForkInChild); });
            std::thread(runTimer).detach();
            t.running = true;
        }
        t.due = true;
    }
    t.woken.notify_one();
}

}  // namespace

std::int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void LinesHeld(HeldLines* held, std::int64_t now) {
    std::int64_t none = 0;
    if (held->since.compare_exchange_strong(none, now)) wakeTimer();
}

std::size_t BeginWritingHeldLines(HeldLines* held) {
    while (!becomeWriter(*held, kHolder)) std::this_thread::yield();
    return held->writtenCount.load();
}

void EndWritingHeldLines(HeldLines* held) {
    held->size.store(0);
    held->count.store(0);
    held->writtenCount.store(0);
    held->since.store(0);
    held->writer.store(kNobody);
}

bool ShowHeldLines(HeldLines* held) {
    installOnce();
    installOnEndingSignals();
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
    if (!TakeBackHeldLines(held)) return;
    // The timer is not looking at it now, nor will it again.
    { const std::lock_guard lock(timer().mutex); }
    writeHeld(*held);
}

void SetLogWriters(void (*writeHeld)(), HeldLinesAppender append) {
    heldLinesWriter.store(writeHeld);
    heldLinesAppender.store(append);
}

void WriteThisThreadsHeldLines() {
    if (void (*writer)() = heldLinesWriter.load()) writer();
}

}  // namespace win
