// What the loggers of one process share. Both deliverables build the logger
// in, each with its own globals; they meet here (this library is loaded once
// per process), so that lines held by one module and lines written by the
// other meanwhile keep the order they were written in, and so that whatever
// ends the process writes what every module's batches hold.
#pragma once

#include <QtGlobal>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>

class LogBatch;

namespace win {

struct LogThread {
    LogBatch* batch = nullptr;  // the thread's innermost batch of held lines, of any module
    bool writing = false;       // a logger is writing on this thread: lines asked for meanwhile are dropped
};

// This thread's.
LogThread& ThisThreadsLog();

// Whole lines held for a log file, as whatever ends the process and the
// timer of held lines find them: `size` bytes at `text`, for the file at
// `path`, line i ending at ends[i] (the first `count` ends are set). The
// holder changes `text`, `ends` and `path` only while `size` is 0, appends
// behind `size`, and publishes `count` and then `size` once a line is whole.
// Another that writes lines (the timer, the end of the process) does so
// while it is their writer, and leaves the holder the lines from
// `writtenCount` on.
struct HeldLines {
    std::atomic<const char*> text{nullptr};
    std::atomic<std::size_t> size{0};
    std::atomic<const qsizetype*> ends{nullptr};
    std::atomic<std::size_t> count{0};
    char path[PATH_MAX] = {};
    std::atomic<std::int64_t> since{0};  // when the lines not yet written were held (SteadyMilliseconds); 0: none
    std::atomic<std::size_t> writtenCount{0};  // lines at the front written by another than the holder
    std::atomic<int> writer{0};  // who writes the lines now: 0 nobody, else the holder, the timer or the end
};

// Makes the lines seen by a fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE,
// SIGILL), std::terminate and exit, which write them and then go on as
// before (the handlers found are chained), and by a signal that ends the
// process by its default action (SIGTERM, SIGHUP, SIGINT, where no handler
// was set and they are not ignored), which writes them and then ends the
// process as that signal does. False when no more can be seen: the lines are
// then written only by their holder.
bool ShowHeldLines(HeldLines* held);
// Takes the lines back; false when the end of the process wrote them already.
bool TakeBackHeldLines(HeldLines* held);
// Takes the lines back and writes them, unless the end of the process wrote
// them already: for storage that goes before the holder ends (a thread's, at exit).
void WriteHeldLinesNow(HeldLines* held);

// How long lines may be held before they are written, whether or not
// another line comes: the timer writes them then.
constexpr std::int64_t kHoldLinesFor = 1000;  // milliseconds
std::int64_t SteadyMilliseconds();

// The holder's side. LinesHeld: lines were published (`now` being
// SteadyMilliseconds); lines not yet written keep the time they were held
// since, and the timer then writes them within kHoldLinesFor. The holder
// writes the lines itself between BeginWriting, which waits while another
// writes them and answers the first line still to write, and EndWriting,
// after which none is held.
void LinesHeld(HeldLines* held, std::int64_t now);
std::size_t BeginWritingHeldLines(HeldLines* held);
void EndWritingHeldLines(HeldLines* held);

// What the loggers give (the same in every module: a batch is one for all):
// `writeHeld` writes the lines this thread's batch holds so far; `append`
// appends lines first .. last - 1 of held text to the log at `path` as the
// logger appends them, rotated alike, without a box, and answers how many
// it wrote. WriteThisThreadsHeldLines calls `writeHeld`, if a logger has set
// it: before a box or dialog, so that lines written while it is open follow them.
using HeldLinesAppender = std::size_t (*)(const char* path, const char* text, const qsizetype* ends, std::size_t first,
                                          std::size_t last);
void SetLogWriters(void (*writeHeld)(), HeldLinesAppender append);
void WriteThisThreadsHeldLines();

}  // namespace win
