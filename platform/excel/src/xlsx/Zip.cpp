/*
 * Reads a zip package held in memory into named parts after checking every entry against the
 * process-wide limits, and writes a new package file through libzip. The writer takes parts as
 * caller-owned buffers, owned strings, files, parts compressed already, or streamed producers. A
 * streamed part gets a placeholder entry when it is added. At close() each producer is packed into
 * an in-memory piece and, past 4 MiB, a temporary file, and the placeholder is replaced by a
 * source that streams those pieces. close() or discard() ends a writer: any failure in close()
 * discards the archive and its temporary files.
 */
#include "xlsx/Zip.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "win/systemreason.h"


namespace excel::xlsx {

// A function-local static gives one instance for the process, made on first call; a field a caller
// changes is seen by every later check.
ZipLimits& zipLimits() {
    static ZipLimits limits;
    return limits;
}

Status fileTooLarge() {
    // Shifting by 20 gives whole MiB, rounded down: the default 512 << 20 shows as 512.
    return {E_OUTOFMEMORY, QStringLiteral("ファイルのサイズが上限の%1 MiBを超えています").arg(zipLimits().maxFile >> 20)};
}

namespace {

Status fail(HRESULT hr, const QString& why) { return {hr, why}; }

// A failure of the system (a full disk, say) is described by its reason alone, any other by
// what failed (libzip's own text is English).
Status writeFailure(const zip_error_t* error, const QString& what) {
    // Only a system-type error with a nonzero errno gets the system's reason; libzip's own error
    // codes fall back to `what`.
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        return fail(STG_E_WRITEFAULT, win::SystemReason(zip_error_code_system(error)));
    return fail(STG_E_WRITEFAULT, what);
}

Status zipFailure(zip_t* z, const QString& what) { return writeFailure(zip_get_error(z), what); }

Status cannotAdd(zip_t* z, const QString& name) {
    return zipFailure(z, QStringLiteral("ブックのパーツ(%1)を追加できません").arg(name));
}

}  // namespace

Status readZip(const QByteArray& file, Package& out) {
    const ZipLimits& lim = zipLimits();
    const QString bad = QStringLiteral("Office Open XML形式のブックではありません");
    // The cap is checked before libzip sees the buffer; freep 0 below leaves Qt's data to the
    // QByteArray, which outlives the archive here.
    if (file.size() > lim.maxFile) return fileTooLarge();
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(file.constData(), zip_uint64_t(file.size()), 0, &err);
    if (!src) return fail(E_OUTOFMEMORY, bad);
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    zip_error_fini(&err);
    if (!z) {
        // A source that failed to open still belongs to the caller, so it is freed here; once
        // opened, the archive owns it and Closer discards both.
        zip_source_free(src);
        return fail(E_FAIL, bad);
    }
    struct Closer {
        zip_t* z;
        ~Closer() { zip_discard(z); }
    } closer{z};

    const zip_int64_t count = zip_get_num_entries(z, 0);
    // An empty archive is refused as well as one over maxEntries; folder entries count toward that
    // cap.
    if (count <= 0 || count > lim.maxEntries) return fail(E_FAIL, bad);
    // Every part's size is checked, and all of them together, before anything is inflated.
    struct Entry {
        zip_uint64_t index;
        QString name;
        qint64 size;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    QSet<QString> seen;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE))
            return fail(E_FAIL, bad);
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(u'/')) continue;  // folder entries carry nothing
        // Names are compared lowercased, so "a.xml" and "A.XML" together refuse the whole file.
        if (seen.contains(name.toLower())) return fail(E_FAIL, bad);
        seen.insert(name.toLower());
        // The running total is checked before it grows, so it never passes maxTotal.
        if (st.size > zip_uint64_t(lim.maxPart) || total + qint64(st.size) > lim.maxTotal)
            return fail(E_OUTOFMEMORY, QStringLiteral("ブック内のパーツ(%1)が大きすぎます").arg(name));
        const qint64 size = qint64(st.size);
        const qint64 packed = (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(st.comp_size) : 0;
        // Only parts above ratioCheckedFrom are checked. A missing compressed size counts as 0 and
        // the divisor becomes 1, which refuses such a part. Example: 20 MiB from 50 KiB gives
        // 20971520 > 200 × 51200, refused.
        if (size > lim.ratioCheckedFrom && double(size) > lim.maxRatio * double(std::max<qint64>(packed, 1)))
            return fail(E_OUTOFMEMORY, QStringLiteral("ブック内のパーツ(%1)は展開すると大きくなりすぎます").arg(name));
        total += size;
        entries.push_back({zip_uint64_t(i), name, size});
    }
    // Example: a 2 MiB file expanding to 300 MiB passes 256 MiB and 300 > 100 × 2, so it is
    // refused; a 10 MiB file expanding to 300 MiB is read.
    if (total > lim.freeExpansion && double(total) > lim.maxTotalRatio * double(file.size()))
        return fail(E_OUTOFMEMORY, QStringLiteral("ブックを展開すると%1 MiBになり、ファイルの%2 MiBに比べて大きすぎます")
                                       .arg(total >> 20)
                                       .arg(double(file.size()) / (1 << 20), 0, 'f', 1));
    for (const Entry& e : entries) {
        zip_file_t* f = zip_fopen_index(z, e.index, 0);
        if (!f) return fail(E_FAIL, bad);
        // Every byte is filled by the read below, or the check after it refuses the file.
        QByteArray bytes(e.size, Qt::Uninitialized);
        // One byte more than declared: a header that lies about the size is caught here.
        char extra;
        // A zero-size part skips the main read, but the one-byte read still runs to catch data
        // beyond the declared size.
        const zip_int64_t got = e.size ? zip_fread(f, bytes.data(), zip_uint64_t(e.size)) : 0;
        const zip_int64_t more = zip_fread(f, &extra, 1);
        zip_fclose(f);
        // A read error (-1) on either read also refuses the file; parts already appended to `out`
        // stay there.
        if (got != e.size || more != 0) return fail(E_FAIL, bad);
        out.parts.emplace_back(e.name, std::move(bytes));
    }
    return {};
}

ZipWriter::~ZipWriter() { discard(); }

// After the first call zip_ is null, so a second call or the destructor only clears what is
// already empty.
void ZipWriter::discard() {
    if (zip_) zip_discard(zip_);
    zip_ = nullptr;
    owned_.clear();
    pending_.clear();
    workDir_.reset();  // removes the folder and what is in it
}

Status ZipWriter::create(const QString& path) {
    int code = 0;
    // ZIP_EXCL makes the open fail when the path exists.
    zip_ = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (zip_) return {};
    zip_error_t error;
    // The bare code from zip_open becomes an error object so writeFailure can tell a system
    // failure from libzip's own.
    zip_error_init_with_code(&error, code);  // with errno for a failure of the system
    const Status st = writeFailure(&error, QStringLiteral("ブックのファイルを作成できません"));
    zip_error_fini(&error);
    return st;
}

// Matched without regard to case: "image1.PNG" is stored.
ZipWriter::Packing ZipWriter::packingFor(const QString& name) {
    for (const char* ext : {".png", ".jpeg", ".jpg", ".gif"})
        if (name.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) return Packing::Store;
    return Packing::Deflate;
}

Status ZipWriter::addSource(const QString& name, void* source, int level) {
    auto* src = static_cast<zip_source_t*>(source);
    // If adding fails the source is still this writer's, so it is freed here.
    const zip_int64_t idx = zip_file_add(zip_, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
        zip_source_free(src);
        return cannotAdd(zip_, name);
    }
    // -1 leaves the method the source reports; 0 stores; any other level deflates at that level.
    if (level < 0) return {};  // compressed already
    if (level == 0) zip_set_file_compression(zip_, zip_uint64_t(idx), ZIP_CM_STORE, 0);
    else zip_set_file_compression(zip_, zip_uint64_t(idx), ZIP_CM_DEFLATE, zip_uint32_t(level));
    return {};
}

Status ZipWriter::add(const QString& name, const QByteArray& bytes, Packing packing) {
    // The buffer is referenced, not copied (freep 0), hence the rule that bytes live until
    // close().
    zip_source_t* src = zip_source_buffer(zip_, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    if (!src) return cannotAdd(zip_, name);
    return addSource(name, src, packing == Packing::Store ? 0 : 6);
}

Status ZipWriter::addFile(const QString& name, const QString& file, Packing packing) {
    zip_source_t* src = zip_source_file(zip_, QFile::encodeName(file).constData(), 0, -1);
    if (!src) return cannotAdd(zip_, name);
    return addSource(name, src, packing == Packing::Store ? 0 : 6);
}

Status ZipWriter::add(const QString& name, std::string bytes) {
    // A deque keeps the addresses of earlier strings when more are pushed, so sources pointing
    // into owned_ stay valid.
    owned_.push_back(std::move(bytes));
    zip_source_t* src = zip_source_buffer(zip_, owned_.back().data(), owned_.back().size(), 0);
    if (!src) return cannotAdd(zip_, name);
    return addSource(name, src, 6);
}

namespace {

// The bytes of a packed part, in order; its files are read as they come and checked
// against their CRC-32.
struct PackedState {
    PackedPart part;
    // Index into part.pieces; reaching its size means every byte has been given.
    std::size_t piece = 0;
    std::uint64_t pos = 0;  // in the piece
    std::FILE* file = nullptr;
    std::uint32_t fileCrc = 0;
    zip_error_t error;

    void closeFile() {
        if (file) std::fclose(file);
        file = nullptr;
    }
    // Copies up to len bytes of the current piece; -1 on a read error or a damaged file.
    zip_int64_t read(char* dst, zip_uint64_t len) {
        const PackedPiece& p = part.pieces[piece];
        // An empty piece gives take 0 and is passed at once by the check after the copy.
        const std::uint64_t left = p.packedSize() - pos;
        const std::size_t take = std::size_t(std::min<std::uint64_t>(left, len));
        if (p.file.isEmpty()) {
            std::memcpy(dst, p.bytes.data() + pos, take);
        } else {
            if (!file) {
                // The file is opened at the first read of its piece and positioned at the piece's
                // offset.
                file = std::fopen(QFile::encodeName(p.file).constData(), "rb");
                if (!file || fseeko(file, off_t(p.offset), SEEK_SET) != 0) return -1;
                fileCrc = 0;
            }
            if (std::fread(dst, 1, take, file) != take) return -1;
            fileCrc = crc32Of(std::string_view(dst, take), fileCrc);
            // At the piece's last byte the file is closed and its running CRC compared with the
            // one recorded when it was packed.
            if (take == left) {
                closeFile();
                if (fileCrc != p.fileCrc) return -1;
            }
        }
        pos += take;
        if (pos == p.packedSize()) {
            ++piece;
            pos = 0;
        }
        return zip_int64_t(take);
    }
};

zip_int64_t packedCallback(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<PackedState*>(ud);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        // Opening again restarts at the first piece, so libzip may read the part more than once.
        s->piece = 0;
        s->pos = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        zip_uint64_t n = 0;
        // Fills the request across pieces; fewer than len bytes come back only at the part's end.
        while (n < len && s->piece < s->part.pieces.size()) {
            const zip_int64_t got = s->read(static_cast<char*>(data) + n, len - n);
            if (got < 0) {
                s->closeFile();
                zip_error_set(&s->error, ZIP_ER_READ, EIO);
                return -1;
            }
            n += zip_uint64_t(got);
        }
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        s->closeFile();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        // Reports the part as deflated already, with its uncompressed size and CRC, and the packed
        // length as the compressed size.
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
        st->size = s->part.size;
        st->comp_size = s->part.packedSize();
        st->crc = s->part.crc;
        st->comp_method = ZIP_CM_DEFLATE;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE:
        s->closeFile();
        zip_error_fini(&s->error);
        // libzip frees the source through this command, so the state is owned by the source once
        // it is made.
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

zip_source_t* packedSource(zip_t* z, PackedPart part) {
    auto* state = new PackedState;
    state->part = std::move(part);
    zip_error_init(&state->error);
    zip_source_t* src = zip_source_function(z, packedCallback, state);
    // Without a source nobody else would free the state.
    if (!src) {
        zip_error_fini(&state->error);
        delete state;
    }
    return src;
}

}  // namespace

Status ZipWriter::add(const QString& name, std::unique_ptr<ChunkProducer> producer) {
    // A placeholder now, so that the part keeps its place; its bytes come at close().
    zip_source_t* src = zip_source_buffer(zip_, nullptr, 0, 0);
    if (!src) return cannotAdd(zip_, name);
    const zip_int64_t idx = zip_file_add(zip_, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
        zip_source_free(src);
        return cannotAdd(zip_, name);
    }
    pending_.push_back({idx, name, std::move(producer)});
    return {};
}

Status ZipWriter::add(const QString& name, PackedPart part) {
    zip_source_t* src = packedSource(zip_, std::move(part));
    if (!src) return cannotAdd(zip_, name);
    return addSource(name, src, -1);
}

Status ZipWriter::pack(ChunkProducer& producer, std::size_t number, PackedPart& out) {
    // Runs stay in memory while the next one still fits in 4 MiB. Once the file is open every
    // later run goes there: runs of 3, 2 and 0.5 MiB put 3 in memory and 2 and 0.5 on disk. So the
    // memory piece always comes first.
    constexpr std::size_t kInMemory = std::size_t(4) << 20;  // beyond this, into a temporary file
    PackedPiece inMemory, onDisk;
    QFile file;
    const bool made = packRuns(producer, [&](PackedRun& r) {
        out.crc = crc32Combine(out.crc, r.crc, r.size);
        out.size += r.size;
        if (!file.isOpen() && inMemory.bytes.size() + r.packed.size() <= kInMemory) {
            inMemory.bytes += r.packed;
            return true;
        }
        if (!file.isOpen()) {
            // One temporary folder is shared; each part's file is named by its pending index, and
            // NewOnly refuses an existing name.
            if (!workDir_) workDir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/mobrix-xz-XXXXXX"));
            onDisk.file = workDir_->filePath(QString::number(number));
            file.setFileName(onDisk.file);
            if (!workDir_->isValid() || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
        }
        onDisk.fileCrc = crc32Of(r.packed, onDisk.fileCrc);
        onDisk.length += r.packed.size();
        return file.write(r.packed.data(), qint64(r.packed.size())) == qint64(r.packed.size());
    });
    // A refused run, a producer that reports failure, or an unflushed file fails the part.
    if (!made || producer.failed() || (file.isOpen() && !file.flush()))
        return fail(STG_E_WRITEFAULT, QStringLiteral("ブックのパーツを作成できません"));
    // The memory piece is pushed even when empty, then the file piece if any.
    out.pieces.push_back(std::move(inMemory));
    if (file.isOpen()) out.pieces.push_back(std::move(onDisk));
    out.finish();
    return {};
}

Status ZipWriter::compressPending() {
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        PackedPart part;
        Status st = pack(*pending_[i].producer, i, part);
        // The producer is released whether packing succeeded or not.
        pending_[i].producer.reset();  // what made the part goes now
        if (!st.ok()) return st;
        zip_source_t* src = packedSource(zip_, std::move(part));
        if (!src || zip_file_replace(zip_, zip_uint64_t(pending_[i].index), src, 0) < 0) {
            if (src) zip_source_free(src);
            return cannotAdd(zip_, pending_[i].name);
        }
        zip_set_file_compression(zip_, zip_uint64_t(pending_[i].index), ZIP_CM_DEFAULT, 0);
    }
    pending_.clear();
    return {};
}

Status ZipWriter::close() {
    // Placeholders must be filled before zip_close writes the archive.
    Status st = compressPending();
    if (st.ok() && zip_close(zip_) != 0) st = zipFailure(zip_, QStringLiteral("ブックを書き込めません"));
    else if (st.ok()) zip_ = nullptr;
    if (!st.ok()) {
        discard();
        return st;
    }
    // With the archive written, the owned buffers and temporary files are no longer read.
    owned_.clear();
    workDir_.reset();
    return {};
}

}  // namespace excel::xlsx
