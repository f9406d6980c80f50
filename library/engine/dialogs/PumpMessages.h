// Keeping the library's windows alive while a run holds the thread.
#pragma once

// Handles the events waiting for this thread, so that the progress window
// repaints, but none of the user's input: clicks, keys and requests to close
// a window wait until the run is over, so nothing can start a second run or
// end the program under a running one. Does nothing in a process without an
// application object.
void PumpMessages();

// Marks a run under way for as long as it lives; only the first of nested
// guards is entered. A run that finds its guard not entered returns at once.
class CRunGuard {
public:
    CRunGuard();
    ~CRunGuard();
    CRunGuard(const CRunGuard&) = delete;
    CRunGuard& operator=(const CRunGuard&) = delete;

    bool IsEntered() const { return m_bEntered; }
    // Whether any run of this process is under way.
    static bool IsRunning();

private:
    bool m_bEntered;
};
