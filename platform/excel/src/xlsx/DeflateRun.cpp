/*
 * Wraps zlib raw deflate and inflate streams, keeping the CRC-32 and size of the uncompressed
 * bytes as they pass. DeflateRun compresses one run and ends it with a sync flush. PackedPart
 * strings runs together, combining their CRCs without rereading the data, and closes the stream
 * with the final empty block. packRuns takes jobs from a ChunkProducer, makes and compresses each
 * on the worker pool, and hands the finished runs to a callback in the order the jobs were taken.
 */
#include "xlsx/DeflateRun.h"

#include <zlib.h>

#include <deque>
#include <new>

#include "win/workerpool.h"

namespace excel::xlsx {

namespace {
constexpr std::size_t kOutStep = 64 * 1024;
constexpr char kFinalEmptyBlock[] = {0x03, 0x00};  // BFINAL, fixed codes, end of block

void takeInput(z_stream& z, std::string_view in) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
}

// Points the stream's output at `room` more bytes at the end of out; returns where they begin.
std::size_t growOutput(z_stream& z, std::string& out, std::size_t room) {
    const std::size_t at = out.size();
    out.resize(at + room);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
    z.avail_out = uInt(room);
    return at;
}
}  // namespace

std::uint32_t crc32Of(std::string_view bytes, std::uint32_t crc) {
    return std::uint32_t(crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

std::uint32_t crc32Combine(std::uint32_t a, std::uint32_t b, std::uint64_t bSize) {
    return std::uint32_t(crc32_combine64(a, b, z_off64_t(bSize)));
}

void PackedPart::append(PackedPiece piece, std::uint32_t pieceCrc, std::uint64_t pieceSize) {
    // Pieces must be appended in stream order, since the combined CRC depends on the order.
    crc = crc32Combine(crc, pieceCrc, pieceSize);
    size += pieceSize;
    pieces.push_back(std::move(piece));
}

void PackedPart::finish() {
    PackedPiece last;
    // Added once after every run, so that the joined stream ends.
    last.bytes.assign(kFinalEmptyBlock, sizeof kFinalEmptyBlock);
    pieces.push_back(std::move(last));
}

std::uint64_t PackedPart::packedSize() const {
    std::uint64_t n = 0;
    for (const PackedPiece& p : pieces) n += p.packedSize();
    return n;
}

struct DeflateRun::Stream {
    z_stream z{};
    bool ok = false;
};

DeflateRun::DeflateRun(int level) : z_(std::make_unique<Stream>()) {
    // Negative window bits mean raw deflate, with no zlib header or trailer, so runs can join as
    // they are. A failed init leaves ok false, and every later pump returns false.
    z_->ok = deflateInit2(&z_->z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

DeflateRun::~DeflateRun() {
    if (z_->ok) deflateEnd(&z_->z);
}

bool DeflateRun::pump(std::string_view in, int flush, std::string& out) {
    if (!z_->ok) return false;
    z_stream& z = z_->z;
    takeInput(z, in);
    do {
        // Room for what the input may give, in steps; a small run (a part's head) takes little.
        const std::size_t room = std::min<std::size_t>(kOutStep, deflateBound(&z, z.avail_in) + 16);
        const std::size_t at = growOutput(z, out, room);
        const int rc = deflate(&z, flush);
        // Shrinks out back to what deflate actually wrote.
        out.resize(at + room - z.avail_out);
        if (rc == Z_STREAM_ERROR) return false;
    } while (z.avail_in > 0 || z.avail_out == 0);
    return true;
}

bool DeflateRun::add(std::string_view in, std::string& out) {
    // The CRC and size cover the uncompressed input, for the part's zip entry.
    crc_ = crc32Of(in, crc_);
    size_ += in.size();
    return pump(in, Z_NO_FLUSH, out);
}

// The sync flush ends the run on a byte boundary without a final block, so the next run's bytes
// can follow directly.
bool DeflateRun::end(std::string& out) { return pump({}, Z_SYNC_FLUSH, out); }

struct InflateRun::Stream {
    z_stream z{};
    bool ok = false;
};

InflateRun::InflateRun() : z_(std::make_unique<Stream>()) {
    z_->ok = inflateInit2(&z_->z, -15) == Z_OK;
}

InflateRun::~InflateRun() {
    if (z_->ok) inflateEnd(&z_->z);
}

bool InflateRun::add(std::string_view in, std::string& out) {
    if (!z_->ok) return false;
    z_stream& z = z_->z;
    takeInput(z, in);
    do {
        // The room is at least 64 KiB, or four times the pending input if that is larger.
        const std::size_t room = std::max<std::size_t>(kOutStep, std::size_t(z.avail_in) * 4);
        const std::size_t at = growOutput(z, out, room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t got = room - z.avail_out;
        out.resize(at + got);
        // The CRC and size count the inflated output, so matches() can compare them with the
        // values recorded for the part.
        crc_ = crc32Of(std::string_view(out.data() + at, got), crc_);
        size_ += got;
        // Input left after the stream's end is not part of it, and the call then returns false.
        if (rc == Z_STREAM_END) return z.avail_in == 0;
        // No output with Z_BUF_ERROR means inflate needs more input, which is not an error.
        if (rc == Z_BUF_ERROR && got == 0) break;  // all input taken, nothing more to give
        if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
    } while (z.avail_in > 0 || z.avail_out == 0);
    return true;
}

namespace {
PackedRun compressRun(std::string_view bytes) {
    PackedRun r;
    DeflateRun run(1);  // big generated parts: speed first
    r.ok = run.add(bytes, r.packed) && run.end(r.packed);
    r.crc = run.crc();
    r.size = run.size();
    return r;
}
}  // namespace

bool packRuns(ChunkProducer& producer, const std::function<bool(PackedRun& run)>& take) {
    // At most workers + 2 runs are in flight, which bounds memory to about that many runs.
    const std::size_t most = win::PoolWorkers() + 2;
    std::deque<win::PoolTask<PackedRun>> running;
    bool ok = true;
    const auto collect = [&] {
        // Always the oldest task is waited for, so take sees runs in job order even when later
        // ones finish first.
        PackedRun r = std::move(running.front().Get());
        running.pop_front();
        // Once ok is false, take is no longer called, but tasks already started are still
        // collected.
        ok = ok && r.ok && take(r);
    };
    while (ok) {
        ChunkProducer::Job job = producer.next(kPackedRunBytes);
        if (!job) break;
        // The run's room is taken here, so that the workers' arenas do not each keep runs
        // they freed; a run larger than its room grows on the worker.
        std::string room;
        room.reserve(kPackedRunBytes + kPackedRunBytes / 4);
        running.push_back(win::RunOnPool([job = std::move(job), bytes = std::move(room)]() mutable {
            const bool made = job(bytes);
            PackedRun r = compressRun(bytes);
            // A run whose job failed is marked failed even when its compression worked.
            r.ok = r.ok && made;
            return r;
        }));
        if (running.size() >= most) collect();
    }
    while (!running.empty()) collect();
    return ok;
}

}  // namespace excel::xlsx
