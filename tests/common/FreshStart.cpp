// Every test of this binary starts as in a process of its own: no settings
// file, no log, nothing read into the settings object, the log's folder
// taken afresh.
#include <gtest/gtest.h>

#include <filesystem>

#include "CommonTest.h"
#include "common/Log.h"

namespace {

class FreshStart : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        std::filesystem::remove_all(commontest::xdg() / "KORVANE");
        CMBXInitData::ClearData();
        InitLogPaths();
    }
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshStart);
    return true;
}();

}  // namespace
