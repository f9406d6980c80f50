#include "core/SpillArea.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>

namespace excel {

SpillArea::~SpillArea() {
    if (dir_) dir_->remove();
}

void SpillArea::enter(const Sheet& sheet) {
    if (current_ != &sheet) {
        if (const Sheet* left = current_) {
            left->spillOut();
            if (left->spilling_.valid()) {
                underWay_.push_back(left);
                if (underWay_.size() > kSpillsUnderWay) settle(*underWay_.front());
            }
        }
        current_ = &sheet;
    }
    if (sheet.spilling_.valid()) settle(sheet);
    if (!sheet.content_) sheet.loadBack();
}

void SpillArea::settle(const Sheet& sheet) {
    const auto it = std::find(underWay_.begin(), underWay_.end(), &sheet);
    if (it == underWay_.end()) return;
    underWay_.erase(it);
    sheet.settle();
}

void SpillArea::settleAll() {
    while (!underWay_.empty()) settle(*underWay_.front());
}

void SpillArea::forget(const Sheet* sheet) {
    if (current_ == sheet) current_ = nullptr;
    settle(*sheet);
}

QString SpillArea::newFile() {
    if (!dir_) {
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/mobrix-xl-XXXXXX"));
        if (!dir->isValid()) return {};
        dir_ = std::move(dir);
    }
    return dir_->filePath(QString::number(next_++));
}

namespace {

constexpr std::uint32_t kMagic = 0x4C505331;  // "1SPL"

template <class T> void put(std::string& out, T v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

class Reader {
public:
    Reader(const char* p, std::size_t n) : p_(p), end_(p + n) {}
    template <class T> bool get(T& v) {
        if (std::size_t(end_ - p_) < sizeof v) return false;
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return true;
    }
    bool bytes(std::size_t n, std::string_view& v) {
        if (std::size_t(end_ - p_) < n) return false;
        v = {p_, n};
        p_ += n;
        return true;
    }
    bool atEnd() const { return p_ == end_; }

private:
    const char* p_;
    const char* end_;
};

// The serialised size, so that the buffer is allocated once.
std::size_t serialisedSize(const SheetContent& content) {
    constexpr std::size_t cellHead = sizeof(Cell::col0) + 1 + sizeof(Cell::style) + 4;
    std::size_t n = 12 + content.columns.size() * (sizeof(double) + sizeof(std::uint32_t));
    for (const auto& cells : content.rows) {
        n += 4 + cells.size() * cellHead;
        for (const Cell& c : cells)
            if (c.hasText) n += c.text.length;
    }
    return n;
}

}  // namespace

bool writeSpillFile(const QString& path, const SheetContent& content) {
    std::string raw;
    raw.reserve(serialisedSize(content));
    put(raw, kMagic);
    put(raw, std::uint32_t(content.columns.size()));
    for (const ColumnFormat& c : content.columns) {
        put(raw, c.chars);
        put(raw, c.style);
    }
    put(raw, std::uint32_t(content.rows.size()));
    for (const auto& cells : content.rows) {
        put(raw, std::uint32_t(cells.size()));
        for (const Cell& c : cells) {
            put(raw, c.col0);
            put(raw, std::uint8_t(c.hasText));
            put(raw, c.style);
            const std::string_view t = c.hasText ? content.arena.view(c.text) : std::string_view();
            put(raw, std::uint32_t(t.size()));
            raw.append(t);
        }
    }
    if (raw.size() > std::size_t(std::numeric_limits<int>::max())) return false;
    const QByteArray packed = qCompress(reinterpret_cast<const uchar*>(raw.data()), qsizetype(raw.size()), 1);
    std::string().swap(raw);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    if (file.write(packed) != packed.size() || !file.flush()) {
        file.close();
        file.remove();
        return false;
    }
    return true;
}

bool readSpillFile(const QString& path, SheetContent& out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray raw = qUncompress(file.readAll());
    Reader in(raw.constData(), std::size_t(raw.size()));
    std::uint32_t magic = 0, columns = 0, rows = 0;
    if (!in.get(magic) || magic != kMagic || !in.get(columns)) return false;
    if (columns != 0 && columns != std::uint32_t(kMaxColumns)) return false;
    out.columns.resize(columns);
    for (ColumnFormat& c : out.columns)
        if (!in.get(c.chars) || !in.get(c.style)) return false;
    if (!in.get(rows) || rows > std::uint32_t(kMaxRows)) return false;
    out.rows.resize(rows);
    for (auto& cells : out.rows) {
        std::uint32_t n = 0;
        if (!in.get(n) || n > std::uint32_t(kMaxColumns)) return false;
        cells.resize(n);
        for (Cell& c : cells) {
            std::uint8_t has = 0;
            std::uint32_t length = 0;
            std::string_view text;
            if (!in.get(c.col0) || !in.get(has) || !in.get(c.style) || !in.get(length) || !in.bytes(length, text))
                return false;
            c.hasText = has != 0;
            c.text = out.arena.add(text);
        }
    }
    return in.atEnd();
}

}  // namespace excel
