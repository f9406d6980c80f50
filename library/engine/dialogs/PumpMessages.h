// Keeping the library's windows alive while a run holds the thread.
#pragma once

// Handles every event waiting for this thread, so that the progress window
// repaints. While a run is under way (CRunGuard) the user's input is
// dropped on arrival, so nothing done meanwhile is replayed after the run.
// Does nothing in a process without an application object.
void PumpMessages();

// Marks a run under way for as long as it lives; only the first of nested
// guards is entered. A run that finds its guard not entered returns at once.
// While the entered guard lives, user input (mouse, keys, wheel, touch,
// shortcuts, a request to close a window) that reaches a window other than a
// modal one (the run's progress window, a box, the result dialog) is dropped:
// neither handled nor kept for later. Windows still repaint.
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
