// The integer value of a text (_wtoi's reading) and the digits-only check.
#include <gtest/gtest.h>

#include <QString>
#include <climits>

#include "common/IntegerValue.h"

// The table shows how the text is read: leading ASCII blanks and one sign are skipped, and reading
// stops at the first non-digit, so "1.5" gives 1 and "- 1" gives 0. Values out of range clamp
// rather than wrap, so "2147483648" gives INT_MAX and "-99999999999999999999" gives INT_MIN.
TEST(IntegerValue, ReadsLikeWtoi)
{
    struct Case {
        const char16_t* text;
        int value;
    } const cases[] = {
        {u"03", 3},          {u"  \t+12x", 12},         {u"-1", -1},
        {u"1.5", 1},         {u"a", 0},                 {u"", 0},
        {u"- 1", 0},         {u"\u30001", 0},           // only ASCII blanks are skipped
        {u"2147483647", INT_MAX},  {u"2147483648", INT_MAX},  {u"99999999999999999999", INT_MAX},
        {u"-2147483648", INT_MIN}, {u"-99999999999999999999", INT_MIN},
    };
    // The failure message names the text of the failing case, converted to UTF-8 for the stream.
    for (const Case& c : cases)
        EXPECT_EQ(IntegerValue(QStringView(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
}

TEST(IntegerValue, DigitsOnly)
{
    EXPECT_TRUE(IsDigitsOnly(u"0123456789"));
    // The empty text fails, and so does any sign, blank, dot or the full-width "１": passing takes
    // at least one character, and ASCII digits alone.
    for (const char16_t* text : {u"", u" 1", u"1 ", u"+1", u"-1", u"1.5", u"１"})
        EXPECT_FALSE(IsDigitsOnly(QStringView(text))) << QString::fromUtf16(text).toStdString();
}
