// Exclusion rules: masks, column and line removals, their order, rule grouping
// by expression, and rules or positions a hand-written project may carry.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "engine/text/TextMatch.h"
#include "engine/textline/ExcludeInfo.h"

using namespace ExcludeInfo;

namespace {

// Readable markers for the expected texts: # column removed, * masked, ! line removed.
QString visible(QString text)
{
    // Each marker the edit writes for removed or masked text becomes a printable character, so the
    // expected texts can be spelled out in the table.
    text.replace(QChar(ColmunedString::kColumnRemoved), u'#');
    text.replace(QChar(ColmunedString::kCharMasked), u'*');
    text.replace(QChar(ColmunedString::kLineRemoved), u'!');
    return text;
}

// The second field picks the kind: 0 masks len characters from start, 1 removes column col and 2
// removes the whole line; an empty expression selects every line.
stRuleRecord chars(int32_t start, int32_t len, const char* reg = "")
{
    return {QString::fromUtf8(reg), 0, start, len, 0, {}};
}
stRuleRecord column(int32_t col, const char* reg = "")
{
    return {QString::fromUtf8(reg), 1, 0, 0, col, {}};
}
stRuleRecord row(const char* reg = "")
{
    return {QString::fromUtf8(reg), 2, 0, 0, 0, {}};
}

// flag is what ApplyLineExclusions reports: 0 when the line is unchanged, 1 when it was masked or
// lost columns, and 2 when a line rule removed it.
struct EditCase {
    const char* name;
    const char* fileType;        // "0" fixed, "1" separated (';' and '), "2" plain
    std::vector<int32_t> fix;
    std::vector<stRuleRecord> rules;
    QString line;
    const char* edited;          // with the readable markers
    int32_t flag;
};

// Reads the log file under XDG_DATA_HOME, which isolate.sh sets up for each test program; a
// missing file reads as empty.
QString logText()
{
    const QString path = QDir(qEnvironmentVariable("XDG_DATA_HOME"))
                             .filePath(QStringLiteral("KORVANE/MO-BRIX/Log/KORVANE MO-BRIX.txt"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace

TEST(Exclusions, EditTable)
{
    // The largest int32 pushes starts, counts and widths to where any sum of them overflows.
    const int32_t big = 2147483647;
    // Mask starts count from 1 and the range is clipped to the line: chars(-2, 5) covers -2 to 2,
    // of which only 1 and 2 exist, giving "**cdef"; chars(5, 3) on six characters masks only 5 and
    // 6.
    const EditCase cases[] = {
        {"quoted column removed keeps its marks", "1", {}, {column(1)}, "'a;b';c", "'#';c", 1},
        {"mask stops at the end of the line", "1", {}, {chars(5, 3)}, "abcdef", "abcd**", 1},
        {"mask in an empty line does nothing", "1", {}, {chars(1, 3)}, "", "", 0},
        {"line rule removes an empty line", "1", {}, {row()}, "", "!", 2},
        {"line rule wins over a column rule", "1", {}, {column(1), row()}, "a;b", "!", 2},
        {"columns 2 and 4, rules in ascending order", "1", {}, {column(2), column(4)}, "a;b;c;d;e",
         "a;#;c;#;e", 1},
        {"columns 2 and 4, rules in descending order", "1", {}, {column(4), column(2)},
         "a;b;c;d;e", "a;#;c;#;e", 1},
        {"masks come before column removals", "1", {}, {column(2), chars(1, 2)}, "abc;def",
         "**c;#", 1},
        {"two rules on one column remove it once", "1", {}, {column(2, "a"), column(2, "c")},
         "a;bbb;c", "a;#;c", 1},
        {"column beyond the line", "1", {}, {column(3)}, "a;b", "a;b", 0},
        {"fixed column beyond a short line", "0", {3, 3}, {column(2)}, "ab", "ab#", 1},
        {"last fixed column takes the rest", "0", {2, 1}, {column(2)}, "abcdef", "ab#", 1},
        {"fixed layout without widths: no column", "0", {}, {column(1), chars(1, 1)}, "ab", "*b", 1},
        {"plain lines take no rule", "2", {}, {row()}, "abc", "abc", 0},
        {"empty file type counts as fixed", "", {}, {row()}, "abc", "!", 2},
        {"expression selects part of a line", "1", {}, {row("b")}, "abc", "!", 2},
        {"expression that does not select", "1", {}, {row("^b")}, "abc", "abc", 0},
        {"negative start masks from the first character", "1", {}, {chars(-2, 5)}, "abcdef",
         "**cdef", 1},
        {"huge start masks nothing", "1", {}, {chars(big, big)}, "abcdef", "abcdef", 0},
        {"huge count masks to the end", "1", {}, {chars(2, big)}, "abcdef", "a*****", 1},
        {"negative count masks nothing", "1", {}, {chars(2, -5)}, "abcdef", "abcdef", 0},
        {"negative or zero column removes nothing", "1", {}, {column(-1), column(0)}, "a;b", "a;b", 0},
        {"line ending in an opening mark", "1", {}, {column(2)}, "a;'", "a;'#", 1},
        {"widths that overflow stay inside the line", "0", {big, big, 5}, {column(2)}, "abc",
         "abc#", 1},
        {"negative widths count as zero", "0", {-5, 2}, {column(1)}, "abc", "#abc", 1},
        {"unknown rule kind is left out", "1", {}, {{QString(), 7, 1, 1, 1, {}}}, "abc", "abc", 0},
    };
    for (const EditCase& c : cases) {
        CTextMatcher matcher;
        stTextFileSetting setting;
        setting.FileType = QString::fromLatin1(c.fileType);
        // "1" for both picks ' as the quotation mark and ';' as the delimiter, as LayoutChoices
        // shows.
        setting.QuotationMK = QStringLiteral("1");
        setting.DelimiterID = QStringLiteral("1");
        // Fix lists column widths, and the last width gives way to the rest of the line: with {2,
        // 1}, column 2 of "abcdef" is "cdef", and the edit is "ab#".
        setting.Fix = c.fix;
        setting.Exc = c.rules;
        int32_t type = -1;
        char16_t delimiter = 0;
        char16_t quote = 0;
        // UseFileSetting succeeds for every case, including the plain type "2" and the empty type,
        // and hands back the type, delimiter and mark that ApplyLineExclusions takes.
        ASSERT_TRUE(matcher.UseFileSetting(&setting, type, delimiter, quote)) << c.name;
        QString edited;
        int32_t flag = -1;
        matcher.ApplyLineExclusions(type, c.line, delimiter, quote, edited, flag);
        EXPECT_EQ(visible(edited), QString::fromUtf8(c.edited)) << c.name;
        EXPECT_EQ(flag, c.flag) << c.name;
    }
}

TEST(Exclusions, LayoutChoices)
{
    struct Row {
        const char* quotation;
        const char* delimiterId;
        const char* delimiter;
        char16_t wantQuote;
        char16_t wantDelimiter;
    };
    // QuotationMK 0 gives a double quote, 1 a single quote, 2 none and anything else a double
    // quote; DelimiterID 0 to 3 give tab, ';', ',' and space, and 4 takes the first character of
    // Delimiter, or 0 when Delimiter is empty.
    const Row rows[] = {
        {"0", "0", "", u'"', u'\t'}, {"1", "1", "", u'\'', u';'}, {"2", "2", "", 0, u','},
        {"", "3", "", u'"', u' '},  {"x", "4", "|x", u'"', u'|'}, {"0", "4", "", u'"', 0},
    };
    for (const Row& r : rows) {
        CTextMatcher matcher;
        stTextFileSetting setting;
        setting.FileType = QStringLiteral("1");
        setting.QuotationMK = QString::fromLatin1(r.quotation);
        setting.DelimiterID = QString::fromLatin1(r.delimiterId);
        setting.Delimiter = QString::fromLatin1(r.delimiter);
        int32_t type = -1;
        // Both start at 1, so a value that UseFileSetting left untouched would fail the check.
        char16_t delimiter = 1;
        char16_t quote = 1;
        matcher.UseFileSetting(&setting, type, delimiter, quote);
        EXPECT_EQ(type, fileTypeSeparated);
        EXPECT_EQ(quote, r.wantQuote) << r.quotation;
        EXPECT_EQ(delimiter, r.wantDelimiter) << r.delimiterId;
    }
}

TEST(Exclusions, FixedColumnTable)
{
    CTextMatcher matcher;
    stTextFileSetting setting;
    // The type text " 0x", with a space before it and letters after it, still counts as fixed.
    setting.FileType = QStringLiteral(" 0x");
    setting.Fix = {3, 4, 5};
    int32_t type = -1;
    char16_t delimiter = 0;
    char16_t quote = 0;
    matcher.UseFileSetting(&setting, type, delimiter, quote);
    EXPECT_EQ(type, fileTypeFixed);
    // Widths 3, 4 and 5 give starts 1, 4 (1 + 3) and 8 (4 + 4), and the last width is replaced by
    // the rest of the line.
    EXPECT_EQ(matcher.FixedColumns().Dump(),
              QStringLiteral("CFixedColDefs:Counts=3\n\n\tCFixedColDef:(Start=1,Length=3)\n"
                             "\n\tCFixedColDef:(Start=4,Length=4)\n"
                             "\n\tCFixedColDef:(Start=8,Length=2147483647)\n"));
}

TEST(RuleMap, GroupsByExpressionAndCollects)
{
    MapRegExpToExcludeInfos map;
    EXPECT_TRUE(map.Add(BuildRule(chars(1, 1, "^a"))));
    EXPECT_TRUE(map.Add(BuildRule(column(2, "^a"))));
    EXPECT_TRUE(map.Add(BuildRule(row("z"))));
    EXPECT_TRUE(map.Add(BuildRule(column(1, ""))));
    CExcludeInfoPtrs rules;
    // "abc" is selected by both "^a" rules and by the empty expression but not by "z"; each
    // Collect replaces what rules held instead of adding to it.
    EXPECT_TRUE(map.Collect(QStringLiteral("abc"), rules));
    EXPECT_EQ(rules.size(), 3u);  // both "^a" rules and the empty expression
    EXPECT_TRUE(map.Collect(QStringLiteral("xyz"), rules));
    EXPECT_EQ(rules.size(), 2u);
    EXPECT_FALSE(map.Add(nullptr));
    map.RemoveAll();
    // With no rules left, Collect answers false and empties the list it was given.
    EXPECT_FALSE(map.Collect(QStringLiteral("abc"), rules));
    EXPECT_TRUE(rules.empty());
}

TEST(RuleMap, UncompilableExpressionIsSkippedAndLogged)
{
    MapRegExpToExcludeInfos map;
    // An expression that does not compile is refused and its rule dropped, and the log gets an
    // error line naming MapRegExpToExcludeInfos::Add.
    EXPECT_FALSE(map.Add(BuildRule(row("(abc"))));
    EXPECT_TRUE(map.Add(BuildRule(chars(1, 1, "b"))));
    CExcludeInfoPtrs rules;
    // "xyz" holds no b, so no rule selects it and Collect answers false.
    EXPECT_FALSE(map.Collect(QStringLiteral("xyz"), rules));
    EXPECT_TRUE(map.Collect(QStringLiteral("abc"), rules));
    EXPECT_TRUE(logText().contains(QStringLiteral("E\t")));
    EXPECT_TRUE(logText().contains(QStringLiteral("MapRegExpToExcludeInfos::Add\t")));
}

TEST(RuleMap, TooComplexMatchSelectsNothingAndIsToldOnce)
{
    MapRegExpToExcludeInfos map;
    // Matching "(a+)+b" against a run of a's with no b would try exponentially many splits of the
    // run; the matcher gives up, so only the mask rule on "a" is collected.
    map.Add(BuildRule(row("(a+)+b")));
    map.Add(BuildRule(chars(1, 1, "a")));
    CExcludeInfoPtrs rules;
    EXPECT_TRUE(map.TakeGivenUp().isEmpty());
    for (qsizetype size : {40, 2000, 1 << 20}) {
        ASSERT_TRUE(map.Collect(QString(size, u'a'), rules)) << size;
        ASSERT_EQ(rules.size(), 1u) << size;
        EXPECT_EQ(rules[0]->Detail()->Type(), detailtypeChar) << size;
    }
    // Too complex (40, 2000) or out of stack (a million): one expression, once.
    EXPECT_EQ(map.TakeGivenUp(), QStringList{QStringLiteral("(a+)+b")});
    // TakeGivenUp hands over each given-up expression once and then empties its list.
    EXPECT_TRUE(map.TakeGivenUp().isEmpty());
    // "aab" matches at once, so nothing is given up.
    ASSERT_TRUE(map.Collect(QStringLiteral("aab"), rules));
    EXPECT_TRUE(map.TakeGivenUp().isEmpty());
}

TEST(RuleMap, WideTextMatchesByCodeUnit)
{
    MapRegExpToExcludeInfos map;
    // The pattern ends with a character outside the basic plane, so only the text that ends with
    // it is selected.
    map.Add(BuildRule(row("^日本.\U0001F600$")));
    CExcludeInfoPtrs rules;
    EXPECT_TRUE(map.Collect(QString::fromUtf8("日本語\U0001F600"), rules));
    EXPECT_FALSE(map.Collect(QString::fromUtf8("日本語"), rules));
}

TEST(Dumps, Texts)
{
    // A default detail has the unknown type, and a type number with no name, here 9, dumps as
    // Error.
    EXPECT_EQ(CDetail().Dump(), QStringLiteral("DetailType = detailtypeUnkown "));
    EXPECT_EQ(CDetail(9).Dump(), QStringLiteral("DetailType = Error "));
    EXPECT_EQ(CDetailChar(2, 3).Dump(),
              QStringLiteral("CDetailChar:DetailType = detailtypeChar ,m_StartPos = 2,m_DelCounts = 3"));
    EXPECT_EQ(CDetailColumn(4).Dump(),
              QStringLiteral("CDetailColumn:DetailType = detailtypeColumn ,m_Column = 4"));
    EXPECT_EQ(CDetailRow().Dump(), QStringLiteral("CDetailRow:DetailType = detailtypeRow "));
    CExcludeInfo bare(QStringLiteral("^x"), nullptr);
    // A rule without a detail says so in its dump.
    EXPECT_EQ(bare.Dump(), QStringLiteral("CExcludeInfo:^x,CDetail is NULL,"));
    CExcludeInfo rule(QStringLiteral("^x"), new CDetailRow());
    EXPECT_EQ(rule.Dump(), QStringLiteral("CExcludeInfo:^x,CDetailRow:DetailType = detailtypeRow "));
    CExcludeInfoArray array;
    array.Add(&rule);
    array.Add(&bare);
    // The array's dump gives the expression once, then each member's own dump followed by a
    // newline, in the order the members were added.
    EXPECT_EQ(array.Dump(), QStringLiteral("CExcludeInfoArray Dump: m_strRegExp=^x"
                                           "CExcludeInfo:^x,CDetailRow:DetailType = detailtypeRow \n"
                                           "CExcludeInfo:^x,CDetail is NULL,\n"));
}
