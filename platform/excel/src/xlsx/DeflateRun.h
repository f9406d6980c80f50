// Parts compressed in runs: each run is raw deflate blocks that end byte-aligned and are not
// final, so that runs made apart (on other threads, or when a sheet is spilled) join as they
// are into one deflate stream. A part is its runs in order, then the final empty block; the
// zip stores it without inflating and deflating it again.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace excel::xlsx {

// Compressed bytes of a run, or of several: in memory, or a range of a file.
struct PackedPiece {
    std::string bytes;
    QString file;  // when not empty: `length` bytes of the file from `offset`...
    std::uint64_t offset = 0, length = 0;
    std::uint32_t fileCrc = 0;  // ...whose CRC-32 this is (a damaged file fails the save)
    std::uint64_t packedSize() const { return file.isEmpty() ? bytes.size() : length; }
};

// A part as compressed pieces with the CRC-32 and size of what they hold.
struct PackedPart {
    std::vector<PackedPiece> pieces;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    // Appends runs holding `size` bytes whose CRC-32 is `crc`.
    void append(PackedPiece piece, std::uint32_t crc, std::uint64_t size);
    // Appends the final empty block: the part is complete.
    void finish();
    std::uint64_t packedSize() const;
};

// Compresses bytes into one run, appending the compressed bytes to a buffer.
class DeflateRun {
public:
    explicit DeflateRun(int level = 1);
    ~DeflateRun();
    DeflateRun(const DeflateRun&) = delete;
    DeflateRun& operator=(const DeflateRun&) = delete;
    // False when memory ran out.
    bool add(std::string_view in, std::string& out);
    bool end(std::string& out);  // byte-aligned, not final
    std::uint32_t crc() const { return crc_; }
    std::uint64_t size() const { return size_; }

private:
    bool pump(std::string_view in, int flush, std::string& out);
    struct Stream;
    std::unique_ptr<Stream> z_;
    std::uint32_t crc_ = 0;
    std::uint64_t size_ = 0;
};

// Inflates runs chunk by chunk, checking what they hold against its CRC-32 and size at the end.
class InflateRun {
public:
    InflateRun();
    ~InflateRun();
    InflateRun(const InflateRun&) = delete;
    InflateRun& operator=(const InflateRun&) = delete;
    // Appends what `in` holds to out; false for bytes that are no deflate data.
    bool add(std::string_view in, std::string& out);
    bool matches(std::uint32_t crc, std::uint64_t size) const { return crc == crc_ && size == size_; }

private:
    struct Stream;
    std::unique_ptr<Stream> z_;
    std::uint32_t crc_ = 0;
    std::uint64_t size_ = 0;
};

// Produces a part's bytes as jobs taken in order: each appends its share of the bytes to
// the string it is given and may run on any thread, beside the others. next() gives no
// job when nothing is left.
class ChunkProducer {
public:
    using Job = std::function<bool(std::string& out)>;  // false: the bytes could not be made
    virtual ~ChunkProducer() = default;
    virtual Job next(std::size_t bytes) = 0;  // a job for about `bytes` bytes
    // After next() has given no job: true when the bytes could not all be made.
    virtual bool failed() const { return false; }
};

// One job's bytes compressed as one run.
struct PackedRun {
    std::string packed;
    std::uint32_t crc = 0;   // of the bytes the run holds
    std::uint64_t size = 0;  // of the bytes the run holds
    bool ok = false;
};

// Runs the producer's jobs of about kPackedRunBytes on the pool's workers, each compressed
// into one run, a few more at a time than there are workers, and hands the runs to `take` in
// order. False when a job or its compression failed or `take` refused a run: no job starts
// after that, and those under way are waited for.
constexpr std::size_t kPackedRunBytes = 1 << 20;
bool packRuns(ChunkProducer& producer, const std::function<bool(PackedRun& run)>& take);

std::uint32_t crc32Of(std::string_view bytes, std::uint32_t crc = 0);
// The CRC-32 of a followed by b, from their CRC-32s and b's size.
std::uint32_t crc32Combine(std::uint32_t a, std::uint32_t b, std::uint64_t bSize);

}  // namespace excel::xlsx
