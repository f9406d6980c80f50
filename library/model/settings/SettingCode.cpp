/*
 * Makes the next setting code: CreateSettingCode reads each element's code through codeAt,
 * CodeNumber turns each into a number, NextCodeNumber picks the next, and the prefix plus that
 * number in five digits is returned as a new BSTR.
 */
#include "model/settings/SettingCode.h"

#include <algorithm>

#include "common/IntegerValue.h"
#include "model/settings/MemberFrame.h"
#include "win/modal.h"

namespace settings {

namespace {

// The limit message, string 4001 of the library.
QString MaxOverMessage() { return QStringLiteral(u"設定できる上限数を超えています"); }

}  // namespace

// mid(3) drops the prefix; a code of three characters or fewer reads as 0.
int CodeNumber(const QString& code) { return IntegerValue(QStringView(code).mid(3)); }

int NextCodeNumber(const std::vector<int>& numbers) {
    long long largest = 0;  // negative and non-numeric codes never raise it
    for (int n : numbers) largest = std::max<long long>(largest, n);
    // long long keeps largest + 1 from overflowing at INT_MAX; {3, 7} give 8, while {99999, 1, 2}
    // pass the limit and give 3.
    if (largest + 1 <= kMaxSettingCount) return static_cast<int>(largest + 1);

    // Past the last code: reuse the lowest free number. used[0] is a sentinel.
    std::vector<bool> used(kMaxSettingCount + 2, false);
    for (int n : numbers)
        if (n >= 1 && n <= kMaxSettingCount) used[static_cast<std::size_t>(n)] = true;
    int next = 1;
    while (used[static_cast<std::size_t>(next)]) ++next;
    return next;
}

HRESULT CreateSettingCode(const QString& className, const QString& prefix, LONG count,
                          const std::function<QString(LONG)>& codeAt, BSTR* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // Checking the count means at most 99998 numbers reach NextCodeNumber, so its search always
    // finds a free number.
    if (count >= kMaxSettingCount) {
        AfxMessageBox(MaxOverMessage(), MB_OK | MB_ICONEXCLAMATION);
        Trace(className + QStringLiteral("::CreateCD_MaxOver"));
        return S_FALSE;
    }
    std::vector<int> numbers;
    numbers.reserve(static_cast<std::size_t>(count));
    for (LONG i = 0; i < count; ++i) numbers.push_back(CodeNumber(codeAt(i)));
    const QString code = prefix + QString::number(NextCodeNumber(numbers)).rightJustified(5, u'0');
    const HRESULT hr = ToBstr(code, pVal);
    if (FAILED(hr)) return hr;
    Trace(className + QStringLiteral("::CreateCD"));
    return S_OK;
}

}  // namespace settings
