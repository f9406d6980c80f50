/*
 * Reads a source and a compare text file, edits each line by the file's exclusion rules, and pairs
 * the lines into one result list per pair. CompareText drives it: the compare file is read on a
 * pool worker while useSourceFile reads and edits the source lines, then matchCompareFile builds a
 * hash table of the source edited texts, pairs equal lines as each compare line is read, drops
 * pairs whose compare numbers fall, pairs the gaps by position and inserts the untaken compare
 * lines. Line texts are views into the file contents, which the list keeps, or into its text
 * store. The matcher's tables go back to BufferShelf between files, and FileSettingRead must run
 * before each file is read because it replaces the rule map used by the edits.
 */
#include "engine/text/TextMatch.h"

#include <algorithm>
#include <bit>
#include <type_traits>

#include "common/Log.h"
#include "engine/textline/BufferShelf.h"
#include "engine/textline/TextFile.h"
#include "win/workerpool.h"

using ColmunedString::CCsvString;
using ColmunedString::CFixedColDef;
using ColmunedString::CFixedString;
using ColmunedString::kLineRemoved;
using ColmunedString::kRestOfLine;

namespace {

// Leading white space, an optional sign, then the leading digits (0 when none).
int64_t readDecimal(const QString& text)
{
    // Example: " -12x" skips the space, takes the sign, reads 12 and stops at 'x', giving -12;
    // text with no digits gives 0.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    int64_t value = 0;
    // Each step clamps at 2^40, so a long run of digits cannot overflow int64_t.
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
        value = std::min<int64_t>(value * 10 + (text.at(i).unicode() - u'0'), INT64_C(1) << 40);
    return negative ? -value : value;
}

void logError(const char* operation, const std::exception& e)
{
    WriteLog(QStringLiteral("E"), QLatin1String(operation) + QStringLiteral("\t") + ExceptionMessage(e));
}

// The number of lines ForEachLine will find in units.
template <class Unit>
size_t countLines(const Unit* p, qsizetype size)
{
    // The count matches ForEachLine: "a\nb" has one newline plus an unterminated last line, so 2;
    // "a\n" gives 1; empty content gives 0.
    const auto n = static_cast<size_t>(std::count(p, p + size, Unit('\n')));
    return n + (size > 0 && p[size - 1] != Unit('\n') ? 1 : 0);
}

size_t countLines(const TextFile::Content& content)
{
    if (content.isUtf8)
        return countLines(content.utf8().data(), content.utf8().size());
    return countLines(reinterpret_cast<const char16_t*>(content.text.constData()), content.text.size());
}

// A line of a UTF-8 file: ASCII lines are seen as Latin-1, which compares and
// converts fastest.
LineText utf8Line(QByteArrayView bytes, bool ascii)
{
    // Both branches wrap the same bytes without copying; only the view's encoding tag differs.
    if (ascii)
        return QAnyStringView(QLatin1StringView(bytes));
    return QAnyStringView(QUtf8StringView(bytes));
}

// Calls f(line, start, length, ascii) for every line of a file as read.
template <class F>
void forEachContentLine(const TextFile::Content& content, F&& f)
{
    if (content.isUtf8) {
        const QByteArrayView bytes = content.utf8();
        TextFile::ForEachLine(bytes, [&](QByteArrayView view) {
            // A file known to be all ASCII skips the per-line scan.
            const bool ascii = content.isAscii || TextFile::IsAscii(view);
            // The start is an offset in bytes for UTF-8 and in UTF-16 units otherwise, which is
            // what ComLine::start stores.
            f(utf8Line(view, ascii), view.data() - bytes.data(), view.size(), ascii);
        });
    } else {
        const QChar* text = content.text.constData();
        TextFile::ForEachLine(QStringView(content.text), [&](QStringView view) {
            f(LineText(view), view.data() - text, view.size(), false);
        });
    }
}

// A QString of a text without copying when it is UTF-16 already.
QString rawString(const LineText& text)
{
    return text.view().visit([](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>)
            return QString::fromRawData(view.data(), view.size());
        else
            return view.toString();
    });
}

// LineHash of a text in any encoding.
uint32_t hashOf(const LineText& text)
{
    return text.view().visit([](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QUtf8StringView>) {
            // A UTF-8 line is decoded first so that the hash runs over UTF-16 units; Latin-1 bytes
            // equal their UTF-16 units, so the same characters hash the same in every encoding,
            // which the key table needs when source and compare files differ in encoding.
            return LineHash(view.toString());
        } else {
            uint32_t h = 0;
            uint32_t a = 63689;
            for (qsizetype i = 0, n = view.size(); i < n; ++i) {
                if constexpr (std::is_same_v<View, QStringView>)
                    h = h * a + view.utf16()[i];
                else
                    h = h * a + static_cast<unsigned char>(view.data()[i]);
                // The multiplier changes on every unit, so the hash depends on the position of
                // each character, not just on which characters occur.
                a *= 378551;
            }
            return h;
        }
    });
}

// Matching tables go back to the shelf between files.
template <class T>
void release(std::vector<T>& v)
{
    BufferShelf::GiveBack(v);
}

}  // namespace

uint32_t LineHash(const QString& text)
{
    return hashOf(LineText(QStringView(text)));
}

QStringView CTextStore::Store(QStringView text)
{
    // An empty text takes no room and no block.
    if (text.isEmpty())
        return QStringView();
    if (m_left < text.size()) {
        // Blocks grow from small (a short file wastes little) to a few megabytes.
        const qsizetype previous = m_blocks.empty() ? 0 : m_blocks.back().capacity();
        // Example: the first block reserves 4096 units, the next 8192, doubling up to 2^21 units;
        // a text longer than that gets a block of exactly its own size.
        const qsizetype size = std::max(std::clamp<qsizetype>(previous * 2, 4096, 1 << 21), text.size());
        QString block;
        block.reserve(size);
        if (size >= (1 << 20))
            TextFile::AdviseHugePages(block.constData(), size_t(size) * 2);
        // The real capacity may exceed the reserved size; m_left counts all of it so the block is
        // filled before a new one is made.
        m_left = block.capacity();
        m_blocks.push_back(std::move(block));
    }
    // Appending within the reserved capacity never moves the block's data.
    QString& block = m_blocks.back();
    const qsizetype at = block.size();
    // The block never grows past its capacity here, so views returned earlier stay valid.
    block.append(text);
    m_left -= text.size();
    return QStringView(block.constData() + at, text.size());
}

void CTextStore::clear()
{
    m_blocks.clear();
    m_left = 0;
}

CategorySorList::~CategorySorList() { clear(); }

CategorySorList& CategorySorList::operator=(CategorySorList&& other) noexcept
{
    if (this != &other) {
        // Clearing first returns this list's buffers to the shelf before they are replaced.
        clear();
        m_items = std::move(other.m_items);
        m_texts = std::move(other.m_texts);
        m_bytes = std::move(other.m_bytes);
        m_store = std::move(other.m_store);
    }
    return *this;
}

qsizetype CategorySorList::KeptBytes() const
{
    qsizetype bytes = 0;
    for (const QString& text : m_texts)
        bytes += text.size() * 2;
    for (const QByteArray& file : m_bytes)
        bytes += file.size();
    return bytes;
}

void CategorySorList::reserve(size_t count)
{
    if (count <= m_items.capacity())
        return;
    // An empty table can take a shelved buffer of at least the requested bytes instead of
    // allocating.
    if (m_items.empty())
        BufferShelf::TakeShelved(m_items, count * sizeof(CategorySor));
    else
        m_items.reserve(count);
    TextFile::AdviseHugePages(m_items.data(), m_items.capacity() * sizeof(CategorySor));
}

void CategorySorList::clear()
{
    // Lines are dropped before the kept files and the store, whose texts they view.
    BufferShelf::GiveBack(m_items);
    m_texts.clear();
    for (QByteArray& bytes : m_bytes)
        BufferShelf::GiveBack(bytes);
    m_bytes.clear();
    m_store.clear();
}

bool CTextMatcher::FileSettingRead(const QString&, int32_t& fileType, char16_t& delimiter,
                                   char16_t& quote)
{
    // The base class has no project, so every file is read as plain lines without rules.
    return UseFileSetting(nullptr, fileType, delimiter, quote);
}

void CTextMatcher::ClearFileSetting()
{
    m_mapRules.RemoveAll();
    m_FixedColumns.clear();
}

bool CTextMatcher::UseFileSetting(const stTextFileSetting* setting, int32_t& fileType,
                                  char16_t& delimiter, char16_t& quote)
{
    // Rules and columns of the previous file are always dropped, even when the new setting is
    // null.
    ClearFileSetting();
    if (!setting) {
        fileType = fileTypePlain;
        delimiter = 0;
        quote = 0;
        return true;
    }
    const int64_t type = readDecimal(setting->FileType);
    // "0" gives fixed-width, "1" separated, any other number plain; text without leading digits
    // reads as 0 and so as fixed-width.
    fileType = type == 0 ? fileTypeFixed : type == 1 ? fileTypeSeparated : fileTypePlain;

    for (const ExcludeInfo::stRuleRecord& record : setting->Exc) {
        if (ExcludeInfo::CExcludeInfo* rule = ExcludeInfo::BuildRule(record))
            m_mapRules.Add(rule);  // a rule that does not compile is left out
    }

    switch (readDecimal(setting->QuotationMK)) {
    case 1: quote = u'\''; break;
    case 2: quote = 0; break;
    default: quote = u'"'; break;
    }
    switch (readDecimal(setting->DelimiterID)) {
    case 1: delimiter = u';'; break;
    case 2: delimiter = u','; break;
    case 3: delimiter = u' '; break;
    // Code 4 takes the first character of Delimiter, or 0 when Delimiter is empty.
    case 4: delimiter = setting->Delimiter.isEmpty() ? 0 : setting->Delimiter.at(0).unicode(); break;
    default: delimiter = u'\t'; break;
    }

    // Column k starts behind the widths before it; the last one takes the rest
    // of the line. Widths below 0 count as 0, positions stay inside 32 bits.
    int64_t start = 1;
    const size_t count = setting->Fix.size();
    for (size_t k = 0; k < count; ++k) {
        // Example: widths {3, 5, 2} give columns (1, 3), (4, 5) and (9, rest of line); a width of
        // -4 counts as 0.
        const int64_t width = std::max<int32_t>(setting->Fix[k], 0);
        // The start is capped at kRestOfLine so that large width sums do not wrap in 32 bits.
        const auto start32 = static_cast<int32_t>(std::min<int64_t>(start, kRestOfLine));
        m_FixedColumns.emplace_back(start32, k + 1 == count ? kRestOfLine : static_cast<int32_t>(width));
        start += width;
    }
    return true;
}

void CTextMatcher::ApplyLineExclusions(int32_t fileType, const QString& line, char16_t delimiter,
                                       char16_t quote, QString& edited, int32_t& exclusion) const
{
    edited = line;
    // Plain files and files without rules keep the line as read.
    if ((fileType == fileTypeFixed || fileType == fileTypeSeparated) && !m_mapRules.IsEmpty()) {
        // The collected-rule list is reused from call to call; being thread_local, each thread has
        // its own.
        thread_local ExcludeInfo::CExcludeInfoPtrs rules;
        // Collect reports whether any rule applies to the line; only then is the line split into
        // columns and edited.
        if (m_mapRules.Collect(line, rules)) {
            if (fileType == fileTypeFixed) {
                CFixedString text(line, m_FixedColumns);
                ExcludeInfo::ApplyExclusions(&rules, text);
                edited = text.GetEditedText();
            } else {
                CCsvString text(line, delimiter, quote);
                ExcludeInfo::ApplyExclusions(&rules, text);
                edited = text.GetEditedText();
            }
        }
    }
    // The rules mark a wholly removed line by an edited text of the single kLineRemoved character;
    // otherwise any change in the text makes the flag exclusionPart.
    if (edited.size() == 1 && edited.at(0) == QChar(kLineRemoved))
        exclusion = exclusionLine;
    else
        exclusion = edited == line ? exclusionNone : exclusionPart;
}

int32_t CTextMatcher::editLine(int32_t fileType, const LineText& line, char16_t delimiter,
                               char16_t quote, QString& edited) const
{
    // This early return keeps the common case free of QString conversion and leaves edited
    // untouched, so callers use the text as read when the flag is exclusionNone.
    if ((fileType != fileTypeFixed && fileType != fileTypeSeparated) || m_mapRules.IsEmpty())
        return exclusionNone;
    int32_t exclusion = exclusionNone;
    // For a UTF-16 line rawString wraps the file's data without copying.
    ApplyLineExclusions(fileType, rawString(line), delimiter, quote, edited, exclusion);
    return exclusion;
}

bool CTextMatcher::ReadTextFile(const QString& path, CategorySorList& lines)
{
    try {
        lines.clear();
        return useSourceFile(path, [&] { return TextFile::ReadContent(path); }, lines);
    } catch (const std::exception& e) {
        logError("CMBXCompare::ReadTextFile", e);
        return false;
    }
}

bool CTextMatcher::useSourceFile(const QString& path, const ContentReader& read, CategorySorList& lines)
{
    try {
        lines.clear();
        int32_t type = fileTypePlain;
        char16_t delimiter = 0;
        char16_t quote = 0;
        // The setting is loaded before the content is read so that the rules in force when lines
        // are edited are this file's.
        if (!FileSettingRead(path, type, delimiter, quote))
            return false;
        TextFile::Content content = read();
        if (!content.result.ok)
            return false;
        // A little room beyond the lines for the compare lines inserted later.
        const size_t count = countLines(content);
        // Example: 6400 lines reserve 6400 + 100 + 16 = 6516 entries.
        lines.reserve(count + count / 64 + 16);
        int32_t n = 0;
        QString edited;
        forEachContentLine(content, [&](const LineText& text, qsizetype, qsizetype, bool) {
            CategorySor line;
            line.m_nSorNo = ++n;
            line.m_strSorText = text;
            line.m_nExclusion = editLine(type, text, delimiter, quote, edited);
            // edited is reused for every line, so an edited text is copied into the list's store;
            // an unedited line's mask views the same file text.
            line.m_strSorMask = line.m_nExclusion == exclusionNone ? text : LineText(lines.Store(edited));
            lines.push_back(std::move(line));
        });
        // The list takes over the content the line texts view; moving the Qt container keeps its
        // data in place, so the views stay valid.
        if (content.isUtf8)
            lines.KeepBytes(std::move(content.bytes));
        else
            lines.KeepText(std::move(content.text));
        return true;
    } catch (const std::exception& e) {
        logError("CMBXCompare::ReadTextFile", e);
        return false;
    }
}

void CTextMatcher::buildKeyTable(const CategorySorList& lines)
{
    const size_t n = lines.size();
    // At least one and a half slots per line, rounded up to a power of two so that a mask replaces
    // the modulo: 100 lines give 150, so 256 slots. The free slots left over make every probe end.
    const size_t slotCount = std::bit_ceil(std::max<size_t>(n + n / 2, 16));
    m_sorHashes.clear();
    // Shelved buffers are taken before the sizes are set, so existing storage is reused instead of
    // allocated.
    BufferShelf::TakeShelved(m_sorHashes, n * sizeof(uint32_t));
    BufferShelf::TakeShelved(m_keyNext, n * sizeof(int32_t));
    BufferShelf::TakeShelved(m_keySlots, slotCount * sizeof(int32_t));
    m_sorHashes.resize(n);
    m_keyNext.assign(n, -1);
    m_keySlots.assign(slotCount, kFreeSlot);
    const size_t mask = m_keySlots.size() - 1;
    // Source masks were made with the source file's rules, before FileSettingRead replaces them
    // for the compare file.
    for (size_t i = 0; i < n; ++i)
        m_sorHashes[i] = hashOf(lines[i].m_strSorMask);
    // From the last line up, so that each group chains its lines in source order.
    for (size_t i = n; i-- > 0;) {
        const uint32_t h = m_sorHashes[i];
        // Linear probing: a slot holding a different text sends the search to the next slot,
        // wrapping at the table's end.
        for (size_t s = h & mask;; s = (s + 1) & mask) {
            int32_t& slot = m_keySlots[s];
            if (slot == kFreeSlot) {
                slot = int32_t(i);
                break;
            }
            // The hash is compared first so that full texts are compared only on a likely match.
            if (m_sorHashes[slot] == h && lines[slot].m_strSorMask == lines[i].m_strSorMask) {
                m_keyNext[i] = slot;
                slot = int32_t(i);
                break;
            }
        }
    }
}

int32_t* CTextMatcher::findKeyGroup(uint32_t hash, const LineText& text, const CategorySorList& lines)
{
    const size_t mask = m_keySlots.size() - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
        int32_t& slot = m_keySlots[s];
        if (slot == kFreeSlot)
            return nullptr;
        // A used-up slot still belongs to its group, so probing goes past it instead of stopping,
        // as a free slot would.
        if (slot != kUsedUp && m_sorHashes[slot] == hash && lines[slot].m_strSorMask == text)
            return &slot;
    }
}

CategoryCom CTextMatcher::comLineAt(int32_t comNo) const
{
    const ComLine& c = m_arrComLines[comNo - 1];
    CategoryCom com;
    com.m_nComNo = comNo;
    // The text is rebuilt from the stored offsets into the compare content, which must still be
    // alive; the list keeps it.
    com.m_strComText = m_comBytes ? utf8Line(QByteArrayView(m_comBytes + c.start, c.length), c.ascii)
                                  : LineText(QStringView(m_comText + c.start, c.length));
    com.m_nExclusion = c.exclusion;
    // Edited texts are not kept per compare line, so an excluded line is edited again here with
    // the compare file's settings saved in matchCompareFile.
    if (c.exclusion != exclusionNone)
        editLine(m_comType, com.m_strComText, m_comDelimiter, m_comQuote, com.m_strComMask);
    return com;
}

void CTextMatcher::pairByPosition(CategorySorList& lines, CategorySor& line, uint32_t sorHash,
                                  int32_t comNo) const
{
    CategoryCom com = comLineAt(comNo);
    line.m_nComNo = comNo;
    line.m_strComText = com.m_strComText;
    const LineText mask = com.m_nExclusion == exclusionNone ? com.m_strComText
                                                            : LineText(QStringView(com.m_strComMask));
    // Equal edited texts make an equal pair even in a gap, which is how lines dropped as anchors
    // or out of the hash match can still pair as equal.
    if (sorHash == hashOf(mask) && line.m_strSorMask == mask) {
        line.m_nState = stateEqual;
    } else {
        line.m_nState = stateChanged;
        // com.m_strComMask is a local string, so an edited compare text is copied into the list's
        // store; an unedited one views the file.
        line.m_strComMask = com.m_nExclusion == exclusionNone ? mask : LineText(lines.Store(com.m_strComMask));
    }
}

// Puts every compare line that no source line took in front of the first paired
// line, between two paired neighbours, or behind the last line when it is paired.
// Works in place from the back, so the list is never held twice.
void CTextMatcher::insertUntaken(CategorySorList& list) const
{
    std::vector<CategorySor>& lines = list.items();
    const auto paired = [](const CategorySor& l) {
        return l.m_nState == stateEqual || l.m_nState == stateChanged;
    };
    const int32_t m = static_cast<int32_t>(m_arrComLines.size());
    const size_t n = lines.size();
    // from[i]..lines[i].m_nComNo-1 go before line i; from[i] == 0: nothing.
    std::vector<int32_t> from(n, 0);
    size_t total = n;
    for (size_t i = 0; i < n; ++i) {
        if (!paired(lines[i]))
            continue;
        const int32_t c = lines[i].m_nComNo;
        if (i == 0)
            from[i] = 1;
        else if (paired(lines[i - 1]))
            from[i] = lines[i - 1].m_nComNo + 1;
        // Next to an unpaired line, or when no number lies between, from becomes 0 and nothing is
        // inserted there.
        if (from[i] > 0 && from[i] < c)
            total += static_cast<size_t>(c - from[i]);
        else
            from[i] = 0;
    }
    int32_t tailFrom = 0;
    if (n == 0)
        tailFrom = 1;  // an empty source file: every compare line is added
    else if (paired(lines[n - 1]))
        tailFrom = lines[n - 1].m_nComNo + 1;
    // Example: the last line paired at 7 in a compare file of 10 lines appends 8, 9 and 10.
    if (tailFrom > 0 && tailFrom <= m)
        total += static_cast<size_t>(m - tailFrom + 1);
    else
        tailFrom = 0;
    // No insertions: the list is left as it is.
    if (total == n)
        return;

    const auto added = [this, &list](int32_t comNo) {
        CategoryCom com = comLineAt(comNo);
        CategorySor line;
        line.m_nExclusion = com.m_nExclusion;
        line.m_nState = stateAdded;
        line.m_nComNo = comNo;
        line.m_strComText = com.m_strComText;
        line.m_strComMask = com.m_nExclusion == exclusionNone ? com.m_strComText
                                                              : LineText(list.Store(com.m_strComMask));
        return line;
    };
    list.reserve(total);
    // Growing first lets the lines move toward the back inside the same table.
    lines.resize(total);
    // w never falls below the index of the line still to be moved, because the slots from w down
    // to i hold only insertions, so writing at w never overwrites an unmoved line.
    size_t w = total;  // next slot to fill, from the back
    if (tailFrom > 0) {
        // Written from the back in falling order, the tail lines end up in rising order.
        for (int32_t c = m; c >= tailFrom; --c)
            lines[--w] = added(c);
    }
    for (size_t i = n; i-- > 0;) {
        const int32_t c = lines[i].m_nComNo;
        const int32_t f = from[i];
        lines[--w] = std::move(lines[i]);
        if (f > 0) {
            // The lines before line i go in from c - 1 down to from[i], landing in rising order in
            // front of it.
            for (int32_t k = c - 1; k >= f; --k)
                lines[--w] = added(k);
        }
    }
}

bool CTextMatcher::CompareSorToCom(const QString& comPath, CategorySorList& lines)
{
    try {
        return matchCompareFile(comPath, [&] { return TextFile::ReadContent(comPath); }, lines);
    } catch (const std::exception& e) {
        logError("CMBXCompare::CompareSorToCom", e);
        return false;
    }
}

bool CTextMatcher::matchCompareFile(const QString& comPath, const ContentReader& read,
                                    CategorySorList& lines)
{
    try {
        // Equal edited texts find each other through the key table; an empty
        // source file goes on too, so that its compare lines come in as added.
        buildKeyTable(lines);

        int32_t type = fileTypePlain;
        char16_t delimiter = 0;
        char16_t quote = 0;
        if (!FileSettingRead(comPath, type, delimiter, quote))
            return false;

        // Compare lines of a previous file go back to the shelf before this file's table is taken.
        release(m_arrComLines);
        // The layout is saved so that comLineAt can edit compare lines again after this loop.
        m_comType = type;
        m_comDelimiter = delimiter;
        m_comQuote = quote;
        TextFile::Content content = read();
        if (!content.result.ok)
            return false;
        const size_t count = countLines(content);
        BufferShelf::TakeShelved(m_arrComLines, count * sizeof(ComLine));
        m_arrComLines.reserve(count);
        // Exactly one of the two pointers is set, and comLineAt chooses the encoding by it.
        m_comBytes = content.isUtf8 ? content.utf8().data() : nullptr;
        m_comText = content.isUtf8 ? nullptr : content.text.constData();
        QString edited;
        int32_t m = 0;
        forEachContentLine(content, [&](const LineText& line, qsizetype start, qsizetype length, bool ascii) {
            const int32_t exclusion = editLine(type, line, delimiter, quote, edited);
            m_arrComLines.push_back({start, static_cast<int32_t>(length), static_cast<int16_t>(exclusion),
                                     static_cast<int16_t>(ascii)});
            // m is the 1-based compare number of the line just stored.
            ++m;
            const LineText mask = exclusion == exclusionNone ? line : LineText(QStringView(edited));
            // The first free source line with the same edited text pairs as equal.
            if (int32_t* slot = findKeyGroup(hashOf(mask), mask, lines)) {
                CategorySor& sor = lines[*slot];
                sor.m_nState = stateEqual;
                sor.m_nComNo = m;
                sor.m_strComText = line;
                *slot = m_keyNext[*slot] >= 0 ? m_keyNext[*slot] : kUsedUp;
            }
        });
        // The compare texts refer into the file: the list keeps it.
        if (content.isUtf8)
            lines.KeepBytes(std::move(content.bytes));
        else
            lines.KeepText(std::move(content.text));

        // Only the hash table and chains are done; m_sorHashes is still needed by the positional
        // pairing below.
        release(m_keySlots);
        release(m_keyNext);

        // Anchors: the equal pairs whose compare numbers rise.
        int32_t last = 0;
        for (CategorySor& line : lines) {
            if (line.m_nState != stateEqual)
                continue;
            // Example: equal pairs with compare numbers 3, 1, 7 keep 3 and 7 as anchors; the
            // source line paired with 1 becomes deleted and its compare line becomes free for the
            // gaps and insertion.
            if (last > 0 && line.m_nComNo <= last) {
                line.m_nState = stateDeleted;
                line.m_nComNo = 0;
                line.m_strComText.clear();
            } else {
                last = line.m_nComNo;
            }
        }

        // Gaps between anchors pair by position. prevNo is the compare number of
        // the anchor before the gap (0 before the first one, as a sentinel).
        const int32_t n = static_cast<int32_t>(lines.size());
        int32_t prevNo = 0;
        int32_t gapStart = 0;
        bool seenAnchor = false;
        for (int32_t i = 0; i <= n; ++i) {
            const bool atEnd = i == n;
            // Only anchors, and the end of the list, close a gap.
            if (!atEnd && lines[i].m_nState != stateEqual)
                continue;
            if (atEnd) {
                // Trailing gap (all lines when there is no anchor).
                for (int32_t j = 0; gapStart + j < n && prevNo + 1 + j <= m; ++j)
                    pairByPosition(lines, lines[gapStart + j], m_sorHashes[gapStart + j], prevNo + 1 + j);
            } else if (!seenAnchor) {
                // Leading gap: backwards from the first anchor.
                const int32_t a = lines[i].m_nComNo;
                // Pairs backwards from the anchor, so when the source side is longer the unpaired
                // source lines stay at the top.
                for (int32_t k = 1; i - k >= 0 && a - k >= 1; ++k)
                    pairByPosition(lines, lines[i - k], m_sorHashes[i - k], a - k);
            } else {
                const int32_t c = lines[i].m_nComNo;
                // Example: anchors at compare 4 and 8 with five source lines between pair three of
                // them with 5, 6 and 7; the other two stay unpaired.
                for (int32_t j = 0; gapStart + j < i && j < c - prevNo - 1; ++j)
                    pairByPosition(lines, lines[gapStart + j], m_sorHashes[gapStart + j], prevNo + 1 + j);
            }
            if (!atEnd) {
                seenAnchor = true;
                prevNo = lines[i].m_nComNo;
                gapStart = i + 1;
            }
        }

        // insertUntaken needs m_arrComLines and the compare content, so those go only after it.
        release(m_sorHashes);
        insertUntaken(lines);

        release(m_arrComLines);
        // The content now belongs to the list, so the matcher keeps no pointer to it.
        m_comText = nullptr;
        m_comBytes = nullptr;
        return true;
    } catch (const std::exception& e) {
        logError("CMBXCompare::CompareSorToCom", e);
        return false;
    }
}

bool CTextMatcher::CompareText(CFileTextInfo& record)
{
    try {
        record.m_arrLines.clear();
        record.m_arrRegexGivenUp.clear();
        // The compare file is read on a worker while the source file is read
        // and edited here; the rules and settings are used here only.
        win::PoolTask<TextFile::Content> comFile =
            win::RunOnPool([path = record.m_strComPath] { return TextFile::ReadContent(path); });
        const QString& sorPath = record.m_strSorPath;
        const bool sorRead = useSourceFile(sorPath, [&] { return TextFile::ReadContent(sorPath); }, record.m_arrLines);
        // Given-up expressions are taken after each file so that each is recorded with the file it
        // gave up on.
        noteRegexGivenUp(record, sorPath);
        // An unreadable source marks the pair as differing and leaves the compare file unused.
        if (!sorRead) {
            record.m_bSorReadable = 0;
            record.m_bDiffer = 1;
            return false;
        }
        if (record.m_arrLines.empty())
            WriteLog(QStringLiteral("F"), QStringLiteral("CMBXCompare::CompareTextIsEmpty"));
        // The reader hands the worker's content over by move; the matching waits for it only when
        // it is needed.
        const bool comRead = matchCompareFile(record.m_strComPath, [&] { return std::move(comFile.Get()); }, record.m_arrLines);
        noteRegexGivenUp(record, record.m_strComPath);
        if (!comRead) {
            WriteLog(QStringLiteral("F"), QStringLiteral("CMBXCompare::CompareSorToComError"));
            record.m_bComReadable = 0;
            record.m_bDiffer = 1;
            return false;
        }
        // Removed lines never count; partly excluded ones by their edited text.
        const bool differ = std::any_of(
            record.m_arrLines.begin(), record.m_arrLines.end(), [](const CategorySor& l) {
                // Example: a deleted line whose whole text the rules removed does not make the
                // pair differ; a deleted line partly excluded does.
                return l.m_nState != stateEqual && l.m_nExclusion != exclusionLine;
            });
        if (differ)
            WriteLog(QStringLiteral("F"), QStringLiteral("CMBXCompare::CompareText_Diff"));
        record.m_bDiffer = differ ? 1 : 0;
        WriteLog(QStringLiteral("F"), QStringLiteral("CMBXCompare::CompareText"));
        return true;
    } catch (const std::exception& e) {
        logError("CMBXCompare::CompareText", e);
        return false;
    }
}

void CTextMatcher::noteRegexGivenUp(CFileTextInfo& record, const QString& path) const
{
    // TakeGivenUp empties the map's list, so each expression is noted only for the file just
    // handled.
    for (const QString& expression : m_mapRules.TakeGivenUp())
        record.m_arrRegexGivenUp.emplace_back(expression, path);
}

void CTextMatcher::ClearMatchState()
{
    // Every table goes back to the shelf and the compare pointers are dropped, so no view into a
    // freed content remains.
    release(m_arrComLines);
    m_comText = nullptr;
    m_comBytes = nullptr;
    release(m_sorHashes);
    release(m_keySlots);
    release(m_keyNext);
    ClearFileSetting();
}
