/*
 * Parks lists of compared line pairs in one temporary file and reads them back. Pack writes a
 * CategorySorList into a block, keeping each text in its own encoding and storing a compare text
 * equal to the source only once. Store appends the block at m_end of a temporary file created on
 * first use, and records where it went. Park does both and then empties the list. Fetch reads a
 * block into a reused QString buffer, checks its counts and lengths against the block size, and
 * rebuilds lines whose texts refer into that buffer.
 */
#include "engine/text/LineSpill.h"

#include <QDir>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "engine/text/TextMatch.h"
#include "engine/textline/BufferShelf.h"

// A parked list is one block: the line count (8 bytes), a fixed-size head per
// line, then the texts of the lines in order, each padded to an even number
// of bytes so that UTF-16 texts stay aligned when the block is read back into
// a QString's storage.

namespace {

// The kind stored for each text in a LineHead. kSameAsSource is only set for a compare text, by
// Pack.
enum : uint8_t { kEmpty, kLatin1, kUtf8, kUtf16, kSameAsSource };

struct LineHead {
    int32_t sorNo;
    int32_t exclusion;
    int32_t state;
    int32_t comNo;
    uint32_t sorUnits;  // length in units of its kind
    uint32_t comUnits;
    uint8_t sorKind;
    uint8_t comKind;
    uint8_t pad[2];
};
// The block layout depends on this size: four int32, two uint32 and four bytes make 28.
static_assert(sizeof(LineHead) == 28 && std::is_trivially_copyable_v<LineHead>);

constexpr qsizetype kCountBytes = 8;

struct Piece {
    uint8_t kind = kEmpty;
    const char* data = nullptr;
    qsizetype bytes = 0;
    qsizetype units = 0;
};

Piece pieceOf(const LineText& text)
{
    // An empty text of any encoding becomes kEmpty, with no bytes written.
    return text.view().visit([](auto view) -> Piece {
        using View = decltype(view);
        if (view.isEmpty())
            return {};
        const auto* data = reinterpret_cast<const char*>(view.data());
        // UTF-16 takes two bytes per unit; Latin-1 and UTF-8 take one.
        if constexpr (std::is_same_v<View, QStringView>)
            return {kUtf16, data, view.size() * 2, view.size()};
        else if constexpr (std::is_same_v<View, QLatin1StringView>)
            return {kLatin1, data, view.size(), view.size()};
        else
            return {kUtf8, data, view.size(), view.size()};
    });
}

bool samePiece(const Piece& a, const Piece& b)
{
    // The kinds must match, so equal bytes in different encodings are never merged.
    return a.kind == b.kind && a.bytes == b.bytes &&
           (a.bytes == 0 || std::memcmp(a.data, b.data, size_t(a.bytes)) == 0);
}

// Rounds up to even: 5 gives 6, and 6 stays 6.
qsizetype padded(qsizetype bytes) { return bytes + (bytes & 1); }

qsizetype bytesOf(uint8_t kind, uint32_t units)
{
    switch (kind) {
    case kEmpty:
    case kSameAsSource:
        return 0;
    case kLatin1:
    case kUtf8:
        return units;
    case kUtf16:
        return qsizetype(units) * 2;
    default:
        // An unknown kind can only come from a damaged block; the exception leaves Fetch.
        throw std::runtime_error("a parked line list is damaged");
    }
}

LineText textOf(uint8_t kind, const char* data, uint32_t units)
{
    switch (kind) {
    case kLatin1:
        // The rebuilt text refers into data; the list keeps that buffer through KeepText.
        return QAnyStringView(QLatin1StringView(data, units));
    case kUtf8:
        return QAnyStringView(QUtf8StringView(data, units));
    case kUtf16:
        return LineText(QStringView(reinterpret_cast<const char16_t*>(data), units));
    default:
        return LineText();
    }
}

}  // namespace

CLineSpill::CLineSpill() = default;
CLineSpill::~CLineSpill() = default;

bool CLineSpill::Pack(const CategorySorList& lines, QByteArray& block)
{
    try {
        // An empty list gives an empty block. Store then writes nothing, and Fetch of a zero-byte
        // block returns an empty list.
        if (lines.empty()) {
            block.resize(0);
            return true;
        }
        // One pass: the texts go behind the heads into room that grows when the
        // guess (the kept files' size) is short; the block is cut to its end.
        const qsizetype headBytes = kCountBytes + qsizetype(lines.size() * sizeof(LineHead));
        // Two bytes per line allow for padding both texts of every line.
        const qsizetype guess = headBytes + lines.KeptBytes() + qsizetype(lines.size()) * 2;
        BufferShelf::TakeShelved(block, size_t(guess));
        block.resize(guess);
        const uint64_t count = lines.size();
        std::memcpy(block.data(), &count, sizeof count);
        qsizetype head = kCountBytes;
        qsizetype at = headBytes;
        for (const CategorySor& line : lines) {
            const Piece sor = pieceOf(line.m_strSorText);
            Piece com = pieceOf(line.m_strComText);
            // A length that does not fit the head's uint32 fails the pack. Park then returns false
            // and the list stays in memory.
            if (sor.units > std::numeric_limits<uint32_t>::max() || com.units > std::numeric_limits<uint32_t>::max())
                return false;
            // The compare text is dropped only when the source is non-empty; Fetch gives it the
            // source's text.
            if (sor.kind != kEmpty && samePiece(sor, com))
                com = {kSameAsSource, nullptr, 0, 0};
            const qsizetype need = padded(sor.bytes) + padded(com.bytes);
            if (at + need > block.size())
                block.resize(std::max(block.size() * 2, at + need));
            char* const base = block.data();
            const LineHead h{line.m_nSorNo, line.m_nExclusion, line.m_nState, line.m_nComNo,
                             uint32_t(sor.units), uint32_t(com.units), sor.kind, com.kind, {0, 0}};
            std::memcpy(base + head, &h, sizeof h);
            head += sizeof h;
            const Piece* const pieces[] = {&sor, &com};
            for (const Piece* p : pieces) {
                if (p->bytes > 0)
                    std::memcpy(base + at, p->data, size_t(p->bytes));
                // The padding byte is zeroed so the block holds no undefined bytes.
                if (p->bytes & 1)
                    base[at + p->bytes] = 0;
                at += padded(p->bytes);
            }
        }
        // The block is cut to the bytes used, which Store writes and records.
        block.resize(at);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CLineSpill::Store(const QByteArray& block, stParkedLines& where)
{
    where = stParkedLines();
    // The file is made on the first Store, with XXXXXX replaced by a unique part, and it lasts
    // until Clear.
    if (!m_file) {
        auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/mobrix-lines-XXXXXX"));
        if (!file->open())
            return false;
        m_file = std::move(file);
        m_end = 0;
    }
    // Written from its bytes: QFile would keep a large QByteArray shared while it writes.
    if (!block.isEmpty() && (!m_file->seek(m_end) || m_file->write(block.constData(), block.size()) != block.size()))
        return false;
    where = {true, m_end, block.size()};
    // Blocks lie back to back, and no offset is reused until Clear drops the file.
    m_end += block.size();
    return true;
}

bool CLineSpill::Park(CategorySorList& lines, stParkedLines& where)
{
    where = stParkedLines();
    // The block is made in memory kept from list to list: fresh pages are dear.
    if (!Pack(lines, m_writeBlock) || !Store(m_writeBlock, where))
        return false;
    // The list is freed only after its block was stored.
    lines = CategorySorList();
    return true;
}

void CLineSpill::Fetch(const stParkedLines& where, CategorySorList& lines)
{
    // A list that was never parked is left as it is.
    if (!where.parked)
        return;
    lines = CategorySorList();
    if (where.bytes == 0)
        return;
    // A block too short to hold its count, or a missing file, cannot be read back and throws.
    if (where.bytes < kCountBytes || !m_file || !m_file->seek(where.offset))
        throw std::runtime_error("the compared lines of a file could not be read back");
    // Read into the buffer of the list fetched before, once that list is gone.
    if (!m_readBuffer.isDetached())
        m_readBuffer = QString();
    // (bytes + 1) / 2 characters hold every byte: 57 bytes need 29 characters, which is 58 bytes.
    m_readBuffer.resize((where.bytes + 1) / 2);
    char* const base = reinterpret_cast<char*>(m_readBuffer.data());
    if (m_file->read(base, where.bytes) != where.bytes)
        throw std::runtime_error("the compared lines of a file could not be read back");
    // The texts refer into the buffer: the list keeps it.
    lines.KeepText(QString(m_readBuffer));

    uint64_t count = 0;
    std::memcpy(&count, base, sizeof count);
    const char* const end = base + where.bytes;
    const char* head = base + kCountBytes;
    // The count is checked against the room for heads before any head is read, so head never runs
    // past end.
    if (count > uint64_t(where.bytes - kCountBytes) / sizeof(LineHead))
        throw std::runtime_error("a parked line list is damaged");
    const char* text = head + count * sizeof(LineHead);
    lines.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        LineHead h;
        std::memcpy(&h, head, sizeof h);
        head += sizeof h;
        const qsizetype sorBytes = bytesOf(h.sorKind, h.sorUnits);
        const qsizetype comBytes = bytesOf(h.comKind, h.comUnits);
        // Each line's texts are checked against the bytes left before they are viewed.
        if (padded(sorBytes) + padded(comBytes) > end - text)
            throw std::runtime_error("a parked line list is damaged");
        CategorySor line;
        line.m_nSorNo = h.sorNo;
        line.m_nExclusion = h.exclusion;
        line.m_nState = h.state;
        line.m_nComNo = h.comNo;
        line.m_strSorText = textOf(h.sorKind, text, h.sorUnits);
        text += padded(sorBytes);
        // A kSameAsSource compare text shares the source's text.
        line.m_strComText = h.comKind == kSameAsSource ? line.m_strSorText : textOf(h.comKind, text, h.comUnits);
        text += padded(comBytes);
        lines.push_back(std::move(line));
    }
}

void CLineSpill::Clear()
{
    // Resetting closes the temporary file; every recorded stParkedLines position is useless
    // afterwards.
    m_file.reset();
    m_end = 0;
    m_writeBlock = QByteArray();
    m_readBuffer = QString();
}
