// The column scanner of separated lines and the column table of fixed-width lines.
#include <gtest/gtest.h>

#include <QStringList>

#include "engine/textline/ColmunedString.h"

using namespace ColmunedString;

namespace {

// Columns as "start:length" joined by spaces.
QString columnsOf(const QString& line, char16_t delimiter, char16_t quote)
{
    // Each column prints as start:length, with the start counted from 1 and, for a quoted column,
    // placed just past the opening mark: in "'a;b';c" the first column starts at 2 with length 3
    // and the second starts at 7.
    CCsvString text(line, delimiter, quote);
    text.ScanColumns();
    QStringList parts;
    for (const CFixedColDef& def : *text.Columns())
        parts << QStringLiteral("%1:%2").arg(def.Start).arg(def.Length);
    return parts.join(u' ');
}

// A quote of 0 means the layout has no quotation mark; columns holds what columnsOf should give,
// empty when there is no column.
struct ScanCase {
    const char* name;
    const char16_t* line;
    char16_t quote;
    const char* columns;
};

}  // namespace

TEST(ColumnScanner, Table)
{
    const ScanCase cases[] = {
        {"quoted column holding the delimiter", u"'a;b';c", u'\'', "2:3 7:1"},
        {"empty column between two delimiters", u"a;;b", u'\'', "1:1 3:0 4:1"},
        {"delimiter at the end gives no last column", u"a;b;", u'\'', "1:1 3:1"},
        {"delimiter at the start gives an empty first column", u";a", u'\'', "1:0 2:1"},
        {"text after a closing mark is a column of its own", u"'ab'c;d", u'\'', "2:2 5:1 7:1"},
        {"no closing mark", u"'abc", u'\'', "2:3"},
        {"closing mark at the end", u"'abc'", u'\'', "2:3"},
        {"no quotation mark in the layout", u"'a;b'", 0, "1:2 4:2"},
        {"quotation mark inside an unquoted column", u"a'b;c", u'\'', "1:3 5:1"},
        {"doubled mark is not special", u"'a'';b'", u'\'', "2:2 6:2"},
        {"opening mark as last character gives an empty column", u"a;'", u'\'', "1:1 4:0"},
        {"a lone mark", u"'", u'\'', "2:0"},
        {"empty line has no columns", u"", u'\'', ""},
    };
    // Every case is cut at ';', and the case name goes with a failure so the failing row can be
    // told apart.
    for (const ScanCase& c : cases) {
        EXPECT_EQ(columnsOf(QString::fromUtf16(c.line), u';', c.quote), QString::fromLatin1(c.columns))
            << c.name;
    }
}

TEST(ColumnScanner, GetColumnBounds)
{
    CCsvString text(QStringLiteral("a;b"), u';', 0);
    int32_t start = -1;
    int32_t length = -1;
    // GetColumn counts columns from 1 and answers false for 0 or for a number past the last
    // column, with no ScanColumns call before it.
    EXPECT_FALSE(text.GetColumn(0, start, length));
    EXPECT_FALSE(text.GetColumn(3, start, length));
    // The lowest int32 is written as a difference because 2147483648 does not fit in an int
    // literal.
    EXPECT_FALSE(text.GetColumn(-2147483647 - 1, start, length));
    // Column 2 of "a;b" begins after the delimiter, at position 3, and is one character long.
    ASSERT_TRUE(text.GetColumn(2, start, length));
    EXPECT_EQ(start, 3);
    EXPECT_EQ(length, 1);
}

TEST(ColumnTable, Dump)
{
    CFixedColDefs table;
    table.emplace_back(1, 3);
    // kRestOfLine dumps as the largest int32, 2147483647.
    table.emplace_back(4, kRestOfLine);
    EXPECT_EQ(table.Dump(), QStringLiteral("CFixedColDefs:Counts=2\n"
                                           "\n\tCFixedColDef:(Start=1,Length=3)\n"
                                           "\n\tCFixedColDef:(Start=4,Length=2147483647)\n"));
}

TEST(CsvLine, AssignmentTakesTheNewTextAndCutsItAnew)
{
    CCsvString work(QStringLiteral("a;b;c"), u';', 0);
    work.ScanColumns();
    work.ResetEditedText();
    const CCsvString next(QStringLiteral("'x,y',z"), u',', u'\'');
    // Assignment returns the assigned object, so copy is built from work after work has taken over
    // next.
    const CCsvString copy = (work = next);
    for (const CCsvString* line : std::initializer_list<const CCsvString*>{&work, &copy}) {
        EXPECT_EQ(line->RawText(), QStringLiteral("'x,y',z"));
        EXPECT_TRUE(line->GetEditedText().isEmpty());
        EXPECT_EQ(line->Columns(), nullptr);  // dropped: the old table described "a;b;c"
    }
    // Delimiter and quotation mark came along: the new text is cut by them.
    int32_t start = 0;
    int32_t length = 0;
    // With ',' and the quotation mark taken over, the comma inside "'x,y'" does not cut, so column
    // 2 is z at position 7 and there is no third column.
    ASSERT_TRUE(work.GetColumn(2, start, length));
    EXPECT_EQ(start, 7);
    EXPECT_EQ(length, 1);
    EXPECT_FALSE(work.GetColumn(3, start, length));
}
