// What the loggers of one process share. Both deliverables build the logger
// in, each with its own globals; they meet here (this library is loaded once
// per process), so that lines held by one module and lines written by the
// other meanwhile keep the order they were written in, and so that whatever
// ends the process writes what every module's batches hold.
#pragma once

#include <atomic>
#include <climits>
#include <cstddef>

class LogBatch;

namespace win {

struct LogThread {
    LogBatch* batch = nullptr;  // the thread's innermost batch of held lines, of any module
    bool writing = false;       // a logger is writing on this thread: lines asked for meanwhile are dropped
};

// This thread's.
LogThread& ThisThreadsLog();

// Whole lines held for a log file, as whatever ends the process finds them:
// `size` bytes at `text`, for the file at `path`. The holder changes `text`
// and `path` only while `size` is 0, and publishes `size` once a line is whole.
struct HeldLines {
    std::atomic<const char*> text{nullptr};
    std::atomic<std::size_t> size{0};
    char path[PATH_MAX] = {};
};

// Makes the lines seen by a fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE,
// SIGILL), std::terminate and exit, which write them and then go on as
// before (the handlers found are chained). False when no more can be seen:
// the lines are then written only by their holder.
bool ShowHeldLines(HeldLines* held);
// Takes the lines back; false when the end of the process wrote them already.
bool TakeBackHeldLines(HeldLines* held);
// Takes the lines back and writes them, unless the end of the process wrote
// them already: for storage that goes before the holder ends (a thread's, at exit).
void WriteHeldLinesNow(HeldLines* held);

}  // namespace win
