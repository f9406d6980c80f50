/*
 * Replaces the process's fcntl so that, while a NoRecordLocks object lives, every record-lock
 * command fails with ENOLCK. All other commands pass through to the next fcntl in the lookup
 * order. The constructor and destructor set and clear one shared atomic flag.
 */
#include "NoRecordLocks.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>

namespace {
std::atomic<bool> noRecordLocks{false};

bool IsRecordLock(int command) {
    switch (command) {
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW:
    case F_OFD_GETLK:
    case F_OFD_SETLK:
    case F_OFD_SETLKW: return true;
    }
    return false;
}
}  // namespace

extern "C" int fcntl(int fd, int command, ...) {
    va_list args;
    va_start(args, command);
    void* argument = va_arg(args, void*);
    va_end(args);
    if (noRecordLocks && IsRecordLock(command)) {
        errno = ENOLCK;
        return -1;
    }
    using Fcntl = int (*)(int, int, ...);
    // Looked up once, on the first call that reaches here, then reused.
    static const Fcntl next = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl"));
    return next(fd, command, argument);
}

namespace projecttest {
NoRecordLocks::NoRecordLocks() { noRecordLocks = true; }
NoRecordLocks::~NoRecordLocks() { noRecordLocks = false; }
}  // namespace projecttest
