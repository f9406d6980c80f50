#include "xlsx/Zip.h"

#include <zip.h>

#include <QSet>
#include <cstring>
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

}  // namespace

Status ZipWriter::add(const QString& name, std::unique_ptr<ChunkProducer> producer) {
    auto* state = new StreamState;
    state->producer = std::move(producer);
    zip_error_init(&state->error);
    zip_source_t* src = zip_source_function(zip_, streamCallback, state);
    if (!src) {
        zip_error_fini(&state->error);
        delete state;
        return zipFailure(zip_, name);
    }
    return addSource(name, src, 1);  // big generated parts trade a little size for much speed
}

Status ZipWriter::close() {
    if (zip_close(zip_) != 0) {
        Status st = zipFailure(zip_, QStringLiteral("cannot write the workbook"));
        discard();
        return st;
    }
    zip_ = nullptr;
    owned_.clear();
    return {};
}

}  // namespace excel::xlsx
