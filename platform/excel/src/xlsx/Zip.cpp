#include "xlsx/Zip.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace excel::xlsx {

ZipLimits& zipLimits() {
    static ZipLimits limits;
    return limits;
}

namespace {

Status fail(HRESULT hr, const QString& why) { return {hr, why}; }

Status zipFailure(zip_t* z, const QString& what) {
    return fail(STG_E_WRITEFAULT, what + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(z)));
}

}  // namespace

Status readZip(const QByteArray& file, Package& out) {
    const ZipLimits& lim = zipLimits();
    const QString bad = QStringLiteral("the file is not an Office Open XML workbook");
    if (file.size() > lim.maxFile) return fail(E_OUTOFMEMORY, QStringLiteral("the file is too large"));
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(file.constData(), zip_uint64_t(file.size()), 0, &err);
    if (!src) return fail(E_OUTOFMEMORY, bad);
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    zip_error_fini(&err);
    if (!z) {
        zip_source_free(src);
        return fail(E_FAIL, bad);
    }
    struct Closer {
        zip_t* z;
        ~Closer() { zip_discard(z); }
    } closer{z};

    const zip_int64_t count = zip_get_num_entries(z, 0);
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
        if (seen.contains(name.toLower())) return fail(E_FAIL, bad);
        seen.insert(name.toLower());
        if (st.size > zip_uint64_t(lim.maxPart) || total + qint64(st.size) > lim.maxTotal)
            return fail(E_OUTOFMEMORY, QStringLiteral("a part of the workbook is too large: ") + name);
        const qint64 size = qint64(st.size);
        const qint64 packed = (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(st.comp_size) : 0;
        if (size > lim.ratioCheckedFrom && double(size) > lim.maxRatio * double(std::max<qint64>(packed, 1)))
            return fail(E_OUTOFMEMORY, QStringLiteral("a part of the workbook expands too much: ") + name);
        total += size;
        entries.push_back({zip_uint64_t(i), name, size});
    }
    if (total > lim.freeExpansion && double(total) > lim.maxTotalRatio * double(file.size()))
        return fail(E_OUTOFMEMORY, QStringLiteral("the workbook expands too much: %1 MiB from a file of %2 MiB")
                                       .arg(total >> 20)
                                       .arg(double(file.size()) / (1 << 20), 0, 'f', 1));
    for (const Entry& e : entries) {
        zip_file_t* f = zip_fopen_index(z, e.index, 0);
        if (!f) return fail(E_FAIL, bad);
        QByteArray bytes(e.size, Qt::Uninitialized);
        // One byte more than declared: a header that lies about the size is caught here.
        char extra;
        const zip_int64_t got = e.size ? zip_fread(f, bytes.data(), zip_uint64_t(e.size)) : 0;
        const zip_int64_t more = zip_fread(f, &extra, 1);
        zip_fclose(f);
        if (got != e.size || more != 0) return fail(E_FAIL, bad);
        out.parts.emplace_back(e.name, std::move(bytes));
    }
    return {};
}

ZipWriter::~ZipWriter() { discard(); }

void ZipWriter::discard() {
    if (zip_) zip_discard(zip_);
    zip_ = nullptr;
    owned_.clear();
    pending_.clear();
    dropWorkerArchives();
}

void ZipWriter::dropWorkerArchives() {
    for (zip_t* z : workerArchives_) zip_discard(z);
    workerArchives_.clear();
    workDir_.reset();  // removes the folder and what is in it
}

Status ZipWriter::create(const QString& path) {
    int error = 0;
    zip_ = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!zip_) return fail(STG_E_WRITEFAULT, QStringLiteral("cannot create ") + path);
    return {};
}

ZipWriter::Packing ZipWriter::packingFor(const QString& name) {
    for (const char* ext : {".png", ".jpeg", ".jpg", ".gif"})
        if (name.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) return Packing::Store;
    return Packing::Deflate;
}

Status ZipWriter::addSource(const QString& name, void* source, int level) {
    auto* src = static_cast<zip_source_t*>(source);
    const zip_int64_t idx = zip_file_add(zip_, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
        zip_source_free(src);
        return zipFailure(zip_, QStringLiteral("cannot add ") + name);
    }
    if (level == 0) zip_set_file_compression(zip_, zip_uint64_t(idx), ZIP_CM_STORE, 0);
    else zip_set_file_compression(zip_, zip_uint64_t(idx), ZIP_CM_DEFLATE, zip_uint32_t(level));
    return {};
}

Status ZipWriter::add(const QString& name, const QByteArray& bytes, Packing packing) {
    zip_source_t* src = zip_source_buffer(zip_, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    if (!src) return zipFailure(zip_, name);
    return addSource(name, src, packing == Packing::Store ? 0 : 6);
}

Status ZipWriter::addFile(const QString& name, const QString& file, Packing packing) {
    zip_source_t* src = zip_source_file(zip_, QFile::encodeName(file).constData(), 0, -1);
    if (!src) return zipFailure(zip_, QStringLiteral("cannot add ") + name);
    return addSource(name, src, packing == Packing::Store ? 0 : 6);
}

Status ZipWriter::add(const QString& name, std::string bytes) {
    owned_.push_back(std::move(bytes));
    zip_source_t* src = zip_source_buffer(zip_, owned_.back().data(), owned_.back().size(), 0);
    if (!src) return zipFailure(zip_, name);
    return addSource(name, src, 6);
}

namespace {

struct StreamState {
    std::unique_ptr<ChunkProducer> producer;
    std::string chunk;
    std::size_t pos = 0;
    bool done = false;
    zip_error_t error;
};

zip_int64_t streamCallback(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<StreamState*>(ud);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        return 0;
    case ZIP_SOURCE_READ: {
        zip_uint64_t n = 0;
        auto* dst = static_cast<char*>(data);
        while (n < len) {
            if (s->pos == s->chunk.size()) {
                if (s->done) break;
                if (!s->producer) {  // opened again after it was closed
                    zip_error_set(&s->error, ZIP_ER_READ, EIO);
                    return -1;
                }
                s->chunk.clear();
                s->pos = 0;
                s->done = !s->producer->next(s->chunk);
                if (s->done && s->producer->failed()) {
                    zip_error_set(&s->error, ZIP_ER_READ, EIO);
                    return -1;
                }
                continue;
            }
            const std::size_t take = std::min<std::size_t>(len - n, s->chunk.size() - s->pos);
            std::memcpy(dst + n, s->chunk.data() + s->pos, take);
            s->pos += take;
            n += take;
        }
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        // The part is written: what made it goes now, not when the whole archive is closed,
        // so that a workbook of many sheets never holds them all at once.
        s->producer.reset();
        std::string().swap(s->chunk);
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&s->error);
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

// A source that streams the producer's bytes (freed with the source).
zip_source_t* streamSource(zip_t* z, std::unique_ptr<ChunkProducer> producer) {
    auto* state = new StreamState;
    state->producer = std::move(producer);
    zip_error_init(&state->error);
    zip_source_t* src = zip_source_function(z, streamCallback, state);
    if (!src) {
        zip_error_fini(&state->error);
        delete state;
    }
    return src;
}

// Compresses the parts, in order, into a new zip at `path`, one entry each.
Status compressShare(const QString& path, std::vector<std::unique_ptr<ChunkProducer>*> parts) {
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!z) return fail(STG_E_WRITEFAULT, QStringLiteral("cannot create ") + path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        zip_source_t* src = streamSource(z, std::move(*parts[i]));
        const zip_int64_t idx = src ? zip_file_add(z, std::to_string(i).c_str(), src, 0) : -1;
        if (idx < 0) {
            if (src) zip_source_free(src);
            Status st = zipFailure(z, QStringLiteral("cannot compress a part"));
            zip_discard(z);
            return st;
        }
        zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_DEFLATE, 1);  // big generated parts: speed first
    }
    if (zip_close(z) != 0) {
        Status st = zipFailure(z, QStringLiteral("cannot write the workbook"));
        zip_discard(z);
        return st;
    }
    return {};
}

}  // namespace

Status ZipWriter::add(const QString& name, std::unique_ptr<ChunkProducer> producer) {
    // A placeholder now, so that the part keeps its place; its bytes come at close().
    zip_source_t* src = zip_source_buffer(zip_, nullptr, 0, 0);
    if (!src) return zipFailure(zip_, name);
    const zip_int64_t idx = zip_file_add(zip_, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
        zip_source_free(src);
        return zipFailure(zip_, QStringLiteral("cannot add ") + name);
    }
    pending_.push_back({idx, std::move(producer)});
    return {};
}

Status ZipWriter::compressPending() {
    if (pending_.empty()) return {};
    const std::size_t workers = std::min<std::size_t>(pending_.size(), std::max(1u, std::thread::hardware_concurrency()));
    if (workers > 1) {
        workDir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/mobrix-xz-XXXXXX"));
        if (!workDir_->isValid()) workDir_.reset();
    }
    if (!workDir_) {  // one part, or no room for workers: streamed and compressed by zip_close
        for (Pending& p : pending_) {
            zip_source_t* src = streamSource(zip_, std::move(p.producer));
            if (!src || zip_file_replace(zip_, zip_uint64_t(p.index), src, 0) < 0) {
                if (src) zip_source_free(src);
                return zipFailure(zip_, QStringLiteral("cannot add a part"));
            }
            zip_set_file_compression(zip_, zip_uint64_t(p.index), ZIP_CM_DEFLATE, 1);
        }
        pending_.clear();
        return {};
    }
    // Worker w takes parts w, w + workers, ...: the parts of one worker are made one at a time.
    std::vector<Status> results(workers);
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w) {
        std::vector<std::unique_ptr<ChunkProducer>*> share;
        for (std::size_t i = w; i < pending_.size(); i += workers) share.push_back(&pending_[i].producer);
        threads.emplace_back([&results, w, share = std::move(share), path = workDir_->filePath(QString::number(w))] {
            results[w] = compressShare(path, share);
        });
    }
    for (std::thread& t : threads) t.join();
    for (const Status& st : results)
        if (!st.ok()) return st;
    for (std::size_t w = 0; w < workers; ++w) {
        int error = 0;
        zip_t* r = zip_open(QFile::encodeName(workDir_->filePath(QString::number(w))).constData(), ZIP_RDONLY, &error);
        if (!r) return fail(STG_E_READFAULT, QStringLiteral("cannot read back the compressed parts"));
        workerArchives_.push_back(r);
    }
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        // The whole entry: its compressed bytes are copied as they are.
        zip_source_t* src = zip_source_zip(zip_, workerArchives_[i % workers], zip_uint64_t(i / workers), 0, 0, -1);
        if (!src || zip_file_replace(zip_, zip_uint64_t(pending_[i].index), src, 0) < 0) {
            if (src) zip_source_free(src);
            return zipFailure(zip_, QStringLiteral("cannot add a part"));
        }
    }
    pending_.clear();
    return {};
}

Status ZipWriter::close() {
    Status st = compressPending();
    if (st.ok() && zip_close(zip_) != 0) st = zipFailure(zip_, QStringLiteral("cannot write the workbook"));
    else if (st.ok()) zip_ = nullptr;
    if (!st.ok()) {
        discard();
        return st;
    }
    owned_.clear();
    dropWorkerArchives();
    return {};
}

}  // namespace excel::xlsx
