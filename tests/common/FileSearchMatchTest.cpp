#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "common/FileSearchOrder.h"

using VelmoraCOMMON::FileSearchMatches;

// Each pattern against the same names; "1" where the search finds the name,
// as the system's file search (FindFirstFile) finds it.
TEST(FileSearchMatches, PatternTable) {
    const QStringList names{"README", "a.TXT", "a.txt.bak", "ab.log", "[1].txt", "a", "a.log"};
    const struct {
        const char* pattern;
        const char* found;  // one digit per name, in order
    } cases[] = {
        {"*.*", "1111111"},      // names without a dot too
        {"*", "1111111"},
        {"*.txt", "0100100"},    // case ignored; "*." stops before the last dot
        {"*.TXT", "0100100"},
        {"*.bak", "0010000"},
        {"*.txt*", "0110100"},
        {"*.txt.*", "0110100"},  // ".*" also at the end of the name
        {"**.t?t", "0100100"},
        {"*.", "1000010"},       // names without a dot
        {"read*.*", "1000000"},  // "name*.*" finds "name"
        {"a*", "0111011"},
        {"a.*", "0110011"},
        {"a.?", "0000010"},
        {"?", "0000010"},
        {"?.txt", "0100000"},
        {"??.log", "0001001"},   // "?" matches nothing before a dot...
        {"a?.log", "0001001"},
        {"a?", "0000010"},       // ...and at the end, never a dot itself
        {"readme", "1000000"},
        {"*e", "1000000"},
        {"[1].txt", "0000100"},  // brackets are literal, not a set
        {"[1]*", "0000100"},
        {"1.txt", "0000000"},
        {"", "0000000"},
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
