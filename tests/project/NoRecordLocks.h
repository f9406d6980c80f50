// Storage without record locks, as NFS without its lock service is: while a
// NoRecordLocks lives, every record-lock call of the process (the library's
// included) fails with ENOLCK. The test executable's own fcntl stands before
// the C library's (exported by the list nolocks.list).
#pragma once

namespace projecttest {

class NoRecordLocks {
public:
    NoRecordLocks();
    ~NoRecordLocks();
    NoRecordLocks(const NoRecordLocks&) = delete;
    NoRecordLocks& operator=(const NoRecordLocks&) = delete;
};

}  // namespace projecttest
