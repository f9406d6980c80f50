#include "common/TimeValue.h"

#include <ctime>
#include <cwchar>

#include "common/ComError.h"

COleException::COleException(HRESULT sc)
    : std::runtime_error(VelmoraCOMMON::ComErrorMessage(sc).toStdString()), m_sc(sc) {}

namespace {

// The time zone (TZ) is taken once, when the module is loaded, before any thread of ours runs:
// tzset writes the C runtime's zone, which localtime_r reads on every thread that logs.
[[maybe_unused]] const bool g_zoneTaken = (tzset(), true);

}  // namespace

std::int64_t GetCurrentTimeValue() { return std::int64_t(std::time(nullptr)); }

QString FormatTimeValue(std::int64_t time, const QString& pattern) {
    const std::time_t value = std::time_t(time);
    std::tm local{};
    if (std::int64_t(value) != time || !localtime_r(&value, &local)) throw COleException(E_INVALIDARG);
    wchar_t text[128];  // at most 127 characters and the terminating null
    const std::size_t length = std::wcsftime(text, std::size(text), pattern.toStdWString().c_str(), &local);
    return length == 0 ? QString() : QString::fromWCharArray(text, qsizetype(length));
}
