#include "common/FileSearchOrder.h"

#include <algorithm>
#include <vector>

namespace VelmoraCOMMON {
namespace {

char16_t folded(QChar c) { return c.toUpper().unicode(); }

// A pattern character as the system's search reads it.
enum class Kind {
    Literal,         // itself, case ignored
    Star,            // any run
    StarToLastDot,   // "*" before ".": any run that does not take the name's last dot
    OneOrNoneAtDot,  // "?": one character but a dot; nothing at a dot or the end
    DotOrEnd,        // "." before "*" or "?" or at the end: a dot, or nothing at the end
};

struct Token {
    Kind kind;
    char16_t folded;  // of a Literal
};

std::vector<Token> ReadPattern(const QString& pattern) {
    std::vector<Token> tokens;
    tokens.reserve(size_t(pattern.size()));
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        const QChar next = i + 1 < pattern.size() ? pattern[i + 1] : QChar();
        if (c == u'*')
            tokens.push_back({next == u'.' ? Kind::StarToLastDot : Kind::Star, 0});
        else if (c == u'?')
            tokens.push_back({Kind::OneOrNoneAtDot, 0});
        else if (c == u'.' && (next.isNull() || next == u'*' || next == u'?'))
            tokens.push_back({Kind::DotOrEnd, 0});
        else
            tokens.push_back({Kind::Literal, folded(c)});
    }
    return tokens;
}

}  // namespace

bool FileSearchLess(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ua = folded(a[i]);
        const char16_t ub = folded(b[i]);
        if (ua != ub) return ua < ub;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// The set of pattern positions reached is carried along the name, one
// character at a time: name length times pattern length, never exponential,
// whatever the number of stars. Position tokens.size() is the pattern's end.
bool FileSearchMatches(const QString& name, const QString& pattern) {
    if (pattern == u"*" || pattern == u"*.*") return !name.isEmpty();  // every name, as the system's search takes them
    const std::vector<Token> tokens = ReadPattern(pattern);
    if (tokens.empty()) return false;
    const size_t end = tokens.size();
    const qsizetype lastDot = name.lastIndexOf(u'.');
    std::vector<char> reached(end + 1, 0), after(end + 1, 0);
    // Adds what is reached without taking a character at name position n.
    // Such moves only go forward, so one pass in order suffices.
    auto addEmptyMoves = [&](std::vector<char>& set, qsizetype n) {
        const bool atEnd = n == name.size();
        const bool atDotOrEnd = atEnd || name[n] == u'.';
        for (size_t i = 0; i < end; ++i) {
            if (!set[i]) continue;
            switch (tokens[i].kind) {
            case Kind::Star:
            case Kind::StarToLastDot: set[i + 1] = 1; break;
            case Kind::OneOrNoneAtDot: set[i + 1] = set[i + 1] || atDotOrEnd; break;
            case Kind::DotOrEnd: set[i + 1] = set[i + 1] || atEnd; break;
            case Kind::Literal: break;
            }
        }
    };
    reached[0] = 1;
    addEmptyMoves(reached, 0);
    for (qsizetype n = 0; n < name.size(); ++n) {
        std::fill(after.begin(), after.end(), 0);
        const bool dot = name[n] == u'.';
        bool any = false;
        for (size_t i = 0; i < end; ++i) {
            if (!reached[i]) continue;
            bool stay = false, advance = false;
            switch (tokens[i].kind) {
            case Kind::Literal: advance = tokens[i].folded == folded(name[n]); break;
            case Kind::Star: stay = true; break;
            case Kind::StarToLastDot: stay = n != lastDot; break;
            case Kind::OneOrNoneAtDot: advance = !dot; break;
            case Kind::DotOrEnd: advance = dot; break;
            }
            after[i] = after[i] || stay;
            after[i + 1] = after[i + 1] || advance;
            any = any || stay || advance;
        }
        if (!any) return false;
        addEmptyMoves(after, n + 1);
        reached.swap(after);
    }
    return reached[end] != 0;
}

}  // namespace VelmoraCOMMON
