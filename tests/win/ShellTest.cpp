// The shell stand-ins: the local application-data folder from the XDG
// variables, folder creation with parents, existence checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "TestSupport.h"
#include "win/shell.h"

namespace {

// Converts a path to a QString through its narrow string form.
QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

TEST(ShellTest, LocalAppDataIsXdgDataHome) {
    // The preset text shows that the answer replaces whatever the string held.
    QString path = QStringLiteral("stale");
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_EQ(path, QString::fromUtf8(std::getenv("XDG_DATA_HOME")));
}

// Tests that change the process's XDG_DATA_HOME and HOME put them back.
class ShellEnvTest : public ::testing::Test {
protected:
    // Puts each kept variable back: the saved text, or unset when it had none. setenv changes the
    // whole process, so later tests would otherwise see this test's values.
    void TearDown() override {
        for (const auto& [name, value] : kept_)
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }

private:
    static std::optional<std::string> get(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    // Saved when the fixture is built, before the test body changes anything. An empty optional
    // marks a variable that was unset.
    const std::pair<const char*, std::optional<std::string>> kept_[2] = {{"XDG_DATA_HOME", get("XDG_DATA_HOME")},
                                                                          {"HOME", get("HOME")}};
};

TEST_F(ShellEnvTest, TrailingSeparatorsAreDropped) {
    const auto dir = testsupport::freshDir("xdg");
    ::setenv("XDG_DATA_HOME", (dir.string() + "//").c_str(), 1);
    QString path;
    // "dir//" answers dir, with both trailing separators dropped.
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_EQ(path, q(dir));
}

TEST_F(ShellEnvTest, UnsetOrRelativeXdgDataHomeFallsBackToHome) {
    const auto home = testsupport::freshDir("home");
    ::setenv("HOME", home.c_str(), 1);
    QString path;
    ::unsetenv("XDG_DATA_HOME");
    // With no XDG_DATA_HOME the folder is $HOME/.local/share; a relative value is ignored and
    // gives the same fallback.
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_EQ(path, q(home / ".local/share"));
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_EQ(path, q(home / ".local/share"));
    // Asking for the path does not create it. Only CSIDL_FLAG_CREATE in the next call does,
    // parents included.
    EXPECT_FALSE(std::filesystem::exists(home / ".local"));
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_TRUE(std::filesystem::is_directory(home / ".local/share"));
}

TEST(ShellTest, OtherFoldersAreNotKnown) {
    QString path = QStringLiteral("stale");
    // The personal folder, a folder other than local application data, answers E_INVALIDARG and
    // empties the stale path.
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x0005 /* CSIDL_PERSONAL */, nullptr, 0, path), E_INVALIDARG);
    EXPECT_TRUE(path.isEmpty());
}

TEST(ShellTest, CreateDirectoryMakesEveryMissingParent) {
    const auto dir = testsupport::freshDir("create");
    const auto deep = dir / "KORVANE" / "MO-BRIX" / "Log";
    // The trailing '/' is accepted and all three missing levels are made. A second call on the
    // same folder answers ERROR_ALREADY_EXISTS rather than ERROR_SUCCESS.
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, q(deep) + u'/', nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, q(deep), nullptr), ERROR_ALREADY_EXISTS);
}

TEST(ShellTest, CreateDirectoryFailures) {
    const auto dir = testsupport::freshDir("fail");
    testsupport::writeFile(dir / "file", "x");
    // A file at the path, a file in the middle of it, a relative path and an empty one each give
    // their own error code.
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, q(dir / "file"), nullptr), ERROR_FILE_EXISTS);
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, q(dir / "file" / "sub"), nullptr), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, QStringLiteral("relative/sub"), nullptr), ERROR_BAD_PATHNAME);
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, QString(), nullptr), ERROR_BAD_PATHNAME);
}

TEST(ShellTest, PathFileExistsSeesFilesAndFoldersPathIsDirectoryFoldersOnly) {
    const auto dir = testsupport::freshDir("exists");
    testsupport::writeFile(dir / "f.txt", "");
    // A symbolic link to a folder counts both as existing and as a folder.
    std::filesystem::create_directory_symlink(dir, dir / "link");
    const struct {
        QString path;
        BOOL exists, folder;
    } cases[] = {
        {q(dir), TRUE, TRUE},           {q(dir / "link"), TRUE, TRUE},   {q(dir / "f.txt"), TRUE, FALSE},
        {q(dir / "g.txt"), FALSE, FALSE}, {q(dir / "f.txt/x"), FALSE, FALSE}, {QString(), FALSE, FALSE},
    };
    // Each case checks both functions, and the path is streamed into the failure message.
    for (const auto& c : cases) {
        EXPECT_EQ(PathFileExistsW(c.path), c.exists) << c.path.toStdString();
        EXPECT_EQ(PathIsDirectoryW(c.path), c.folder) << c.path.toStdString();
    }
}

}  // namespace
