// The regular expressions of the exclusion rules: the one compile entry and the
// one search that the run, the rule editor and the expression tester share, so
// that the editor accepts what the run accepts and the tester marks what the
// run selects.
//
// Boost.Regex in ECMAScript mode, matched by UTF-16 code unit: the engine reads
// a line through an iterator that hands it each code unit as a wchar_t, so no
// UTF-32 copy of a line is made. Boost's ECMAScript mode is its Perl mode; two
// Perl habits are switched off so that a line is searched as ECMAScript
// searches it: ^ and $ match only at the start and end of the text searched,
// never beside a CR, FF, U+0085, U+2028 or U+2029 inside it (no_mod_m), and .
// matches none of those (match_not_dot_newline).
//
// A compile error is reported by the standard library's error_type number:
//
//   Boost error_type                            number
//   error_collate ... error_badrepeat (3 ... 13) value - 3 (0 ... 10)
//   error_right_paren                            5  (error_paren)
//   error_complexity                             11
//   error_stack                                  12
//   any other                                    14 (error_syntax)
#pragma once

#include <QString>
#include <QStringView>
#include <boost/regex.hpp>

namespace ExcludeInfo {

class CRegExp {
public:
    // Compiles the expression (ECMAScript, case-sensitive); throws
    // boost::regex_error when it does not compile and keeps the old one then.
    void Assign(const QString& expression);

    // The first match in [offset, end) of the text, the rest taken as a text of
    // its own (^ and \b match at the offset): its [start, end) in UTF-16 units of
    // the whole text. False when there is none, and when the engine gives up
    // (too complex, out of stack), as for an expression that does not match;
    // false also wherever IsFound on the rest is false, so that it never marks
    // what the run does not select.
    bool Search(QStringView text, qsizetype offset, qsizetype& matchStart, qsizetype& matchEnd) const;
    // Whether the expression is found anywhere in the text; false when the
    // engine gives up, and then *gaveUp (when given) is set.
    bool IsFound(QStringView text, bool* gaveUp = nullptr) const;

private:
    boost::wregex m_regex;
};

// The standard error_type number of a compile error (table above).
int StandardRegexError(const boost::regex_error& error);

// Compiles as the rules compile: true, or false with the standard error number.
bool CompileRegExp(const QString& expression, CRegExp& out, int& errorCode);

}  // namespace ExcludeInfo
