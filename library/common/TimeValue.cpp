#include "common/TimeValue.h"

#include <ctime>
#include <cwchar>

#include "common/ComError.h"

COleException::COleException(HRESULT sc)
    : std::runtime_error(VelmoraCOMMON::ComErrorMessage(sc).toStdString()), m_sc(sc) {}

std::int64_t GetCurrentTimeValue() { return std::int64_t(std::time(nullptr)); }

QString FormatTimeValue(std::int64_t time, const QString& pattern) {
    const std::time_t value = std::time_t(time);
    std::tm local{};
    tzset();  // follow a changed TZ, as localtime does
    if (std::int64_t(value) != time || !localtime_r(&value, &local)) throw COleException(E_INVALIDARG);
    wchar_t text[128];  // at most 127 characters and the terminating null
    const std::size_t length = std::wcsftime(text, std::size(text), pattern.toStdWString().c_str(), &local);
    return length == 0 ? QString() : QString::fromWCharArray(text, qsizetype(length));
}
