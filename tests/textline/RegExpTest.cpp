// The rules' regular expressions: what compiles (and the number a refusal
// shows), which lines they select, and the search the expression tester uses.
#include <gtest/gtest.h>

#include "engine/textline/ExcludeInfo.h"
#include "engine/textline/RegExp.h"

using namespace ExcludeInfo;

namespace {

// Whether the run's rule map selects the line by a line rule of that expression.
bool runSelects(const QString& expression, const QString& line)
{
    MapRegExpToExcludeInfos map;
    stRuleRecord record;
    record.Reg = expression;
    record.SetType = 2;
    EXPECT_TRUE(map.Add(BuildRule(record))) << expression.toStdString();
    CExcludeInfoPtrs rules;
    return map.Collect(line, rules);
}

}  // namespace

TEST(RegExp, CompileCodesAgreeWithTheRun)
{
    struct Case {
        const char16_t* expression;
        bool compiles;
        int code;  // the standard error_type number when it does not compile
    } const cases[] = {
        {u"(", false, 5},       {u")", false, 5},       {u"[a", false, 4},
        {u"a\\", false, 2},     {u"a{2,1}", false, 7},  {u"*a", false, 10},
        {u"", true, 0},         {u"^a.c$", true, 0},    {u"\\d+[^x]", true, 0},
    };
    for (const Case& c : cases) {
        const QString expression = QString::fromUtf16(c.expression);
        CRegExp regex;
        int code = -1;
        EXPECT_EQ(CompileRegExp(expression, regex, code), c.compiles) << expression.toStdString();
        if (!c.compiles) {
            EXPECT_EQ(code, c.code) << expression.toStdString();
        }
        // The run files exactly the expressions the editor accepts.
        MapRegExpToExcludeInfos map;
        EXPECT_EQ(map.Add(new CExcludeInfo(expression, new CDetailRow())), c.compiles)
            << expression.toStdString();
    }
}

TEST(RegExp, LineSeparatorsInsideALineAreOrdinaryCharacters)
{
    struct Case {
        const char16_t* expression;
        const char16_t* line;
        bool selects;
    } const cases[] = {
        {u"^$", u"\r", false},       {u"^$", u"\f", false},         {u"^$", u"abc\r", false},
        {u"^def", u"abc\rdef", false}, {u"a.b", u"a\rb", false},    {u"abc$", u"abc\rx", false},
        {u"^$", u"a\u2028", false},  {u"^b", u"a\u2029b", false},   {u"^b", u"a\u0085b", false},
        {u"^$", u"", true},          {u"^def", u"def\r", true},     {u"a.b", u"a-b", true},
        {u"abc$", u"xabc", true},    {u"c\\rx", u"abc\rx", true},   {u"b", u"abc", true},
    };
    for (const Case& c : cases) {
        const QString expression = QString::fromUtf16(c.expression);
        const QString line = QString::fromUtf16(c.line);
        EXPECT_EQ(runSelects(expression, line), c.selects)
            << expression.toStdString() << " on " << line.toUtf8().toHex().toStdString();
    }
}

TEST(RegExp, SearchFindsTheFirstMatchInTheRestInCodeUnits)
{
    struct Case {
        const char16_t* expression;
        const char16_t* text;
        qsizetype offset;
        bool found;
        qsizetype start;
        qsizetype end;
    } const cases[] = {
        {u"a", u"banana", 2, true, 3, 4},
        {u"^a", u"aaa", 1, true, 1, 2},           // the rest is a text of its own
        {u"\\ba", u"baa", 1, true, 1, 2},
        {u"a", u"\U0001F600a", 0, true, 2, 3},   // a surrogate pair is two units
        {u"x*", u"abc", 0, true, 0, 0},           // an empty match where the search begins
        {u"a", u"banana", 6, false, 0, 0},
        {u"a", u"banana", 7, false, 0, 0},        // beyond the end
    };
    for (const Case& c : cases) {
        CRegExp regex;
        int code = 0;
        ASSERT_TRUE(CompileRegExp(QString::fromUtf16(c.expression), regex, code));
        qsizetype start = -1;
        qsizetype end = -1;
        const bool found = regex.Search(QString::fromUtf16(c.text), c.offset, start, end);
        EXPECT_EQ(found, c.found) << QString::fromUtf16(c.expression).toStdString();
        if (c.found && found) {
            EXPECT_EQ(start, c.start) << QString::fromUtf16(c.expression).toStdString();
            EXPECT_EQ(end, c.end) << QString::fromUtf16(c.expression).toStdString();
        }
    }
}

TEST(RegExp, SearchTheEngineGivesUpOnIsNoMatch)
{
    CRegExp regex;
    int code = 0;
    ASSERT_TRUE(CompileRegExp(QStringLiteral("(a+)+b"), regex, code));
    const QString line(2000, u'a');
    qsizetype start = -1;
    qsizetype end = -1;
    EXPECT_FALSE(regex.Search(line, 0, start, end));
    EXPECT_FALSE(regex.IsFound(line));
}
