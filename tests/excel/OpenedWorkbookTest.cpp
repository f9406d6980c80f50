// Workbooks opened from users' files are outside input: damaged indices and ids, packages
// that inflate beyond reason, memory taken per open, and styles of the file reused.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QXmlStreamReader>
#include <atomic>

#include "CheckerSupport.h"
#include "WorkbookTestSupport.h"

using namespace excel;
using namespace exceltest;
namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// GCC marks AddressSanitizer builds with __SANITIZE_ADDRESS__ and Clang reports it through
// __has_feature. Both branches define the same macro, which switches the memory test from an
// address-space limit to watching allocations.
#define EXCEL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EXCEL_TEST_ASAN 1
#endif
#endif

namespace {

// Fixtures are read from this folder only through copyFixture, so a save never writes into it.
const fs::path kFixtures = EXCEL_FIXTURES;

// A sheet as a text run writes it: bold, red and bold, filled, text-formatted cells, and a number format.
void addEvidenceSheet(Workbook& wb, const QString& name = QStringLiteral("エビデンス")) {
    // The sheet is appended after the last one. An ASSERT in this void helper only returns from
    // the helper: the test is marked failed but goes on.
    auto s = wb.addSheet(wb.sheetCount());
    ASSERT_TRUE(wb.rename(*s, name).ok());
    for (const char* a : {"A1", "A2", "A3", "A4", "A5"}) s->setText(at(a), QString::fromLatin1(a));
    s->restyle(at("A1"), wb.styles(), [](Style& st) { st.bold = true; });
    // The comma operator makes both assignments. Restyles layer on a cell's style, so A4 ends
    // bold, red, filled and text-formatted. The read-back expects 255 as FFFF0000, so red sits in
    // the low byte.
    s->restyle(at("A2:A4"), wb.styles(), [](Style& st) { st.bold = true, st.fontColor = 255; });
    s->restyle(at("A3:A4"), wb.styles(), [](Style& st) { st.fillColor = 0xCCFFCC; });
    s->restyle(at("A4"), wb.styles(), [](Style& st) { st.numberFormat = QStringLiteral("@"); });
    s->restyle(at("A5"), wb.styles(), [](Style& st) { st.numberFormat = QStringLiteral("0.0000"); });
}

// The workbook read back through openpyxl: its sheets, the last one an evidence sheet.
void expectEvidenceReadsBack(const fs::path& file, const QStringList& sheets) {
    // A dump holding "error" means the reader could not read the file, so nothing below is
    // checked.
    const QJsonObject d = dumpWorkbook(file);
    ASSERT_FALSE(d.contains("error")) << file << d["error"].toString().toStdString();
    EXPECT_EQ(sheetNames(d), sheets) << file;
    const QJsonObject cells = sheetNamed(d, sheets.back())["cells"].toObject();
    const auto cell = [&](const char* a) { return cells[QString::fromLatin1(a)].toObject(); };
    EXPECT_TRUE(cell("A1")["bold"].toBool()) << file;
    // Bold alone must give no colour, and the fill of A3:A4 must not reach A2.
    EXPECT_TRUE(cell("A1")["color"].isNull()) << file;
    EXPECT_EQ(cell("A2")["color"].toString(), u"FFFF0000") << file;
    EXPECT_TRUE(cell("A2")["fill"].isNull()) << file;
    EXPECT_EQ(cell("A3")["fill"].toString(), u"FFCCFFCC") << file;
    EXPECT_EQ(cell("A4")["format"].toString(), u"@") << file;
    EXPECT_EQ(cell("A5")["format"].toString(), u"0.0000") << file;
    // A5 holds its own address as text; a number format must not turn it into a number.
    EXPECT_EQ(cell("A5")["value"].toString(), u"A5") << file;
}

// copy_file without options throws if the target exists, so each name is copied once per fresh
// folder. The copy keeps the fixture's permissions, so owner write is added to let save overwrite
// it.
fs::path copyFixture(const char* name, const fs::path& dir) {
    fs::copy_file(kFixtures / name, dir / name);
    fs::permissions(dir / name, fs::perms::owner_write, fs::perm_options::add);
    return dir / name;
}

}  // namespace

TEST(ExcelOpenedWorkbook, ReproducersSaveWithEveryIdCheckedAndReadBack) {
    const fs::path dir = testsupport::freshDir("repro");
    struct Case {
        const char* file;  // what it did before: crash, signed overflow, leaked node
        QStringList sheets;
    };
    const Case cases[] = {
        {"xlsx-styles-negative-fontId.xlsx", {"Sheet2", QStringLiteral("比較結果一覧")}},
        {"xlsx-styles-numFmtId-INT_MAX.xlsx", {"Sheet2", QStringLiteral("比較結果一覧")}},
        {"xlsx-duplicate-sheet-rid-leak.xlsx", {"Sheet2", "CopySheet2", QStringLiteral("比較結果一覧")}},
    };
    // Each fixture is opened and saved twice. Every evidence sheet needs its own name, and both
    // must survive to the end.
    for (const Case& c : cases) {
        const fs::path file = copyFixture(c.file, dir);
        for (const QString& evidence : {QStringLiteral("エビデンス"), QStringLiteral("エビデンス(2)")}) {
            auto wb = openOk(file);  // the second time the first save's output
            ASSERT_TRUE(wb) << c.file;
            addEvidenceSheet(*wb, evidence);
            ASSERT_TRUE(wb->save().ok()) << c.file;
        }
        // c is const, so its list is copied before the two evidence names are appended.
        expectEvidenceReadsBack(file, QStringList(c.sheets) << QStringLiteral("エビデンス") << QStringLiteral("エビデンス(2)"));
    }
}

TEST(ExcelOpenedWorkbook, DamagedIndicesAreReadAsDefaultOrTheWorkbookIsRefused) {
    const fs::path dir = testsupport::freshDir("damaged");
    auto plain = Workbook::createNew();
    plain->sheet(0)->setText(at("A1"), QStringLiteral("plain"));
    ASSERT_TRUE(plain->saveAs(q(dir / "plain.xlsx")).ok());
    struct Case {
        const char* part;
        const char* pattern;
        const char* replacement;
        bool opens;
    };
    // Ids out of range, beyond 32 bits (4294967296), non-numeric or negative, emptied or removed
    // lists, a maximal sheetId and a negative activeTab must all open. A dangling relationship id
    // or a missing sheet part must be refused.
    const Case cases[] = {
        {"xl/styles.xml", "(<cellXfs[^>]*><xf[^>]*) fontId=\"0\"", "\\1 fontId=\"99\"", true},
        {"xl/styles.xml", "(<cellXfs[^>]*><xf[^>]*) fontId=\"0\"", "\\1 fontId=\"4294967296\"", true},
        {"xl/styles.xml", "(<cellXfs[^>]*><xf[^>]*) fillId=\"0\"", "\\1 fillId=\"x\"", true},
        {"xl/styles.xml", "(<cellXfs[^>]*><xf[^>]*) borderId=\"0\"", "\\1 borderId=\"7\"", true},
        {"xl/styles.xml", "(<cellXfs[^>]*><xf[^>]*) xfId=\"0\"", "\\1 xfId=\"-2\"", true},
        {"xl/styles.xml", "<fonts.*</fonts>", "<fonts count=\"0\"/>", true},
        {"xl/styles.xml", "<fills.*</fills>", "", true},
        {"xl/styles.xml", "<cellXfs.*</cellXfs>", "", true},
        {"xl/styles.xml", "<fonts", "<numFmts count=\"1\"><numFmt numFmtId=\"-5\" formatCode=\"0.0000\"/></numFmts><fonts", true},
        {"xl/workbook.xml", "sheetId=\"1\"", "sheetId=\"2147483647\"", true},
        {"xl/workbook.xml", "activeTab=\"0\"", "activeTab=\"-3\"", true},
        {"xl/workbook.xml", "r:id=\"rId\\d+\"", "r:id=\"rId99\"", false},
        {"xl/_rels/workbook.xml.rels", "worksheets/sheet1.xml", "worksheets/missing.xml", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Files are numbered from case1 by the pre-increment, matching the order of cases.
        const fs::path file = dir / ("case" + std::to_string(++n) + ".xlsx");
        writeEdited(dir / "plain.xlsx", file, QString::fromLatin1(c.part), QString::fromLatin1(c.pattern),
                    QString::fromLatin1(c.replacement));
        std::shared_ptr<Workbook> wb;
        // Workbook::open is called directly because refusal is an expected outcome here.
        const Status st = Workbook::open(q(file), wb);
        // An ASSERT, so a wrong outcome stops before wb, possibly empty, is used.
        ASSERT_EQ(st.ok(), c.opens) << c.pattern << " -> " << c.replacement << ": " << st.why.toStdString();
        if (!c.opens) {
            // Both refused cases give the same reason: the part of sheet Sheet1 is missing.
            EXPECT_EQ(st.why, QStringLiteral("ブック内のシート(Sheet1)のパーツがありません"));
            continue;
        }
        addEvidenceSheet(*wb);
        ASSERT_TRUE(wb->save().ok()) << c.pattern;
        // An opened damaged workbook must still save, with damaged indices read as defaults.
        expectEvidenceReadsBack(file, {"Sheet1", QStringLiteral("エビデンス")});
    }
}

TEST(ExcelOpenedWorkbook, StylesTheWorkbookHoldsAreReusedNotAddedAgain) {
    const fs::path dir = testsupport::freshDir("reuse");
    // How many fonts, fills, cell formats and number formats a styles part holds.
    const auto counts = [](const fs::path& file) {
        const Package p = partsOf(file);
        std::map<QString, int> n;
        QXmlStreamReader xml(*p.find(QStringLiteral("xl/styles.xml")));
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement) ++n[xml.name().toString()];
        return std::tuple{n["font"], n["fill"], n["xf"], n["numFmt"]};
    };
    // The fixture was written by a text run: it holds every format of the evidence sheet but "0.0000".
    const fs::path runs = copyFixture("xlsx-styles-numFmtId-INT_MAX.xlsx", dir);
    // Every run is compared with this baseline, not with the run before it.
    auto [fonts, fills, xfs, numFmts] = counts(runs);
    QStringList sheets = {"Sheet2", QStringLiteral("比較結果一覧")};
    // Each run reopens the previous run's output. The sheets are named エビデンス, エビデンス(2) and
    // エビデンス(3).
    for (int run = 1; run <= 3; ++run) {
        auto wb = openOk(runs);
        sheets << (run == 1 ? QStringLiteral("エビデンス") : QStringLiteral("エビデンス(%1)").arg(run));
        addEvidenceSheet(*wb, sheets.back());
        ASSERT_TRUE(wb->save().ok());
        // Run 1 adds one xf and one numFmt for A5's "0.0000". Runs 2 and 3 must reuse them, so the
        // tuple stays at baseline plus one each time.
        EXPECT_EQ(counts(runs), std::tuple(fonts, fills, xfs + 1, numFmts + 1)) << "run " << run;  // only A5's
    }
    expectEvidenceReadsBack(runs, sheets);
}

TEST(ExcelOpenedWorkbook, PackagesThatInflateBeyondReasonAreRefusedWithTheReason) {
    const fs::path dir = testsupport::freshDir("inflate");
    struct Case {
        int parts;  // each of 16 MiB of one byte, about 16 KiB deflated
        bool opens;
    };
    // Eight parts inflate to about 128 MiB and open. 127 parts inflate to about 2032 MiB and must
    // be refused.
    for (const Case c : {Case{8, true}, Case{127, false}}) {
        const fs::path file = dir / ("padded" + std::to_string(c.parts) + ".xlsx");
        const QJsonObject made = runChecker({"make-padded", q(file), QString::number(c.parts)});
        ASSERT_FALSE(made.contains("error")) << made["error"].toString().toStdString();
        std::shared_ptr<Workbook> wb;
        const Status st = Workbook::open(q(file), wb);
        EXPECT_EQ(st.ok(), c.opens) << c.parts << ": " << st.why.toStdString();
        if (!c.opens) {
            // The refusal carries E_OUTOFMEMORY and a reason beginning "when the workbook is
            // expanded".
            EXPECT_EQ(st.hr, E_OUTOFMEMORY);
            EXPECT_TRUE(st.why.startsWith(QStringLiteral("ブックを展開すると"))) << st.why.toStdString();
        }
    }
}

#ifdef EXCEL_TEST_ASAN
// Declared by hand: the sanitizer calls these hooks on every allocation and free once they are
// installed.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
namespace {
// Atomic because allocations come from any thread.
std::atomic<std::size_t> largestAllocation{0};
void onMalloc(const volatile void*, std::size_t size) {
    std::size_t seen = largestAllocation.load();
    // On failure compare_exchange_weak reloads seen. With seen 100, size 300 and another thread
    // storing 500, seen becomes 500 and the loop ends.
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {}
}
// The installer takes both hooks; frees need no tracking.
void onFree(const volatile void*) {}
}  // namespace
#endif

TEST(ExcelOpenedWorkbook, OpeningTakesMemoryByTheFileSizeNotTheLargestAllowed) {
    const fs::path dir = testsupport::freshDir("memory");
    ASSERT_TRUE(Workbook::createNew()->saveAs(q(dir / "small.xlsx")).ok());  // a few KiB
#ifdef EXCEL_TEST_ASAN
    // AddressSanitizer reserves terabytes of address space, so no limit on it can be set:
    // the largest single allocation is watched instead.
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    // Reset after installing, so the saveAs above and earlier tests do not count.
    largestAllocation = 0;
    EXPECT_TRUE(openOk(dir / "small.xlsx"));
    // No single allocation opening a file of a few KiB may reach 1 MiB.
    EXPECT_LT(largestAllocation.load(), std::size_t(1) << 20);
#else
    // In a child process allowed 256 MiB of address space more than it has.
    const pid_t pid = fork();
    if (pid == 0) {
        QFile status(QStringLiteral("/proc/self/status"));
        rlim_t used = 0;
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:")) used = line.mid(7).trimmed().split(' ').front().toULongLong() << 10;
        // The soft and hard limits are both set, so the child cannot raise its own limit.
        const rlimit lim{used + (rlim_t(256) << 20), used + (rlim_t(256) << 20)};
        std::shared_ptr<Workbook> wb;
        // _exit skips the test framework's exit handlers in the forked child. The child exits 0
        // only if VmSize was found, the limit was set and the open succeeded.
        _exit(used && setrlimit(RLIMIT_AS, &lim) == 0 && Workbook::open(q(dir / "small.xlsx"), wb).ok() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child ended by a signal is not WIFEXITED and fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
#endif
}
