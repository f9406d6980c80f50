/*
 * Compiles and searches the exclusion rules' regular expressions with Boost.Regex directly over a
 * QString's UTF-16 storage, through a random-access iterator that hands each code unit to the
 * engine as a wchar_t. Assign compiles with the shared flags, and IsFound asks only whether there
 * is any match. Search first calls IsFound on the rest of the text, then searches again to get
 * positions, measured from the start of the whole text. Engine exceptions during a search count as
 * no match, and CompileRegExp turns a compile error into a standard number through
 * StandardRegexError.
 */
#include "engine/textline/RegExp.h"

#include <cstddef>
#include <iterator>

namespace ExcludeInfo {

namespace {

// Reads UTF-16 code units as the engine's wchar_t, one unit per character.
class UnitIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = wchar_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const wchar_t*;
    using reference = wchar_t;

    UnitIterator() = default;
    explicit UnitIterator(const char16_t* p) : m_p(p) {}

    // Each char16_t is widened on its own, so a surrogate pair reaches the engine as two
    // characters and every match position is a UTF-16 unit offset.
    wchar_t operator*() const { return static_cast<wchar_t>(*m_p); }
    wchar_t operator[](difference_type n) const { return static_cast<wchar_t>(m_p[n]); }
    UnitIterator& operator++() { ++m_p; return *this; }
    UnitIterator operator++(int) { UnitIterator old = *this; ++m_p; return old; }
    UnitIterator& operator--() { --m_p; return *this; }
    UnitIterator operator--(int) { UnitIterator old = *this; --m_p; return old; }
    UnitIterator& operator+=(difference_type n) { m_p += n; return *this; }
    UnitIterator& operator-=(difference_type n) { m_p -= n; return *this; }
    friend UnitIterator operator+(UnitIterator it, difference_type n) { return it += n; }
    friend UnitIterator operator+(difference_type n, UnitIterator it) { return it += n; }
    friend UnitIterator operator-(UnitIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(UnitIterator a, UnitIterator b) { return a.m_p - b.m_p; }
    // The defaulted comparison compares the wrapped pointers, which gives the ordering a
    // random-access iterator must have.
    friend auto operator<=>(UnitIterator a, UnitIterator b) = default;

private:
    const char16_t* m_p = nullptr;
};

UnitIterator unitsOf(QStringView text, qsizetype at)
{
    // QChar is a 16-bit unit, so the data can be read as char16_t. When at equals the size, the
    // result is the end iterator.
    return UnitIterator(reinterpret_cast<const char16_t*>(text.data()) + at);
}

const boost::regex_constants::syntax_option_type kCompileFlags =
    boost::regex_constants::ECMAScript | boost::regex_constants::no_mod_m;
const boost::regex_constants::match_flag_type kSearchFlags =
    boost::match_default | boost::match_not_dot_newline;

}  // namespace

void CRegExp::Assign(const QString& expression)
{
    m_regex.assign(unitsOf(expression, 0), unitsOf(expression, expression.size()), kCompileFlags);
}

bool CRegExp::Search(QStringView text, qsizetype offset, qsizetype& matchStart,
                     qsizetype& matchEnd) const
{
    // An offset equal to the size is allowed: the rest is then empty, and a pattern that can match
    // empty text can still match there.
    if (offset < 0 || offset > text.size())
        return false;
    // First the run's own question (IsFound) on the rest: where the engine gives
    // up on it, the run selects nothing and neither does this search; it also
    // ends a hopeless search early, before positions are tracked.
    if (!IsFound(text.sliced(offset)))
        return false;
    // The base for turning iterators back into indices. With text "abcabc", offset 3 and pattern
    // "b", the search finds the unit at 4, so matchStart is 4 and matchEnd is 5, not 1 and 2.
    const UnitIterator first = unitsOf(text, 0);
    boost::match_results<UnitIterator> match;
    try {
        // The searched range begins at offset, so the engine sees nothing before it.
        if (!boost::regex_search(unitsOf(text, offset), unitsOf(text, text.size()), match, m_regex,
                                 kSearchFlags))
            return false;
    } catch (const std::exception&) {
        return false;  // too complex or out of stack: as no match
    }
    matchStart = match[0].first - first;
    matchEnd = match[0].second - first;
    return true;
}

bool CRegExp::IsFound(QStringView text, bool* gaveUp) const
{
    try {
        // match_any lets the engine stop at the first match it reaches, because no positions are
        // asked for here.
        return boost::regex_search(unitsOf(text, 0), unitsOf(text, text.size()), m_regex,
                                   kSearchFlags | boost::match_any);
    } catch (const std::exception&) {
        if (gaveUp)
            *gaveUp = true;
        return false;
    }
}

int StandardRegexError(const boost::regex_error& error)
{
    namespace rc = boost::regex_constants;
    const int code = error.code();
    // This relies on the Boost codes from collate to badrepeat being consecutive.
    if (code >= rc::error_collate && code <= rc::error_badrepeat)
        return code - rc::error_collate;
    switch (code) {
    // error_right_paren lies outside that range and gets the paren number.
    case rc::error_right_paren: return 5;
    case rc::error_complexity: return 11;
    case rc::error_stack: return 12;
    default: return 14;
    }
}

bool CompileRegExp(const QString& expression, CRegExp& out, int& errorCode)
{
    try {
        // Assign throws on a bad pattern and out keeps its earlier expression. errorCode is
        // written only on failure.
        out.Assign(expression);
    } catch (const boost::regex_error& e) {
        errorCode = StandardRegexError(e);
        return false;
    }
    return true;
}

}  // namespace ExcludeInfo
