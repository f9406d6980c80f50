/*
 * Remembers, for the whole process, a read verdict for each file stamp. A stamp from stat or fstat
 * of a regular file holds device, inode, size and both times; verdicts sit in a map under one
 * mutex, a deque keeps their insertion order, and past kMostRemembered stamps the oldest goes. A
 * file whose size or times change gets a new stamp and so finds no verdict.
 */
#include "picture/ReadRecord.h"

#include <sys/stat.h>

#include <QFile>
#include <deque>
#include <map>
#include <mutex>
#include <tuple>

namespace picture {

namespace {

// Enough for the pictures of any run between its comparison and its workbook;
// the oldest are forgotten first (a file forgotten is only decoded again).
constexpr std::size_t kMostRemembered = 16384;

// Stamps are equal only when all five fields are, so a changed file is a different key.
struct StampOrder {
    bool operator()(const FileStamp& a, const FileStamp& b) const {
        return std::tie(a.Device, a.Inode, a.Size, a.Modified, a.Changed) <
               std::tie(b.Device, b.Inode, b.Size, b.Modified, b.Changed);
    }
};

struct Record {
    std::mutex lock;
    std::map<FileStamp, ReadVerdict, StampOrder> verdicts;
    std::deque<FileStamp> order;  // oldest first
};

Record& TheRecord() {
    static Record record;
    return record;
}

// 3 s and 5 ns give 3000000005.
qint64 Nanoseconds(const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

std::optional<FileStamp> Stamp(int failed, const struct stat& st) {
    // A failed stat or a file that is not regular (a directory, a pipe) gives no stamp, so nothing
    // is remembered for it.
    if (failed != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

}  // namespace

std::optional<FileStamp> StampOfFile(const QString& path) {
    struct stat st {};
    return Stamp(::stat(QFile::encodeName(path).constData(), &st), st);
}

std::optional<FileStamp> StampOfOpenFile(int fd) {
    struct stat st {};
    return Stamp(::fstat(fd, &st), st);
}

void RememberVerdict(const FileStamp& file, const ReadVerdict& verdict) {
    Record& record = TheRecord();
    std::lock_guard guard(record.lock);
    // A replaced verdict keeps its place; only a new stamp joins the order, so order and verdicts
    // hold the same stamps.
    if (!record.verdicts.insert_or_assign(file, verdict).second) return;
    record.order.push_back(file);
    // The 16385th stamp pushes out the first one stored, however recently it was looked up.
    if (record.order.size() <= kMostRemembered) return;
    record.verdicts.erase(record.order.front());
    record.order.pop_front();
}

std::optional<ReadVerdict> RememberedVerdict(const FileStamp& file) {
    Record& record = TheRecord();
    std::lock_guard guard(record.lock);
    const auto found = record.verdicts.find(file);
    if (found == record.verdicts.end()) return std::nullopt;
    return found->second;
}

}  // namespace picture
