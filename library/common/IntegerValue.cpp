/*
 * Reads a leading integer from text the way _wtoi does, saturating instead of overflowing.
 */
#include "common/IntegerValue.h"

#include <algorithm>
#include <climits>

namespace {
bool isBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
}  // namespace

int IntegerValue(QStringView text)
{
    qsizetype i = 0;
    const qsizetype end = text.size();
    while (i < end && isBlank(text[i].unicode()))
        ++i;
    bool negative = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < end && isDigit(text[i].unicode()); ++i) {
        // Past the int range the value only has to stay there: stop growing.
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (text[i].unicode() - u'0');
    }
    if (negative)
        value = -value;
    // "-2147483648" gives 2147483648, negated to INT_MIN; "99999999999" stops growing past
    // 2147483648 and clamps to INT_MAX.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

bool IsDigitsOnly(QStringView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return isDigit(c.unicode()); });
}
