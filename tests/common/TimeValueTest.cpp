// The time value and its local-time text, in the time zone taken when the
// module was loaded (tests that change TZ take it again with tzset).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "common/TimeValue.h"

namespace {

TEST(TimeValueTest, CurrentTimeIsSecondsSince1970) {
    const std::int64_t before = std::time(nullptr);
    const std::int64_t now = GetCurrentTimeValue();
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::int64_t(std::time(nullptr)));
}

TEST(TimeValueTest, FormatsInLocalTime) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(FormatTimeValue(1706745599, QStringLiteral("%Y-%m-%d %H:%M:%S")), "2024-01-31 23:59:59");
    EXPECT_EQ(FormatTimeValue(1706745599, QStringLiteral("%Y%m%d%H%M%S")), "20240131235959");
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    EXPECT_EQ(FormatTimeValue(1706745599, QStringLiteral("%Y-%m-%d %H:%M:%S")), "2024-02-01 08:59:59");
}

// tzset writes the zone that localtime_r reads on the threads that log: it is not called
// for every text, so a zone named meanwhile is not taken.
TEST(TimeValueTest, ATimeZoneNamedLaterIsNotTaken) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::setenv("TZ", "Asia/Tokyo", 1);
    EXPECT_EQ(FormatTimeValue(1706745599, QStringLiteral("%Y-%m-%d %H:%M:%S")), "2024-01-31 23:59:59");
}

TEST(TimeValueTest, TextBeyond127CharactersIsEmpty) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(FormatTimeValue(0, QString(127, u'x')), QString(127, u'x'));
    EXPECT_EQ(FormatTimeValue(0, QString(128, u'x')), "");
    EXPECT_EQ(FormatTimeValue(0, QStringLiteral("年%Y")), "年1970");
}

TEST(TimeValueTest, TimeWithoutLocalTimeThrows) {
    try {
        FormatTimeValue(INT64_MAX, QStringLiteral("%Y"));
        FAIL() << "no exception";
    } catch (const COleException& error) {
        EXPECT_EQ(error.m_sc, E_INVALIDARG);
    }
}

}  // namespace
