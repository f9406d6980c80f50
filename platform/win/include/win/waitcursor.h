// The hourglass while a scope runs: the application's override cursor, set
// by the constructor and restored by the destructor, so it ends however the
// scope is left (return or exception). Scopes nest. Without a GUI
// application it does nothing.
#pragma once

class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    bool m_bSet;
};
