// What the loggers of one process share on a thread. Both deliverables build
// the logger in, each with its own globals; they meet here (this library is
// loaded once per process), so that lines held by one module and lines
// written by the other meanwhile keep the order they were written in.
#pragma once

class LogBatch;

namespace win {

struct LogThread {
    LogBatch* batch = nullptr;  // the thread's outermost batch of held lines, of any module
    bool writing = false;       // a logger is writing on this thread: lines asked for meanwhile are dropped
};

// This thread's.
LogThread& ThisThreadsLog();

}  // namespace win
