// The logger: which lines are written, their form, the folders it makes,
// rotation past 2,000,000 bytes and what happens when the file cannot be opened.
#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <optional>
#include <regex>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <csignal>
#include <ctime>

#include "CommonTest.h"
#include "common/Log.h"
#include "common/TimeValue.h"
#include "win/modal.h"
#include "win/pickers.h"

using namespace commontest;

namespace {

const QString kF = QStringLiteral("F");
const QString kE = QStringLiteral("E");

// Files of the log folder that are rotated logs.
std::vector<std::string> rotatedLogs() {
    std::vector<std::string> names;
    static const std::regex rotated("KORVANE MO-BRIX\\.txt[0-9]{14}(_[0-9]+)?");
    for (const auto& entry : std::filesystem::directory_iterator(logDir())) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, rotated)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// "E\t" + 19-character time + "\t" + "m" + "\n".
constexpr size_t kShortErrorLine = 24;

void fillLog(size_t bytes) { testsupport::writeFile(logFile(), std::string(bytes, 'x')); }

// Whether `done` comes true within a generous bound.
bool eventually(const std::function<bool()>& done) {
    for (int waited = 0; waited < 20000; waited += 20) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// Each test starts as a process that has read no settings: no level, so traces are written.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        CMBXInitData::ClearData();
        InitLogPaths();
    }
};

TEST_F(LogTest, TraceIsLeftOutWhenTheLevelIsError) {
    loadSettings("[SetMOBRIX]\nLogLevel=ERROR\n");
    WriteLog(kF, QStringLiteral("CMBXProject::Open"));
    EXPECT_FALSE(std::filesystem::exists(logDir()));
}

TEST_F(LogTest, ErrorLinesAreWrittenWhenTheLevelIsError) {
    loadSettings("[SetMOBRIX]\nLogLevel=ERROR\n");
    WriteLog(kE, QStringLiteral("CMBXProject::Open\tbad"));
    EXPECT_EQ(logMessages("E"), std::vector<std::string>{"CMBXProject::Open\tbad"});
}

class LogLevelTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LogLevelTest, OtherLevelsLetTracesThrough) {
    loadSettings(std::string("[SetMOBRIX]\nLogLevel=") + GetParam() + "\n");
    WriteLog(kF, QStringLiteral("CMBXProject::Open"));
    EXPECT_EQ(logMessages("F"), std::vector<std::string>{"CMBXProject::Open\tSuccess"});
}

INSTANTIATE_TEST_SUITE_P(Levels, LogLevelTest, ::testing::Values("FLOW", "error", "Error", ""));

TEST_F(LogTest, NoSettingsReadMeansNoLevelAndTraces) {
    EXPECT_EQ(GetLogLevel(), "");
    WriteLog(kF, QStringLiteral("x"));
    EXPECT_EQ(logMessages("F"), std::vector<std::string>{"x\tSuccess"});
}

TEST_F(LogTest, LineHasLevelTimeAndMessageSeparatedByTabs) {
    WriteLog(kF, QStringLiteral("CMBXProject::Open"));
    WriteLog(kE, QStringLiteral("CMBXProject::Open\tThe parameter is incorrect."));
    const std::string text = testsupport::readFile(logFile());
    static const std::regex form(
        "F\t[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\tCMBXProject::Open\tSuccess\n"
        "E\t[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\tCMBXProject::Open\tThe parameter is incorrect.\n");
    EXPECT_TRUE(std::regex_match(text, form)) << text;
}

TEST_F(LogTest, TimeIsTheLocalTime) {
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    const std::int64_t before = GetCurrentTimeValue();
    WriteLog(kE, QStringLiteral("m"));
    const std::string stamp = logLines().at(0).substr(2, 19);
    const std::int64_t after = GetCurrentTimeValue();
    const QString pattern = QStringLiteral("%Y-%m-%d %H:%M:%S");
    EXPECT_TRUE(stamp == FormatTimeValue(before, pattern).toStdString() ||
                stamp == FormatTimeValue(after, pattern).toStdString());
}

TEST_F(LogTest, TextIsUtf8WithLineFeeds) {
    WriteLog(kE, QStringLiteral("比較\t失敗"));
    const std::string text = testsupport::readFile(logFile());
    EXPECT_EQ(text.substr(text.size() - 15), "\t比較\t失敗\n");
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST_F(LogTest, LinesAreAppended) {
    for (int i = 0; i < 3; ++i) WriteLog(kE, QString::number(i));
    EXPECT_EQ(logMessages("E"), (std::vector<std::string>{"0", "1", "2"}));
}

TEST_F(LogTest, MissingFoldersAreCreated) {
    ASSERT_FALSE(std::filesystem::exists(xdg() / "KORVANE"));
    WriteLog(kE, QStringLiteral("first"));
    EXPECT_TRUE(std::filesystem::is_regular_file(logFile()));
}

TEST_F(LogTest, FolderThatCannotBeMadeDropsTheLineSilently) {
    testsupport::writeFile(xdg() / "KORVANE", "a file in the way");
    testsupport::ModalRecorder recorder;
    WriteLog(kE, QStringLiteral("lost"));
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(xdg() / "KORVANE"));
}

TEST_F(LogTest, OpenErrorIsShownThroughTheModalSeam) {
    std::filesystem::create_directories(logFile());  // a folder where the file should be
    testsupport::ModalRecorder recorder;
    WriteLog(kE, QStringLiteral("lost"));
    WriteLog(kE, QStringLiteral("lost again"));
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].text, "ログファイル Open Error");
    EXPECT_EQ(recorder.seen[0].flags, MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(LogTest, OpenErrorWithoutApplicationDoesNotBlock) {
    std::filesystem::create_directories(logFile());
    testing::internal::CaptureStderr();
    WriteLog(kE, QStringLiteral("lost"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ログファイル Open Error"), std::string::npos);
}

TEST_F(LogTest, HandlerThatLogsDoesNotRecurse) {
    std::filesystem::create_directories(logFile());
    int boxes = 0;
    win::ModalHandler previous = win::setModalHandler([&](const win::ModalRequest&) {
        ++boxes;
        WriteLog(kE, QStringLiteral("from the handler"));
        return IDOK;
    });
    WriteLog(kE, QStringLiteral("lost"));
    win::setModalHandler(previous);
    EXPECT_EQ(boxes, 1);
}

TEST_F(LogTest, ExactlyTwoMillionBytesIsNotRotated) {
    std::filesystem::create_directories(logDir());
    fillLog(2000000 - kShortErrorLine);
    WriteLog(kE, QStringLiteral("m"));
    EXPECT_EQ(std::filesystem::file_size(logFile()), 2000000u);
    EXPECT_TRUE(rotatedLogs().empty());
}

TEST_F(LogTest, OneByteMoreIsRotatedWithTheLineThatPassedTheLimit) {
    std::filesystem::create_directories(logDir());
    fillLog(2000000 - kShortErrorLine + 1);
    WriteLog(kE, QStringLiteral("m"));
    EXPECT_FALSE(std::filesystem::exists(logFile()));
    const auto rotated = rotatedLogs();
    ASSERT_EQ(rotated.size(), 1u);
    EXPECT_EQ(rotated[0].size(), std::string("KORVANE MO-BRIX.txt").size() + 14);
    EXPECT_EQ(std::filesystem::file_size(logDir() / rotated[0]), 2000001u);

    WriteLog(kE, QStringLiteral("next"));
    EXPECT_EQ(logMessages("E"), std::vector<std::string>{"next"});
}

TEST_F(LogTest, RotationNeverReplacesAnOlderRotatedLog) {
    std::filesystem::create_directories(logDir());
    // Rotated logs already named after this second and the next two.
    const std::int64_t now = GetCurrentTimeValue();
    std::vector<std::filesystem::path> older;
    for (int s = 0; s < 3; ++s) {
        const QString stamp = FormatTimeValue(now + s, QStringLiteral("%Y%m%d%H%M%S"));
        older.push_back(logDir() / ("KORVANE MO-BRIX.txt" + stamp.toStdString()));
        testsupport::writeFile(older.back(), "older");
    }
    fillLog(2000001);
    WriteLog(kE, QStringLiteral("m"));
    for (const auto& path : older) EXPECT_EQ(testsupport::readFile(path), "older");
    const auto rotated = rotatedLogs();
    ASSERT_EQ(rotated.size(), 4u);
    EXPECT_EQ(std::count_if(rotated.begin(), rotated.end(),
                            [](const std::string& n) { return n.size() > 33 && n.substr(33) == "_1"; }),
              1);
}

TEST_F(LogTest, TwoRotationsInOneSecondKeepBoth) {
    std::filesystem::create_directories(logDir());
    fillLog(2000001);
    WriteLog(kE, QStringLiteral("first"));
    fillLog(2000001);
    WriteLog(kE, QStringLiteral("second"));
    const auto rotated = rotatedLogs();
    ASSERT_EQ(rotated.size(), 2u);
    // Each holds the filler and the line that took it past the limit.
    EXPECT_EQ(std::filesystem::file_size(logDir() / rotated[0]), 2000001u + 23 + 5);  // "first"
    EXPECT_EQ(std::filesystem::file_size(logDir() / rotated[1]), 2000001u + 23 + 6);  // "second"
}

TEST_F(LogTest, PathGlobalsFollowTheDataFolder) {
    WriteLog(kE, QStringLiteral("m"));
    EXPECT_EQ(LogBaseFolder, QString::fromStdString(xdg().string()));
    EXPECT_EQ(LogFolder, QString::fromStdString(logDir().string()) + u'/');
    EXPECT_EQ(LogFilePath, QString::fromStdString(logFile().string()));
}

// Lines a batch keeps are written later, as the same lines, as often as
// asked; the level "F" lines among them are left out at level "ERROR".
TEST_F(LogTest, KeptLinesAreWrittenLaterAlike) {
    loadSettings("[SetMOBRIX]\nLogLevel=FLOW\n");
    LogLines kept;
    {
        LogBatch outer;
        WriteLog(kF, QStringLiteral("before"));
        {
            const LogBatch keep(kept);
            WriteLog(kF, QStringLiteral("CMBXProject::ReadXML_TextSets_Start"));
            WriteLog(kF, QStringLiteral("比較"));
            WriteTraceLine(QStringLiteral("CFileIndividualSet::get_FileName"), 2);
            {
                LogBatch inner;  // adds to the kept lines
                WriteLog(kF, QStringLiteral("inner"));
            }
        }
        EXPECT_TRUE(kept.OnlyTraceLines());
        WriteLog(kF, QStringLiteral("after"));
    }
    WriteLogLines(kept);
    WriteTraceLine(QStringLiteral("none"), 0);
    const std::vector<std::string> keptLines{
        "CMBXProject::ReadXML_TextSets_Start\tSuccess", "比較\tSuccess", "CFileIndividualSet::get_FileName\tSuccess",
        "CFileIndividualSet::get_FileName\tSuccess", "inner\tSuccess"};
    std::vector<std::string> expected{"before\tSuccess", "after\tSuccess"};
    expected.insert(expected.end(), keptLines.begin(), keptLines.end());
    EXPECT_EQ(logMessages("F"), expected);

    LogLines withError;
    {
        const LogBatch keep(withError);
        WriteLog(kF, QStringLiteral("x"));
        WriteLog(kE, QStringLiteral("x\ty"));
    }
    EXPECT_FALSE(withError.OnlyTraceLines());
    loadSettings("[SetMOBRIX]\nLogLevel=ERROR\n");
    WriteLogLines(withError);
    EXPECT_EQ(logMessages("F"), expected);
    EXPECT_EQ(logMessages("E"), std::vector<std::string>{"x\ty"});
}

// A batch writes its lines when it ends, before a box, with an error line
// (after the lines before it), and once it has held lines for a second,
// without another line.
TEST_F(LogTest, BatchWritesItsLinesInOrderWhenDue) {
    loadSettings("[SetMOBRIX]\nLogLevel=FLOW\n");
    {
        LogBatch lines;
        WriteLog(kF, QStringLiteral("a"));
        EXPECT_FALSE(std::filesystem::exists(logFile()));
        LogBatch::WriteHeldLines();
        EXPECT_EQ(logMessages("F"), std::vector<std::string>{"a\tSuccess"});
        WriteTraceLine(QStringLiteral("c"), 2);
        WriteLog(kF, QStringLiteral("d"));
        EXPECT_EQ(logLines().size(), 1u);
        WriteLog(kE, QStringLiteral("b"));
        EXPECT_EQ(logLines().size(), 5u);
        WriteLog(kF, QStringLiteral("e"));
        EXPECT_TRUE(eventually([] { return logLines().size() == 6u; }));
        WriteLog(kF, QStringLiteral("f"));
        WriteLog(kF, QStringLiteral("g"));
    }
    EXPECT_EQ(logMessages("F"), (std::vector<std::string>{"a\tSuccess", "c\tSuccess", "c\tSuccess", "d\tSuccess",
                                                          "e\tSuccess", "f\tSuccess", "g\tSuccess"}));
    EXPECT_EQ(logMessages("E"), std::vector<std::string>{"b"});
    EXPECT_EQ(logLines()[4].substr(0, 2), "E\t");
}

// Whatever opens a box or a picker, the lines held so far are in the file
// by then.
struct ModalCase {
    const char* name;
    std::function<void()> open;
};

class LogBeforeModalTest : public LogTest, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(LogBeforeModalTest, HeldLinesAreWrittenBeforeItOpens) {
    std::vector<std::string> seen;
    const win::ModalHandler previous = win::setModalHandler([&](const win::ModalRequest&) {
        seen = logMessages("F");
        return IDCANCEL;
    });
    {
        LogBatch lines;
        WriteLog(kF, QStringLiteral("a"));
        GetParam().open();
        WriteLog(kF, QStringLiteral("b"));
    }
    win::setModalHandler(previous);
    EXPECT_EQ(seen, std::vector<std::string>{"a\tSuccess"});
    EXPECT_EQ(logMessages("F"), (std::vector<std::string>{"a\tSuccess", "b\tSuccess"}));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LogBeforeModalTest,
    ::testing::Values(ModalCase{"Box", [] { AfxMessageBox(QStringLiteral("box"), MB_OKCANCEL); }},
                      ModalCase{"Picker",
                                [] {
                                    QString chosen;
                                    win::GetOpenFilePath(nullptr, QStringLiteral("開く"), QString(), QString(), chosen);
                                }}),
    [](const ::testing::TestParamInfo<ModalCase>& info) { return std::string(info.param.name); });

// A batch writes what it holds before a line would take it past 64 KB,
// without waiting for its end; a line longer than that is written at once.
TEST_F(LogTest, BatchWritesWhatItHoldsBeforePassing64KB) {
    constexpr int kShortTraceLine = 2 + 19 + 1 + 9;  // "F\t", time, "\t", "\tSuccess\n"
    const QString filler(1000 - kShortTraceLine, u'x');  // lines of 1,000 bytes
    LogBatch lines;
    for (int i = 0; i < 65; ++i) WriteLog(kF, filler);  // 65,000 bytes
    EXPECT_FALSE(std::filesystem::exists(logFile()));
    WriteLog(kF, filler + QString(600, u'y'));  // would hold 66,600 bytes: past 65,536
    EXPECT_EQ(logLines().size(), 65u);
    WriteLog(kF, QString(70000, u'z'));
    EXPECT_EQ(logLines().size(), 67u);
    EXPECT_EQ(logMessages("F").back().size(), 70000u + 8);
    WriteLog(kF, QStringLiteral("held"));
    EXPECT_EQ(logLines().size(), 67u);
}

// What a process that dies holds lines leaves in the log: every line up to
// the one it was working on, however it dies.
struct Death {
    const char* name;
    std::function<void()> die;
    int signal;  // 0: it exits
};

void PrintTo(const Death& death, std::ostream* out) { *out << death.name; }

class LogDeathTest : public LogTest, public ::testing::WithParamInterface<Death> {};

TEST_P(LogDeathTest, HeldLinesReachTheFile) {
    loadSettings("[SetMOBRIX]\nLogLevel=FLOW\n");
    std::filesystem::create_directories(logDir());
    const pid_t child = ::fork();
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);  // the report a sanitizer gives, unread
        ::dup2(quiet, STDERR_FILENO);
        // As a run writes: lines for each record, the record being worked on last.
        LogBatch lines;
        for (int record = 1; record <= 5; ++record) {
            WriteLog(kF, QStringLiteral("CMBXCompare::CompareImage\t%1").arg(record));
            WriteLog(kF, QStringLiteral("record %1").arg(record));
        }
        GetParam().die();
        ::_exit(3);  // not reached
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (GetParam().signal == 0) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
        // A sanitizer's handler, chained, may end it by SIGABRT instead.
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
    }
    const std::vector<std::string> messages = logMessages("F");
    ASSERT_EQ(messages.size(), 10u);
    EXPECT_EQ(messages.back(), "record 5\tSuccess");
}

// A fault met as a run meets one: a wild read.
void readThroughNull() {
    volatile int* volatile nowhere = reinterpret_cast<int*>(std::uintptr_t(64));
    (void)*nowhere;
}

INSTANTIATE_TEST_SUITE_P(
    Deaths, LogDeathTest,
    ::testing::Values(Death{"Segv", readThroughNull, SIGSEGV}, Death{"RaisedSegv", [] { ::raise(SIGSEGV); }, SIGSEGV},
                      Death{"Abort", [] { std::abort(); }, SIGABRT}, Death{"Bus", [] { ::raise(SIGBUS); }, SIGBUS},
                      Death{"Fpe", [] { ::raise(SIGFPE); }, SIGFPE}, Death{"Ill", [] { ::raise(SIGILL); }, SIGILL},
                      Death{"Terminate", [] { std::terminate(); }, SIGABRT},
                      Death{"Exit", [] { std::exit(0); }, 0}),
    [](const ::testing::TestParamInfo<Death>& info) { return std::string(info.param.name); });

// A process ended by kill, a logout or the terminal's interrupt writes what
// it holds too, and then ends by that signal.
class LogEndingSignalTest : public LogTest, public ::testing::WithParamInterface<int> {};

TEST_P(LogEndingSignalTest, HeldLinesReachTheFileAndTheSignalEndsTheProcess) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer takes a signal sent from outside and runs the program's handler later, from
    // its own code; in this forked child it now and then takes the signal and never runs the
    // handler (seen: the child left in pause() with nothing pending and no handler called).
    GTEST_SKIP() << "signals sent from outside are not delivered reliably under ThreadSanitizer";
#endif
    const int signal = GetParam();
    loadSettings("[SetMOBRIX]\nLogLevel=FLOW\n");
    std::filesystem::create_directories(logDir());
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(signal, SIG_DFL);  // as a program started from a terminal has it
        char step = 0;
        LogBatch lines;
        for (int record = 1; record <= 5; ++record) WriteLog(kF, QStringLiteral("record %1").arg(record));
        // Those go out a second later; the next is held when the signal comes.
        if (::write(toParent[1], "a", 1) != 1 || ::read(toChild[0], &step, 1) != 1) ::_exit(3);
        WriteLog(kF, QStringLiteral("record 6"));
        if (::write(toParent[1], "b", 1) != 1) ::_exit(3);
        for (;;) ::pause();
    }
    // Ended however the test goes on.
    struct Reaped {
        pid_t pid;
        ~Reaped() {
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaped{child};
    char step = 0;
    ASSERT_EQ(::read(toParent[0], &step, 1), 1);
    EXPECT_TRUE(eventually([] { return logLines().size() == 5u; }));
    ASSERT_EQ(::write(toChild[1], "c", 1), 1);
    ASSERT_EQ(::read(toParent[0], &step, 1), 1);
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    reaped.pid = 0;
    for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    const std::vector<std::string> messages = logMessages("F");
    ASSERT_EQ(messages.size(), 6u);  // each once
    EXPECT_EQ(messages.back(), "record 6\tSuccess");
}

INSTANTIATE_TEST_SUITE_P(Signals, LogEndingSignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// A line goes into the log of the data folder it was written for, also
// while a batch held lines for another.
TEST_F(LogTest, BatchLinesGoToTheFolderTheyWereWrittenFor) {
    // The data folder of the process, back in place however the test ends.
    struct DataFolderBack {
        const std::filesystem::path folder = xdg();
        ~DataFolderBack() {
            ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
            InitLogPaths();
        }
    } first;
    const std::filesystem::path second = testsupport::workDir() / "other data";
    {
        LogBatch lines;
        WriteLog(kE, QStringLiteral("first"));
        ::setenv("XDG_DATA_HOME", second.c_str(), 1);
        InitLogPaths();
        WriteLog(kE, QStringLiteral("second"));
    }
    EXPECT_EQ(logMessages("E"), std::vector<std::string>{"second"});
    ::setenv("XDG_DATA_HOME", first.folder.c_str(), 1);
    EXPECT_EQ(logMessages("E"), std::vector<std::string>{"first"});
}

// What another writer may do to the log between two writes: each time the
// next line goes to a file of the log's name, made again where needed, and
// the file moved away keeps what it held.
struct Meanwhile {
    const char* name;
    std::function<void()> act;
    bool movedAway;
};

void PrintTo(const Meanwhile& meanwhile, std::ostream* out) { *out << meanwhile.name; }

class LogMeanwhileTest : public LogTest, public ::testing::WithParamInterface<Meanwhile> {};

TEST_P(LogMeanwhileTest, NextWriteGoesToTheLogOfItsName) {
    const std::filesystem::path away = testsupport::workDir() / "rotated";
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held lines" : "single lines");
        std::filesystem::remove_all(logDir());
        std::filesystem::remove(away);
        std::optional<LogBatch> batch;
        if (held) batch.emplace();
        WriteLog(kE, QStringLiteral("before"));
        LogBatch::WriteHeldLines();
        GetParam().act();
        WriteLog(kE, QStringLiteral("after"));
        batch.reset();
        EXPECT_EQ(logMessages("E"), std::vector<std::string>{"after"});
        if (GetParam().movedAway) {
            EXPECT_EQ(testsupport::readFile(away).substr(22), "before\n");  // after "E", time and tabs
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    OtherWriters, LogMeanwhileTest,
    ::testing::Values(Meanwhile{"Rotated", [] { std::filesystem::rename(logFile(), testsupport::workDir() / "rotated"); }, true},
                      Meanwhile{"Deleted", [] { std::filesystem::remove(logFile()); }, false},
                      Meanwhile{"FolderDeleted", [] { std::filesystem::remove_all(xdg() / "KORVANE"); }, false}),
    [](const ::testing::TestParamInfo<Meanwhile>& info) { return std::string(info.param.name); });

// Each line is its message in UTF-8 as the whole line converted at once
// would be, with or without a batch.
class LogTextTest : public LogTest, public ::testing::WithParamInterface<std::u16string> {};

TEST_P(LogTextTest, LineIsTheMessageInUtf8) {
    const QString message = QString::fromStdU16String(GetParam());
    const std::string expected = (message + QStringLiteral("\tSuccess")).toUtf8().toStdString();
    WriteLog(kF, message);
    {
        LogBatch held;
        WriteLog(kF, message);
    }
    EXPECT_EQ(logMessages("F"), (std::vector<std::string>{expected, expected}));
}

INSTANTIATE_TEST_SUITE_P(Texts, LogTextTest,
                         ::testing::Values(u"CMaintenancePage::GetFiles", u"", u"\u007f", u"caf\u00e9", u"比較\t失敗",
                                           u"a\U0001F600b", u"lone \xD800 high", u"lone \xDC00 low", u"ends \xD800"));

TEST_F(LogTest, TraceLinesAtOnceAreLeftOutWhenTheLevelIsError) {
    loadSettings("[SetMOBRIX]\nLogLevel=ERROR\n");
    WriteTraceLine(QStringLiteral("CFileIndividualSet::get_FileName"), 5);
    EXPECT_FALSE(std::filesystem::exists(logDir()));
}

// Lines written at once go over the limit exactly where lines written one by
// one would: the rotated log ends with the line that passed the limit.
TEST_F(LogTest, TraceLinesAtOnceRotateAfterTheLineThatPassedTheLimit) {
    loadSettings("[SetMOBRIX]\nLogLevel=FLOW\n");
    std::filesystem::create_directories(logDir());
    constexpr size_t kLine = 2 + 19 + 1 + 1 + 8 + 1;  // "F\t", time, "\t", "m", "\tSuccess", "\n"
    fillLog(2000000 - 3 * kLine - 1);
    WriteTraceLine(QStringLiteral("m"), 10);
    const auto rotated = rotatedLogs();
    ASSERT_EQ(rotated.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(logDir() / rotated[0]), 2000000u + kLine - 1);
    EXPECT_EQ(logMessages("F").size(), 6u);
}

}  // namespace
