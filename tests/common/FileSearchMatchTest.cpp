#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "common/FileSearchOrder.h"

using VelmoraCOMMON::FileSearchMatches;

// Each pattern against the same names; "1" where the search finds the name.
TEST(FileSearchMatches, PatternTable) {
    const QStringList names{"README", "a.TXT", "a.txt.bak", "ab.log", "[1].txt"};
    const struct {
        const char* pattern;
        const char* found;  // one digit per name, in order
    } cases[] = {
        {"*.*", "11111"},      // names without a dot too
        {"*", "11111"},
        {"*.txt", "01001"},    // case ignored
        {"*.TXT", "01001"},
        {"?.txt", "01000"},    // "?" is exactly one character
        {"??.log", "00010"},
        {"a*", "01110"},
        {"a.*", "01100"},
        {"*.txt*", "01101"},
        {"**.t?t", "01001"},
        {"readme", "10000"},
        {"*e", "10000"},
        {"[1].txt", "00001"},  // brackets are literal, not a set
        {"[1]*", "00001"},
        {"1.txt", "00000"},
        {"?", "00000"},
        {"", "00000"},
    };
    for (const auto& c : cases) {
        QString found;
        for (const QString& name : names) found += FileSearchMatches(name, QString::fromUtf8(c.pattern)) ? u'1' : u'0';
        EXPECT_EQ(found, QString::fromUtf8(c.found)) << c.pattern;
    }
}

TEST(FileSearchMatches, StarsBacktrackOverLongRuns) {
    const QString name = QString(200, u'a') + u'b';
    EXPECT_FALSE(FileSearchMatches(name, "*a*a*a*a*a*a*a*a*a*a*c"));
    EXPECT_TRUE(FileSearchMatches(name, "*a*a*a*a*a*a*a*a*a*a*b"));
}
