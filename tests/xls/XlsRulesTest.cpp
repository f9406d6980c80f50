// The workbook rules against the spreadsheet automation server, registered
// under "Excel.Application" in the test's own registry. Workbooks are made
// and read back by an independent reader (openpyxl).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "TestSupport.h"
#include "com/com.h"
#include "com/server.h"
#include "engine/excel/XlsHelpers.h"
#include "engine/excel/XlsWriterSession.h"

namespace fs = std::filesystem;

namespace {

QString qpath(const fs::path& p) { return QString::fromStdString(p.string()); }

QByteArray runChecker(const QStringList& args) { return testsupport::runChecker(QStringLiteral(XLS_CHECKER), args); }

void makeWorkbook(const fs::path& file, const QStringList& sheets) {
    runChecker(QStringList{QStringLiteral("make"), qpath(file)} + sheets);
}

QJsonObject dump(const fs::path& file) {
    return QJsonDocument::fromJson(runChecker({QStringLiteral("dump"), qpath(file)})).object();
}

QStringList sheetNames(const fs::path& file) {
    QStringList names;
    for (const auto& s : dump(file)[QStringLiteral("sheets")].toArray())
        names << s.toObject()[QStringLiteral("name")].toString();
    return names;
}

// A writer as the comparison writers use the rules: start Excel, open or
// create, name the sheet uniquely, write, save, close. An error text goes
// into a stop box; a failed save ends the writer as failed.
bool writeEvidence(const QString& evidenceFile, const std::function<void(CXlsWriterSession&)>& write = {},
                   const std::function<void()>& beforeSave = {}) {
    return WriteComparisonWorkbook(evidenceFile, QStringLiteral("XlsRules"), [&](CXlsWriterSession& xls) {
        xls.NameSheetUniquely(QStringLiteral("エビデンス"));
        if (write) write(xls);
        if (beforeSave) beforeSave();
    });
}

class XlsRules : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ComRegisterServer(qpath(testsupport::binDir() / "libExcelServer.so"), false), S_OK);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        dir = testsupport::freshDir("out");
    }
    void TearDown() override { CoUninitialize(); }

    fs::path dir;
    testsupport::ModalRecorder boxes;
};

}  // namespace

TEST_F(XlsRules, WithoutExtensionXlsxWinsOverXlsAndGetsASheetAfterItsLast) {
    makeWorkbook(dir / "result.xls", {"Old"});
    makeWorkbook(dir / "result.xlsx", {"A", "B"});
    const std::string xlsBefore = testsupport::readFile(dir / "result.xls");

    // No path extension is given and both result.xls and result.xlsx exist, so the writer must
    // pick the .xlsx and add its sheet after "B". The .xls bytes captured above must come back
    // unchanged.
    EXPECT_TRUE(writeEvidence(qpath(dir / "result")));

    EXPECT_EQ(sheetNames(dir / "result.xlsx"), QStringList({"A", "B", "エビデンス"}));
    EXPECT_EQ(testsupport::readFile(dir / "result.xls"), xlsBefore);
    EXPECT_TRUE(boxes.seen.empty());
}

TEST_F(XlsRules, XlsGivenWhileOnlyXlsxExistsFailsToOpen) {
    makeWorkbook(dir / "result.xlsx", {"A"});
    const std::string before = testsupport::readFile(dir / "result.xlsx");

    // The explicit .xls name must not fall back to the existing .xlsx, nor create a new .xls. The
    // writer fails, and both checks below confirm neither file was touched or made.
    EXPECT_FALSE(writeEvidence(qpath(dir / "result.xls")));

    // The box names the cause on its second line.
    EXPECT_EQ(boxes.boxTexts(),
              std::vector<QString>{QStringLiteral("Workbookの追加に失敗しました\nファイル(%1)を開けません(%2)")
                                       .arg(qpath(dir / "result.xls"), QStringLiteral("ファイルまたはフォルダが見つかりません"))});
    // Only the stop-icon bit is checked, so other flag bits the box may carry do not affect the
    // test.
    EXPECT_EQ(boxes.seen[0].flags & MB_ICONSTOP, MB_ICONSTOP);
    EXPECT_EQ(testsupport::readFile(dir / "result.xlsx"), before);
    EXPECT_FALSE(fs::exists(dir / "result.xls"));
}

TEST_F(XlsRules, NothingExistingGivesANewWorkbookSavedWithExcelsExtension) {
    // With nothing on disk, an extensionless path yields a new workbook saved with .xlsx appended.
    // The check below confirms no file under the bare name is left behind.
    EXPECT_TRUE(writeEvidence(qpath(dir / "result")));

    EXPECT_EQ(sheetNames(dir / "result.xlsx"), QStringList({"エビデンス"}));
    EXPECT_FALSE(fs::exists(dir / "result"));
    EXPECT_TRUE(boxes.seen.empty());
}

TEST_F(XlsRules, CellsAreWrittenAsTextRedBoldAndFilled) {
    ASSERT_TRUE(writeEvidence(qpath(dir / "result.xlsx"), [](CXlsWriterSession& xls) {
        // A formula-like text and a date-like text are written through SetText. The dump must
        // report both with type "s", meaning they are kept as literal strings, neither evaluated
        // nor converted.
        xls.SetText("A1", "=1+1");
        xls.SetText("A2", "2026/12/14");
        xls.MakeRed("A1");
        xls.MakeBold("A1");
        // The fill covers B5 through I5 only. The test checks both ends of the range and that J5,
        // one column past the end, has no fill.
        xls.Fill("B5:I5");
    }));

    const QJsonObject cells = dump(dir / "result.xlsx")["sheets"][0]["cells"].toObject();
    const QJsonObject a1 = cells["A1"].toObject();
    EXPECT_EQ(a1["value"].toString(), "=1+1");
    EXPECT_EQ(a1["type"].toString(), "s");
    EXPECT_TRUE(a1["bold"].toBool());
    EXPECT_TRUE(a1["color"].toString().endsWith("FF0000")) << a1["color"].toString().toStdString();
    EXPECT_EQ(cells["A2"]["value"].toString(), "2026/12/14");
    EXPECT_EQ(cells["A2"]["type"].toString(), "s");
    for (const char* filled : {"B5", "I5"})
        EXPECT_TRUE(cells[filled]["fill"].toString().endsWith("C5D9F1")) << filled;
    EXPECT_TRUE(cells["J5"]["fill"].isNull() || cells["J5"]["fill"].isUndefined());
}

// Texts reach Excel as BSTRs up to their first NUL, whatever their encoding: Latin-1 and
// ASCII UTF-8 are widened straight (sixteen bytes at a time), other UTF-8 is decoded.
TEST_F(XlsRules, TextsOfEveryEncodingArriveUpToTheirFirstNul) {
    // 51 bytes are three full 16-byte blocks plus a 3-byte tail, so both the block path and the
    // leftover path are exercised.
    const QByteArray longAscii = QByteArray("0123456789abcdef").repeated(3) + "xyz";  // 51 bytes
    const QByteArray utf8 = QStringLiteral("行 0123456789abcdef 比較").toUtf8();
    const QByteArray latin1 = QByteArray("caf\xe9 0123456789abcdef \xff!");
    // The explicit length 20 stops the constructor at the end of the digits. The NUL and "tail"
    // are then appended, so the expected value is the 20 characters before the NUL.
    const QByteArray withNul = QByteArray("0123456789abcdef0123", 20) + QByteArray(1, '\0') + "tail";
    // The only non-ASCII byte sits at offset 51, after three pure-ASCII blocks. The text must
    // still be decoded as UTF-8 rather than widened byte by byte.
    const QByteArray utf8Late = longAscii + QStringLiteral("é").toUtf8();  // non-ASCII past the first 16 bytes
    // The QStringLiteral keeps the embedded NUL, so this case checks that a UTF-16 view is also
    // cut at it.
    const QString wide = QStringLiteral("wide\u0000gone");
    struct Case {
        const char* cell;
        QAnyStringView text;
        QString expected;
    } const cases[] = {
        {"A1", QUtf8StringView(longAscii), QString::fromLatin1(longAscii)},
        {"A2", QUtf8StringView(utf8), QStringLiteral("行 0123456789abcdef 比較")},
        {"A3", QLatin1StringView(latin1), QString::fromLatin1(latin1)},
        {"A4", QUtf8StringView(withNul), QStringLiteral("0123456789abcdef0123")},
        {"A5", QLatin1StringView(withNul), QStringLiteral("0123456789abcdef0123")},
        {"A6", QUtf8StringView(utf8Late), QString::fromUtf8(utf8Late)},
        {"A7", QStringView(wide), QStringLiteral("wide")},
    };
    // All seven cases go into one workbook, one per cell A1 to A7, and each is then compared
    // against its expected QString.
    ASSERT_TRUE(writeEvidence(qpath(dir / "texts.xlsx"), [&](CXlsWriterSession& xls) {
        for (const Case& c : cases) xls.SetText(QLatin1StringView(c.cell), c.text);
    }));
    const QJsonObject cells = dump(dir / "texts.xlsx")["sheets"][0]["cells"].toObject();
    for (const Case& c : cases) EXPECT_EQ(cells[c.cell]["value"].toString(), c.expected) << c.cell;
}

TEST_F(XlsRules, SheetNamesAreMadeUnique) {
    struct Case {
        QStringList existing;
        QString base;
        QString taken;  // empty: Excel refuses the name, the sheet keeps its own
    };
    const Case cases[] = {
        {{"エビデンス", "エビデンス(2)"}, "エビデンス", "エビデンス(3)"},
        {{"エビデンス(2)"}, "エビデンス", "エビデンス"},
        {{"evidence"}, "Evidence", ""},
    };
    // Each case gets its own file, case1.xlsx, case2.xlsx and so on, built with exactly the listed
    // existing sheets.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing.join(',').toStdString());
        const fs::path file = dir / ("case" + std::to_string(++n) + ".xlsx");
        makeWorkbook(file, c.existing);
        CXlsWriterSession xls;
        xls.StartExcel();
        xls.OpenOrCreateWorkbook(qpath(file));
        // The name of the sheet the session added is recorded before renaming. In the refused
        // case, that is the name the sheet must still have after saving.
        const QString given = XlsGetName(xls.Worksheet());

        // The expected return is the base itself in two cases: when the base is free, and when
        // Excel refuses it. With "evidence" present, "Evidence" clashes by case alone and is
        // refused.
        EXPECT_EQ(xls.NameSheetUniquely(c.base), c.taken.isEmpty() ? c.base : c.taken);

        ASSERT_TRUE(xls.Save(qpath(file)));
        xls.Close();
        // The new sheet is expected last, after every existing sheet, carrying either the unique
        // name or its original one.
        EXPECT_EQ(sheetNames(file), c.existing + QStringList{c.taken.isEmpty() ? given : c.taken});
    }
}

TEST_F(XlsRules, WorkbookOpenElsewhereIsLeftAlone) {
    makeWorkbook(dir / "result.xlsx", {"A"});
    // A "~$" lock file beside the workbook marks it as open elsewhere. The writer must refuse
    // before opening it, so the workbook bytes stay as they were.
    testsupport::writeFile(dir / "~$result.xlsx", "lock");
    const std::string before = testsupport::readFile(dir / "result.xlsx");

    EXPECT_FALSE(writeEvidence(qpath(dir / "result")));

    EXPECT_EQ(boxes.boxTexts(), std::vector<QString>{"エクセルファイルが既に開いているので、オープンに失敗しました"});
    EXPECT_EQ(testsupport::readFile(dir / "result.xlsx"), before);
}

// Another program writes the workbook while the writer works: the save is
// refused, the writer says so, closes and ends as failed; that file stays.
TEST_F(XlsRules, FailedSaveEndsTheWriterAsFailedAndKeepsTheFile) {
    std::string theirs;
    // The beforeSave hook runs after the writes and just before saving. It recreates result.xlsx
    // underneath the writer, which makes the save fail, and it records those bytes so the test can
    // check they survive.
    const bool written = writeEvidence(qpath(dir / "result"), {}, [&] {
        makeWorkbook(dir / "result.xlsx", {"Theirs"});
        theirs = testsupport::readFile(dir / "result.xlsx");
    });

    EXPECT_FALSE(written);
    ASSERT_EQ(boxes.boxTexts(), std::vector<QString>{"比較結果書き込みできませんでした。"});
    EXPECT_EQ(boxes.seen[0].flags & MB_ICONSTOP, MB_ICONSTOP);
    EXPECT_EQ(testsupport::readFile(dir / "result.xlsx"), theirs);
}

TEST(XlsStart, ExcelThatCannotBeStartedShowsTheHelpersBoxThenTheWritersBox) {
    struct Case {
        const char* what;
        bool registerServer;
        QString helperBox;
    };
    const Case cases[] = {
        {"program identifier unknown", false, "CLSIDFromProgID(Excel.Application)の実行に失敗しました"},
        {"class without server", true, "Excel.Applicationの作成に失敗しました"},
    };
    // This test has no fixture, so it initialises COM itself. The first case therefore runs with
    // no server registered in the test's registry.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.registerServer) {
            // The program identifier resolves, but its class has no server to load.
            ASSERT_EQ(ComRegisterServer(qpath(testsupport::binDir() / "libExcelServer.so"), false), S_OK);
            CLSID clsid;
            ASSERT_EQ(CLSIDFromProgID(u"Excel.Application", &clsid), S_OK);
            OLECHAR text[40];
            ASSERT_GT(StringFromGUID2(clsid, text, 40), 0);
            const std::u16string key = u"CLSID\\" + std::u16string(text) + u"\\InprocServer32";
            // Removing only InprocServer32 leaves the ProgID-to-CLSID mapping in place.
            // CLSIDFromProgID then succeeds while creating the object fails, which is the second
            // helper box.
            ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str()), 0);
        }
        testsupport::ModalRecorder boxes;
        // The pointer is seeded with a non-null value so the check below proves
        // XlsCreateApplication clears it on failure.
        IDispatch* application = reinterpret_cast<IDispatch*>(1);
        EXPECT_TRUE(FAILED(XlsCreateApplication(&application)));
        EXPECT_EQ(application, nullptr);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, c.helperBox);
        EXPECT_EQ(boxes.seen[0].caption, "エラー");
        EXPECT_EQ(boxes.seen[0].flags, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);

        boxes.seen.clear();
        EXPECT_FALSE(writeEvidence(qpath(testsupport::freshDir("start") / "result")));
        // The helper's box must come first, then the writer's own box, in that order and with
        // nothing else between them.
        EXPECT_EQ(boxes.boxTexts(), (std::vector<QString>{c.helperBox, "Excel.Applicacationの作成に失敗しました"}));
    }
    CoUninitialize();
}
