// Text lines cut into columns, and the edits the exclusion rules make on them.
// Positions and lengths count UTF-16 code units; columns and positions are 1-based.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace ColmunedString {

// Markers the edits leave in a line.
inline constexpr char16_t kColumnRemoved = u'\u240D';  // whole content of a removed column
inline constexpr char16_t kCharMasked = u'\u240A';     // each masked character
inline constexpr char16_t kLineRemoved = u'\u2421';    // the edited text of a removed line

// Length of the last fixed-width column: the rest of the line.
inline constexpr int32_t kRestOfLine = 2147483647;

// One column of a line.
class CFixedColDef {
public:
    CFixedColDef() = default;
    CFixedColDef(int32_t start, int32_t length) : Start(start), Length(length) {}
    virtual QString Dump() const;
    virtual ~CFixedColDef() = default;

    int32_t Start = 0;   // position of the first character
    int32_t Length = 0;  // number of characters
};

// The column table of a line; column n is element n-1.
class CFixedColDefs : public std::vector<CFixedColDef> {
public:
    virtual ~CFixedColDefs() = default;
    virtual QString Dump() const;
};

// A line as read (raw text) and as edited by the exclusion rules.
class CColumnedString {
public:
    explicit CColumnedString(const QString& text) : m_strRaw(text) {}
    virtual ~CColumnedString() = default;

    // Replaces the content of column n by the column marker; FALSE when the edited
    // text is empty or the line has no such column.
    virtual bool DeleteColumn(int32_t column);
    // The column's start and length (as the table says); FALSE for no such column.
    virtual bool GetColumn(int32_t column, int32_t& start, int32_t& length) = 0;
    // Replaces count characters from start by the mask marker, up to the line's end.
    virtual bool MaskChars(int32_t start, int32_t count);
    // The edited text becomes the line marker alone.
    virtual bool DeleteRow();

    QString GetEditedText() const { return m_strEdited; }
    const QString& RawText() const { return m_strRaw; }
    // Starts the edits from the raw text.
    void ResetEditedText() { m_strEdited = m_strRaw; }

protected:
    QString m_strRaw;
    QString m_strEdited;
};

// A line of separated columns, optionally quoted.
class CCsvString : public CColumnedString {
public:
    // quote 0: the layout has no quotation mark.
    CCsvString(const QString& text, char16_t delimiter, char16_t quote)
        : CColumnedString(text), m_chDelimiter(delimiter), m_chQuote(quote) {}
    CCsvString(const CCsvString&) = default;

    // Takes the source's raw text, delimiter and quotation mark; the edited text
    // is emptied and the column table dropped, so ScanColumns cuts the new text.
    // Answers a copy of the line as it now is (the class library's form).
    CCsvString operator=(const CCsvString& source);

    bool GetColumn(int32_t column, int32_t& start, int32_t& length) override;
    // Builds the column table from the raw text, once.
    void ScanColumns();
    // The table, null until ScanColumns has run.
    const CFixedColDefs* Columns() const { return m_pColumns ? &*m_pColumns : nullptr; }

private:
    char16_t m_chDelimiter;
    char16_t m_chQuote;
    std::optional<CFixedColDefs> m_pColumns;  // absent until first needed
};

// A line of fixed-width columns; every column of the layout exists for every line.
class CFixedString : public CColumnedString {
public:
    CFixedString(const QString& text, const CFixedColDefs& columns)
        : CColumnedString(text), m_Columns(columns) {}

    bool GetColumn(int32_t column, int32_t& start, int32_t& length) override;

private:
    CFixedColDefs m_Columns;
};

}  // namespace ColmunedString
