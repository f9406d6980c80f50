/*
 * Carries out the column lookups and edits of a line. A CSV line cuts its raw text into a column
 * table on its first GetColumn, and a fixed-width line reads the table it was given. DeleteColumn
 * and MaskChars clamp those 1-based positions to the edited text before writing markers into it.
 * Tables describe the raw text, so a removed column, which shrinks to one marker, shifts every
 * later position.
 */
#include "engine/textline/ColmunedString.h"

#include <algorithm>

namespace ColmunedString {

namespace {

// Clamps a 64-bit position into [lo, hi].
qsizetype clampPos(int64_t v, qsizetype lo, qsizetype hi)
{
    return static_cast<qsizetype>(std::clamp<int64_t>(v, lo, hi));
}

// Appends a column, keeping Start and Length inside 32 bits and Length >= 0.
void addColumn(CFixedColDefs& table, qsizetype start, qsizetype length)
{
    // An opening mark at the very end of a line gives length -1 (n - p - 2 with p = n - 1), which
    // is stored as 0; start is capped only from above.
    const auto start32 = static_cast<int32_t>(std::min<int64_t>(start, kRestOfLine));
    const auto length32 = static_cast<int32_t>(std::clamp<int64_t>(length, 0, kRestOfLine));
    table.emplace_back(start32, length32);
}

}  // namespace

QString CFixedColDef::Dump() const
{
    return QStringLiteral("CFixedColDef:(Start=%1,Length=%2)").arg(Start).arg(Length);
}

QString CFixedColDefs::Dump() const
{
    QString text = QStringLiteral("CFixedColDefs:Counts=%1\n").arg(size());
    for (const CFixedColDef& def : *this)
        text += QStringLiteral("\n\t") + def.Dump() + QStringLiteral("\n");
    return text;
}

bool CColumnedString::DeleteColumn(int32_t column)
{
    int32_t start = 0;
    int32_t length = 0;
    if (m_strEdited.isEmpty() || !GetColumn(column, start, length))
        return false;
    // Table positions may lie anywhere (a fixed column beyond a short line, a
    // table from a hand-written project): clamp [start, start+length) to the text.
    const qsizetype size = m_strEdited.size();
    // For text "abcdefgh", start 3 and length 4 give before 2 and after 6, so the result is "ab",
    // the marker, then "gh"; a start past the end cuts nothing and only appends the marker.
    const qsizetype before = clampPos(int64_t(start) - 1, 0, size);
    const qsizetype after =
        clampPos(int64_t(start) - 1 + std::max<int64_t>(length, 0), before, size);
    QString edited;
    edited.reserve(before + 1 + size - after);
    edited.append(QStringView(m_strEdited).first(before));
    edited.append(QChar(kColumnRemoved));
    edited.append(QStringView(m_strEdited).sliced(after));
    m_strEdited = std::move(edited);
    return true;
}

bool CColumnedString::MaskChars(int32_t start, int32_t count)
{
    if (m_strEdited.isEmpty() || count <= 0)
        return false;
    const qsizetype size = m_strEdited.size();
    // Start 7 and count 5 on 8 characters give first 6 and end 8, so only the last two characters
    // are masked; a start past the end leaves first equal to end and answers false.
    const qsizetype first = clampPos(int64_t(start) - 1, 0, size);
    const qsizetype end = clampPos(int64_t(start) - 1 + count, first, size);
    if (first >= end)
        return false;
    QChar* data = m_strEdited.data();
    std::fill(data + first, data + end, QChar(kCharMasked));
    return true;
}

bool CColumnedString::DeleteRow()
{
    m_strEdited = QString(QChar(kLineRemoved));
    return true;
}

void CCsvString::ScanColumns()
{
    if (m_pColumns)
        return;
    m_pColumns.emplace();
    CFixedColDefs& table = *m_pColumns;
    table.reserve(8);
    const QString& s = m_strRaw;
    const qsizetype n = s.size();
    const QChar delim(m_chDelimiter);
    const QChar quote(m_chQuote);
    const QString quoteDelim = QString(quote) + delim;
    qsizetype p = 0;
    // For "ab",cd with quote " and delimiter ",": the quote-delimiter pair at index 3 gives column
    // (2, 2) and p moves to 5; no further delimiter then gives column (6, 2). A trailing delimiter
    // adds no empty last column, and an empty line gives an empty table.
    while (p < n) {
        if (m_chQuote != 0 && s.at(p) == quote) {
            // Quoted column: its content lies between the marks (Start is 1-based).
            qsizetype t = s.indexOf(quoteDelim, p + 1);
            if (t >= 0) {
                addColumn(table, p + 2, t - p - 1);
                p = t + 2;
                continue;
            }
            if (s.at(n - 1) == quote) {
                // Up to the last mark; an opening mark at the very end gives an empty column.
                addColumn(table, p + 2, n - p - 2);
                return;
            }
            // A closing mark that no delimiter follows ends the column, and the next column starts
            // right after it.
            t = s.indexOf(quote, p + 1);
            if (t >= 0) {
                addColumn(table, p + 2, t - p - 1);
                p = t + 1;
                continue;
            }
            // With no closing mark, the column runs from after the opening mark to the end of the
            // line.
            addColumn(table, p + 2, n - p - 1);
            return;
        }
        const qsizetype u = s.indexOf(delim, p);
        if (u < 0) {
            addColumn(table, p + 1, n - p);
            return;
        }
        addColumn(table, p + 1, u - p);
        p = u + 1;
    }
}

CCsvString CCsvString::operator=(const CCsvString& source)
{
    m_strRaw = source.m_strRaw;
    m_strEdited.clear();
    m_chDelimiter = source.m_chDelimiter;
    m_chQuote = source.m_chQuote;
    m_pColumns.reset();
    return *this;
}

bool CCsvString::GetColumn(int32_t column, int32_t& start, int32_t& length)
{
    ScanColumns();
    if (column < 1 || static_cast<size_t>(column) > m_pColumns->size())
        return false;
    const CFixedColDef& def = (*m_pColumns)[column - 1];
    start = def.Start;
    length = def.Length;
    return true;
}

bool CFixedString::GetColumn(int32_t column, int32_t& start, int32_t& length)
{
    if (column < 1 || static_cast<size_t>(column) > m_Columns.size())
        return false;
    const CFixedColDef& def = m_Columns[column - 1];
    start = def.Start;
    length = def.Length;
    return true;
}

}  // namespace ColmunedString
