// The text run end to end through COM: the comparison object created by class
// identifier, its result dialog answered on the modal seam, and its evidence
// workbook written by the spreadsheet server and read back by openpyxl.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <cerrno>
#include <system_error>

#include "ComTest.h"
#include "VelmoraLib_h.h"
#include "win/workerpool.h"

namespace fs = std::filesystem;

namespace {

using ProjectPtr = _com_ptr_t<IMBXProject>;
using ComparePtr = _com_ptr_t<IMBXCompare>;

using testsupport::B;
using testsupport::logMessages;
using testsupport::Q;
using testsupport::Take;

QByteArray RunChecker(const QStringList& args) {
    return testsupport::runChecker(QStringLiteral(TEXTRUN_CHECKER), args);
}

// A workbook read back: sheets by name, in order.
struct Workbook {
    QJsonObject root;
    QStringList Names() const {
        QStringList names;
        for (const auto& s : root[QStringLiteral("sheets")].toArray())
            names << s.toObject()[QStringLiteral("name")].toString();
        return names;
    }
    QJsonObject Sheet(const QString& name) const {
        for (const auto& s : root[QStringLiteral("sheets")].toArray())
            if (s.toObject()[QStringLiteral("name")].toString() == name) return s.toObject();
        ADD_FAILURE() << "no sheet " << name.toStdString();
        return {};
    }
    QJsonObject Cell(const QString& sheet, const QString& address) const {
        return Sheet(sheet)[QStringLiteral("cells")].toObject()[address].toObject();
    }
    QString Text(const QString& sheet, const QString& address) const {
        return Cell(sheet, address)[QStringLiteral("value")].toString();
    }
    bool RedBold(const QString& sheet, const QString& address) const {
        const QJsonObject c = Cell(sheet, address);
        return c[QStringLiteral("bold")].toBool() &&
               c[QStringLiteral("color")].toString().endsWith(QStringLiteral("FF0000"));
    }
};

Workbook ReadBack(const fs::path& file) {
    return {QJsonDocument::fromJson(RunChecker({QStringLiteral("dump"), Q(file)})).object()};
}

class TextRun : public testsupport::ComTest {
protected:
    void SetUp() override {
        // Trace lines are written at log level FLOW; the library reads it when loaded.
        testsupport::enableTracing();
        testsupport::clearLog();
        ASSERT_EQ(S_OK, testsupport::registerServer("libVelmora.so"));
        ASSERT_EQ(S_OK, testsupport::registerServer("libExcelServer.so"));
        ASSERT_EQ(S_OK, CoInitialize(nullptr));
        dir = testsupport::freshDir("run");
        src = dir / "src";
        com = dir / "com";
        fs::create_directories(src);
        fs::create_directories(com);
        evidence = dir / "evidence.xlsx";
    }
    void TearDown() override { CoUninitialize(); }

    // A saved project whose text files end in ".txt".
    ProjectPtr Project() {
        ProjectPtr project = Create<IMBXProject>(CLSID_MBXProject);
        project->put_ProjectDirectory(B(dir));
        project->put_ProjectName(B(QStringLiteral("sample")));
        project->put_ExtensionsTxt(B(QStringLiteral("txt")));
        project->put_ExtensionsImg(B(QStringLiteral("bmp")));
        project->put_ExtensionsTxtNone(VARIANT_FALSE);
        return project;
    }

    // Gives the file `fileName` the text setting `code`, which ignores the
    // lines `rule` selects, by default lines beginning with "#", when
    // `withRule` (separated columns, comma).
    void AssignTextSetting(IMBXProject* project, const QString& fileName, const QString& code, bool withRule,
                           const QString& rule = QStringLiteral("^#")) {
        if (withRule) {
            _com_ptr_t<ITextSet> set = Create<ITextSet>(CLSID_TextSet);
            set->put_CD(B(code));
            set->put_Name(B(QStringLiteral("rule")));
            set->put_FileType(B(QStringLiteral("1")));
            set->put_DelimiterID(B(QStringLiteral("2")));
            set->put_QuotationMK(B(QStringLiteral("0")));
            set->AddExc(B(rule), 2, 0, 0, 0, B(QString()));
            _com_ptr_t<ITextSets> sets;
            project->get_TextSets(&sets);
            sets->Add(set);
        }
        _com_ptr_t<IFileIndividualSet> file = Create<IFileIndividualSet>(CLSID_FileIndividualSet);
        file->put_FileName(B(fileName));
        file->put_IndividualSetCD(B(code));
        file->put_ImgComSetFlag(B(QStringLiteral("0")));
        _com_ptr_t<IFileIndividualSets> files;
        project->get_FileIndividualSets(&files);
        files->Add(file);
    }

    // A comparison object with the project and the three paths.
    ComparePtr Compare(IMBXProject* project, const QString& source, const QString& compare, const QString& book) {
        ComparePtr object = Create<IMBXCompare>(CLSID_MBXCompare);
        if (project) {
            EXPECT_EQ(S_OK, object->put_Project(project));
        }
        object->put_SourceDirectory(B(source));
        object->put_CompareDirectory(B(compare));
        object->put_EvidenceFile(B(book));
        return object;
    }

    // Runs the text run; the three lines of its result dialog.
    QStringList RunText(IMBXCompare* object, HRESULT expected) {
        EXPECT_EQ(expected, object->ExecuteText());
        return modal.resultLines();
    }

    void Write(const fs::path& path, const std::string& text) { testsupport::writeFile(path, text); }

    testsupport::ModalRecorder modal;
    fs::path dir, src, com, evidence;
};

QStringList Abnormal(const QString& message) { return {QStringLiteral("Abnormally Terminated"), message, QString()}; }

// Each input check in its order, with the setup that makes exactly it fail.
TEST_F(TextRun, InputChecksEndTheRunWithTheirMessage) {
    const QString missing = Q(dir / "missing");
    struct Case {
        const char* name;
        bool hasProject;
        QString projectDir, source, compare, book;
        QString message;
    };
    const Case cases[] = {
        {"no project", false, {}, Q(src), Q(com), Q(evidence), QStringLiteral("プロジェクトが設定されていません")},
        {"project folder missing", true, missing, Q(src), Q(com), Q(evidence),
         QStringLiteral("プロジェクト(%1)が存在しません").arg(missing)},
        {"no source", true, Q(dir), QString(), Q(com), Q(evidence),
         QStringLiteral("比較元フォルダが設定されていません")},
        {"source missing", true, Q(dir), missing, Q(com), Q(evidence),
         QStringLiteral("比較元フォルダ(%1)が存在しません").arg(missing)},
        {"no compare", true, Q(dir), Q(src), QString(), Q(evidence),
         QStringLiteral("比較先フォルダが設定されていません")},
        {"no evidence", true, Q(dir), Q(src), Q(com), QString(),
         QStringLiteral("エビデンスファイルが設定されていません")},
    };
    Write(src / "a.txt", "x\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectPtr project;
        if (c.hasProject) {
            project = Project();
            project->put_ProjectDirectory(B(c.projectDir));
        }
        ComparePtr object = Compare(project, c.source, c.compare, c.book);
        EXPECT_EQ(Abnormal(c.message), RunText(object, E_FAIL));
        BSTR source = nullptr;
        object->get_SourceDirectory(&source);
        EXPECT_EQ(QString(), Take(source)) << "cleared after the run";
    }
    EXPECT_FALSE(fs::exists(evidence));
    EXPECT_TRUE(modal.boxTexts().empty());
}

TEST_F(TextRun, WholeRunWritesTheWorkbookAndClearsTheObject) {
    ProjectPtr project = Project();
    AssignTextSetting(project, QStringLiteral("b.txt"), QStringLiteral("TXT00001"), true);
    AssignTextSetting(project, QStringLiteral("e.txt"), QStringLiteral("TXT00099"), false);  // no such setting
    ASSERT_EQ(S_OK, project->Save());

    Write(src / "a.txt", "same\n00123\n2024/01/02\n");
    Write(com / "a.txt", "same\n00123\n2024/01/02\n");
    Write(src / "b.txt", "one\n#note\ntwo\nthree\n");
    Write(com / "b.txt", "one\n#other\nTWO\nthree\nfour\n");
    Write(src / "c.txt", "alone\n");
    Write(src / "e.txt", "unreadable by its setting\n");
    Write(com / "e.txt", "unreadable by its setting\n");
    Write(src / "picture.bmp", "BM");
    Write(com / "picture.bmp", "BM");
    Write(src / "z.txt", "compare side unreadable\n");
    fs::create_symlink(dir / "gone.txt", com / "z.txt");
    Write(com / "only.txt", "only\n");
    Write(com / "only.log", "not text\n");

    ComparePtr object = Compare(project, Q(src), Q(com), Q(evidence));
    object->put_DirHierarchyCount(2);
    object->put_CommonEnableFlag(VARIANT_FALSE);
    EXPECT_EQ((QStringList{QStringLiteral("Normally Terminated"), QStringLiteral("Some Difference"),
                           QStringLiteral("  1/  2")}),
              RunText(object, S_OK));

    // The object holds nothing of the run.
    BSTR text = nullptr;
    object->get_SourceDirectory(&text);
    EXPECT_EQ(QString(), Take(text));
    object->get_EvidenceFile(&text);
    EXPECT_EQ(QString(), Take(text));
    SHORT levels = -1;
    object->get_DirHierarchyCount(&levels);
    EXPECT_EQ(0, levels);
    VARIANT_BOOL common = VARIANT_FALSE;
    object->get_CommonEnableFlag(&common);
    EXPECT_EQ(VARIANT_TRUE, common);
    ProjectPtr own;
    ASSERT_EQ(S_OK, object->get_Project(&own));
    own->get_ProjectName(&text);
    EXPECT_EQ(QString(), Take(text));

    const Workbook book = ReadBack(evidence);
    const QString summary = QStringLiteral("比較結果一覧");
    EXPECT_EQ((QStringList{summary, QStringLiteral("a"), QStringLiteral("b")}), book.Names());
    EXPECT_EQ(summary, book.root[QStringLiteral("active")].toString());

    EXPECT_TRUE(book.Text(summary, "A1").startsWith(QStringLiteral("比較実行日時: 20")));
    EXPECT_EQ(QStringLiteral("比較元 ") + Q(src) + u'/', book.Text(summary, "H2"));
    EXPECT_EQ(QStringLiteral("比較先 ") + Q(com) + u'/', book.Text(summary, "U2"));
    EXPECT_EQ(QStringLiteral("比較結果"), book.Text(summary, "B2"));
    for (const char* bold : {"H2", "U2", "B2"})
        EXPECT_TRUE(book.Cell(summary, bold)[QStringLiteral("bold")].toBool()) << bold;
    EXPECT_FALSE(book.Cell(summary, "A1")[QStringLiteral("bold")].toBool());

    // Records: sources in path order, then the compare-only file.
    struct Row {
        const char* h;
        const char* u;
        const char* status;
    };
    const Row rows[] = {
        {"a.txt", "a.txt", "差異なし"},
        {"b.txt", "b.txt", "差異あり"},
        {"c.txt", nullptr, "比較対象ファイルなし"},
        {"e.txt", "e.txt", "比較元ファイル異常"},
        {"z.txt", "z.txt", "比較先ファイル異常"},
        {nullptr, "only.txt", "比較対象ファイルなし"},
    };
    int r = 3;
    for (const Row& row : rows) {
        SCOPED_TRACE(r);
        const QString n = QString::number(r++);
        EXPECT_EQ(row.h ? QString::fromUtf8(row.h) : QString(), book.Text(summary, "H" + n));
        EXPECT_EQ(row.u ? QString::fromUtf8(row.u) : QString(), book.Text(summary, "U" + n));
        EXPECT_EQ(QString::fromUtf8(row.status), book.Text(summary, "B" + n));
        const bool plain = QString::fromUtf8(row.status) == QStringLiteral("差異なし");
        EXPECT_EQ(!plain, book.RedBold(summary, "B" + n));
        EXPECT_FALSE(plain && book.Cell(summary, "B" + n)[QStringLiteral("bold")].toBool());
    }
    EXPECT_TRUE(book.Cell(summary, "B9").isEmpty());

    // Detail sheets: labels, texts as text, column widths.
    EXPECT_EQ(QStringLiteral("元"), book.Text("a", "G1"));
    EXPECT_EQ(QStringLiteral("先"), book.Text("a", "AG1"));
    EXPECT_TRUE(book.Cell("a", "G1")[QStringLiteral("bold")].toBool());
    EXPECT_TRUE(book.Cell("a", "AG1")[QStringLiteral("bold")].toBool());
    EXPECT_EQ(QStringLiteral("00123"), book.Text("a", "G3"));
    EXPECT_EQ(QStringLiteral("s"), book.Cell("a", "G3")[QStringLiteral("type")].toString());
    EXPECT_EQ(QStringLiteral("2024/01/02"), book.Text("a", "AG4"));
    for (const char* cell : {"G2", "AG2", "G4"})
        EXPECT_EQ(QStringLiteral("@"), book.Cell("a", cell)[QStringLiteral("format")].toString()) << cell;
    EXPECT_EQ(QStringLiteral("一致"), book.Text("a", "A2"));
    for (const QString& sheet : {summary, QStringLiteral("a")}) {
        const QJsonObject s = book.Sheet(sheet);
        // 3 characters as a file stores them: (3 * 7 + 5) px / 7, in 1/256 steps.
        EXPECT_EQ(QJsonArray{950.0 / 256}, s[QStringLiteral("widths")].toArray()) << sheet.toStdString();
    }

    // b: one, #note/#other (removed line, paired by position), two/TWO changed, three, four added.
    struct Line {
        const char* a;
        const char* c;
        const char* g;
        const char* ag;
    };
    const Line lines[] = {
        {"一致", "", "one", "one"}, {"一致", "比較対象外", "#note", "#other"},
        {"変更", "", "two", "TWO"}, {"一致", "", "three", "three"},
        {"追加", "", "", "four"},
    };
    int k = 2;
    for (const Line& line : lines) {
        SCOPED_TRACE(k);
        const QString n = QString::number(k++);
        EXPECT_EQ(QString::fromUtf8(line.a), book.Text("b", "A" + n));
        EXPECT_EQ(QString::fromUtf8(line.c), book.Text("b", "C" + n));
        EXPECT_EQ(QString::fromUtf8(line.g), book.Text("b", "G" + n));
        EXPECT_EQ(QString::fromUtf8(line.ag), book.Text("b", "AG" + n));
    }
    EXPECT_TRUE(modal.boxTexts().empty());
}

// Sheet names: T and T(2) for one title in two folders; a long title cut to
// 31 characters, then 28 before "(2)"; a second summary in an existing workbook.
TEST_F(TextRun, SheetNamesInAnExistingWorkbook) {
    ProjectPtr project = Project();
    ASSERT_EQ(S_OK, project->Save());
    const std::string longTitle(40, 'L');
    const std::string longOther = std::string(35, 'L') + "xyzab";
    for (const fs::path& rel : {fs::path("dup.txt"), fs::path("sub") / "dup.txt", fs::path(longTitle + ".txt"),
                                fs::path("sub") / (longOther + ".txt")}) {
        Write(src / rel, "same\n");
        Write(com / rel, "same\n");
    }
    RunChecker({QStringLiteral("make"), Q(evidence), QStringLiteral("比較結果一覧"), QStringLiteral("dup(2)")});

    ComparePtr object = Compare(project, Q(src), Q(com), Q(evidence));
    EXPECT_EQ((QStringList{QStringLiteral("Normally Terminated"), QStringLiteral("No Differnece"),
                           QStringLiteral("  0/  4")}),
              RunText(object, S_OK));

    const QString cut31 = QString::fromStdString(longTitle.substr(0, 31));
    const QString cut28 = QString::fromStdString(longTitle.substr(0, 28)) + QStringLiteral("(2)");
    // Path order: "LLL...L.txt", "dup.txt", "sub/LLL...xyzab.txt", "sub/dup.txt".
    EXPECT_EQ((QStringList{QStringLiteral("比較結果一覧"), QStringLiteral("dup(2)"), QStringLiteral("比較結果一覧(2)"),
                           cut31, QStringLiteral("dup"), cut28, QStringLiteral("dup(3)")}),
              ReadBack(evidence).Names());
}

// A title with characters Excel refuses in a sheet name names its sheet with
// "_" in their place, so the sheet still names its file; the cut to 31
// characters and the numbering stay, and a cut that ends in an apostrophe
// ends in "_".
TEST_F(TextRun, SheetNamesReplaceWhatExcelRefuses) {
    ProjectPtr project = Project();
    ASSERT_EQ(S_OK, project->Save());
    const std::string apostropheAt31 = std::string(30, 'L') + "'" + std::string(9, 'L');
    for (const fs::path& rel : {fs::path("[bad]name?.txt"), fs::path("sub") / "[bad]name?.txt",
                                fs::path("'a:b*c'.txt"), fs::path(apostropheAt31 + ".txt")}) {
        Write(src / rel, "same\n");
        Write(com / rel, "same\n");
    }
    ComparePtr object = Compare(project, Q(src), Q(com), Q(evidence));
    RunText(object, S_OK);
    // Path order: "'a:b*c'.txt", "LLL...'LLL.txt", "[bad]name?.txt", "sub/[bad]name?.txt".
    EXPECT_EQ((QStringList{QStringLiteral("比較結果一覧"), QStringLiteral("_a_b_c_"),
                           QString::fromStdString(std::string(30, 'L') + "_"), QStringLiteral("_bad_name_"),
                           QStringLiteral("_bad_name_(2)")}),
              ReadBack(evidence).Names());
}

// Source files in the order of their full paths with the separator weighing
// as a backslash (0x5C): "a1.txt", "a1/x.txt", "a/x.txt", though "/" (0x2F)
// sorts before "1". The order decides the rows and which "x" gets "x(2)".
TEST_F(TextRun, PathOrderWeighsTheSeparatorAsABackslash) {
    ProjectPtr project = Project();
    ASSERT_EQ(S_OK, project->Save());
    for (const char* rel : {"a/x.txt", "a1.txt", "a1/x.txt"}) {
        Write(src / rel, std::string("in ") + rel + "\n");
        Write(com / rel, std::string("in ") + rel + "\n");
    }

    ComparePtr object = Compare(project, Q(src), Q(com), Q(evidence));
    RunText(object, S_OK);
    const Workbook book = ReadBack(evidence);
    const QString summary = QStringLiteral("比較結果一覧");
    EXPECT_EQ((QStringList{summary, QStringLiteral("a1"), QStringLiteral("x"), QStringLiteral("x(2)")}), book.Names());
    const QStringList order{QStringLiteral("a1.txt"), QStringLiteral("a1/x.txt"), QStringLiteral("a/x.txt")};
    for (int i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i], book.Text(summary, "H" + QString::number(i + 3)));
        EXPECT_EQ(order[i], book.Text(summary, "U" + QString::number(i + 3)));
    }
    EXPECT_EQ(QStringLiteral("in a1/x.txt"), book.Text(QStringLiteral("x"), "G2"));
    EXPECT_EQ(QStringLiteral("in a/x.txt"), book.Text(QStringLiteral("x(2)"), "G2"));
}

// Each detail sheet shows its own pair's lines, whatever the files' encodings,
// with a pair that fails between them and titles that repeat; the run leaves
// nothing in the temporary folder.
TEST_F(TextRun, DetailSheetsShowTheirOwnPairsLines) {
    ProjectPtr project = Project();
    ASSERT_EQ(S_OK, project->Save());
    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    qputenv("TMPDIR", Q(tmp).toLocal8Bit());
    const std::string bomLE("\xFF\xFE", 2);
    struct Pair {
        const char* rel;
        std::string source, compare;  // "-": no readable compare file
        const char* sheet;            // null: no detail sheet
        QStringList g, ag;            // columns G and AG from row 2
    };
    const Pair pairs[] = {
        {"a/t.txt", "\xE3\x81\x82\nsame\n", "\xE3\x81\x84\nsame\n", "t",
         {QStringLiteral("あ"), QStringLiteral("same")}, {QStringLiteral("い"), QStringLiteral("same")}},
        {"b/t.txt", "x\n", "-", nullptr, {}, {}},
        {"c/t.txt", "\x82\xA0\n", bomLE + std::string("\x42\x30\n\0z\0\n\0", 8), "t(2)",
         {QStringLiteral("あ"), QString()}, {QStringLiteral("あ"), QStringLiteral("z")}},
        {"d/t.txt", "", "", "t(3)", {}, {}},
    };
    for (const Pair& p : pairs) {
        Write(src / p.rel, p.source);
        if (p.compare == "-") {
            fs::create_directories((com / p.rel).parent_path());
            fs::create_symlink(dir / "gone.txt", com / p.rel);
        }
        else
            Write(com / p.rel, p.compare);
    }

    ComparePtr object = Compare(project, Q(src), Q(com), Q(evidence));
    RunText(object, S_OK);
    qunsetenv("TMPDIR");
    EXPECT_TRUE(fs::is_empty(tmp));

    const Workbook book = ReadBack(evidence);
    EXPECT_EQ((QStringList{QStringLiteral("比較結果一覧"), QStringLiteral("t"), QStringLiteral("t(2)"),
                           QStringLiteral("t(3)")}),
              book.Names());
    for (const Pair& p : pairs) {
        if (!p.sheet) continue;
        SCOPED_TRACE(p.sheet);
        const QString sheet = QString::fromUtf8(p.sheet);
        for (qsizetype k = 0; k <= p.g.size(); ++k) {
            const QString row = QString::number(k + 2);
            EXPECT_EQ(k < p.g.size() ? p.g[k] : QString(), book.Text(sheet, "G" + row));
            EXPECT_EQ(k < p.ag.size() ? p.ag[k] : QString(), book.Text(sheet, "AG" + row));
        }
    }
}

// "%3d/%3d" with counts of two digits.
// A rule whose expression the engine gives up on selects nothing, so its
// lines stay compared, and one error line for each file names it and the file.
TEST_F(TextRun, RuleTheEngineGivesUpOnIsLoggedOncePerFile) {
    ProjectPtr project = Project();
    const QString rule = QStringLiteral("(a+)+$|b$");
    AssignTextSetting(project, QStringLiteral("g.txt"), QStringLiteral("TXT00001"), true, rule);
    ASSERT_EQ(S_OK, project->Save());
    // "b$" would remove these lines, but the search gives up before it is tried.
    const std::string heavy(30, 'a');
    Write(src / "g.txt", heavy + "b\n" + heavy + "ab\nsame\n");
    Write(com / "g.txt", heavy + "bb\n" + heavy + "aab\nsame\n");

    ComparePtr object = Compare(project, Q(src), Q(com), Q(evidence));
    EXPECT_EQ((QStringList{QStringLiteral("Normally Terminated"), QStringLiteral("Some Difference"),
                           QStringLiteral("  1/  1")}),
              RunText(object, S_OK));
    QStringList given;
    const QString log =
        QString::fromStdString(testsupport::readFile(testsupport::dataFolder() / "Log" / "KORVANE MO-BRIX.txt"));
    for (const QString& line : log.split(u'\n'))
        if (line.startsWith(u"E\t") && line.contains(u"\tCMBXCompare::CompareText\t")) given << line.section(u'\t', 2);
    const QString said = QStringLiteral("CMBXCompare::CompareText\t正規表現の照合を打ち切りました。"
                                        "該当する行は除外されていません。正規表現: %1 ファイル: %2");
    EXPECT_EQ(given, (QStringList{said.arg(rule, Q(src / "g.txt")), said.arg(rule, Q(com / "g.txt"))}));
}

TEST_F(TextRun, ResultLineCountsOfTwoDigits) {
    ProjectPtr project = Project();
    ASSERT_EQ(S_OK, project->Save());
    for (int i = 0; i < 12; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        Write(src / name, "same\n");
        Write(com / name, i < 10 ? "other\n" : "same\n");
    }
    ComparePtr object = Compare(project, Q(src), Q(com), Q(evidence));
    EXPECT_EQ((QStringList{QStringLiteral("Normally Terminated"), QStringLiteral("Some Difference"),
                           QStringLiteral(" 10/ 12")}),
              RunText(object, S_OK));
}

// A compare folder that does not exist leaves every source file unpaired; a
// source "folder" that is a file passes its check and lists nothing.
TEST_F(TextRun, RunsWithoutPairsEndNormally) {
    ProjectPtr project = Project();
    ASSERT_EQ(S_OK, project->Save());
    Write(src / "a.txt", "x\n");
    Write(src / "b.txt", "y\n");
    Write(com / "a.txt", "x\n");
    const QString summary = QStringLiteral("比較結果一覧");
    struct Case {
        const char* name;
        QString source, compare;
        QStringList statuses;
    };
    const Case cases[] = {
        {"compare folder missing",
         Q(src),
         Q(dir / "nowhere"),
         {QStringLiteral("比較対象ファイルなし"), QStringLiteral("比較対象ファイルなし")}},
        {"source is a file", Q(src / "a.txt"), Q(com), {QStringLiteral("比較対象ファイルなし")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(evidence);
        ComparePtr object = Compare(project, c.source, c.compare, Q(evidence));
        EXPECT_EQ((QStringList{QStringLiteral("Normally Terminated"), QStringLiteral("No Differnece"),
                               QStringLiteral("  0/  0")}),
                  RunText(object, S_OK));
        const Workbook book = ReadBack(evidence);
        EXPECT_EQ(QStringList{summary}, book.Names());
        QStringList statuses;
        for (int row = 3; !book.Text(summary, "B" + QString::number(row)).isEmpty(); ++row)
            statuses << book.Text(summary, "B" + QString::number(row));
        EXPECT_EQ(c.statuses, statuses);
    }
}

// A folder that exists but cannot be read (mode 0, run without root's access
// override) would hide its files: the run ends as a run error naming the
// folder and the reason, logged, and writes no workbook.
TEST_F(TextRun, UnreadableFoldersEndTheRunAsAnError) {
    ProjectPtr project = Project();
    ASSERT_EQ(S_OK, project->Save());
    for (const fs::path& side : {src, com}) {
        Write(side / "a.txt", "x\n");
        Write(side / "sub/b.txt", "y\n");
    }
    const QString denied = QStringLiteral("アクセス権がありません");  // the system reason in the program's wording
    const struct {
        fs::path locked;
        const char* what;
    } cases[] = {{src, "比較元フォルダ"}, {src / "sub", "比較元フォルダ"}, {com / "sub", "比較先フォルダ"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locked.string());
        const QString message = QStringLiteral("%1(%2)を読み込めません(%3)").arg(QString::fromUtf8(c.what), Q(c.locked), denied);
        fs::permissions(c.locked, fs::perms::none);
        {
            testsupport::WithoutFileAccessOverride unprivileged;
            ComparePtr object = Compare(project, Q(src), Q(com), Q(evidence));
            EXPECT_EQ(Abnormal(message), RunText(object, E_FAIL));
        }
        fs::permissions(c.locked, fs::perms::owner_all);
        const std::string log = testsupport::readFile(testsupport::dataFolder() / "Log" / "KORVANE MO-BRIX.txt");
        EXPECT_TRUE(QString::fromStdString(log).contains(QStringLiteral("CMBXCompare::Execute\t") + message));
        EXPECT_FALSE(fs::exists(evidence));
    }
}

// A folder whose own text recurs further down its tree: columns H and U take
// off only the leading folder.
TEST_F(TextRun, RelativePathsKeepARecurringFolderText) {
    ProjectPtr project = Project();
    ASSERT_EQ(S_OK, project->Save());
    const fs::path srcRel = fs::path("x") / src.relative_path() / "f.txt";
    const fs::path comRel = fs::path("x") / com.relative_path() / "f.txt";
    Write(src / srcRel, "s\n");
    Write(com / comRel, "c\n");

    ComparePtr object = Compare(project, Q(src), Q(com), Q(evidence));
    RunText(object, S_OK);
    const Workbook book = ReadBack(evidence);
    const QString summary = QStringLiteral("比較結果一覧");
    EXPECT_EQ(Q(srcRel), book.Text(summary, "H3"));
    EXPECT_EQ(QString(), book.Text(summary, "U3"));
    EXPECT_EQ(Q(comRel), book.Text(summary, "U4"));
}

// A workbook that cannot be saved is no evidence: the run fails naming the
// cause, in its result and its log, still reports what it compared, and the
// file in the way is left as it was.
TEST_F(TextRun, FailedSaveEndsTheRunAsFailed) {
    ProjectPtr project = Project();
    ASSERT_EQ(S_OK, project->Save());
    Write(src / "a.txt", "x\n");
    Write(com / "a.txt", "x\n");
    const fs::path inTheWay = dir / "result.csv";
    Write(inTheWay, "user data\n");

    ComparePtr object = Compare(project, Q(src), Q(com), Q(inTheWay));
    const QString cause = QStringLiteral("ファイル(%1)が既に存在します。既存のファイルは上書きしません").arg(Q(inTheWay));
    EXPECT_EQ((QStringList{QStringLiteral("Abnormally Terminated"), QStringLiteral("エビデンスの作成に失敗しました。") + cause,
                           QStringLiteral("No Differnece   0/  1")}),
              RunText(object, E_FAIL))
        << "the comparisons made are reported";
    EXPECT_EQ(std::vector<QString>{QStringLiteral("比較結果書き込みできませんでした。")}, modal.boxTexts());
    EXPECT_EQ("user data\n", testsupport::readFile(inTheWay));
    const QString log = QString::fromStdString(testsupport::readFile(testsupport::dataFolder() / "Log" / "KORVANE MO-BRIX.txt"));
    EXPECT_TRUE(log.contains(QStringLiteral("CMBXCompare::CreatTextEvidence\t比較結果書き込みできませんでした。") + cause));
}

TEST_F(TextRun, PropertiesKeepTheirValuesAndTheProjectIsCopied) {
    ProjectPtr project = Project();
    ComparePtr object = Compare(project, QStringLiteral("s"), QStringLiteral("c"), QStringLiteral("e.xlsx"));
    object->put_DirHierarchyCount(-3);
    object->put_IndividualEnableFlag(VARIANT_FALSE);
    project->put_ProjectName(B(QStringLiteral("changed later")));

    BSTR text = nullptr;
    object->get_CompareDirectory(&text);
    EXPECT_EQ(QStringLiteral("c"), Take(text));
    SHORT levels = 0;
    object->get_DirHierarchyCount(&levels);
    EXPECT_EQ(-3, levels);
    VARIANT_BOOL flag = VARIANT_TRUE;
    object->get_IndividualEnableFlag(&flag);
    EXPECT_EQ(VARIANT_FALSE, flag);

    ProjectPtr own;
    ASSERT_EQ(S_OK, object->get_Project(&own));
    EXPECT_NE(project.GetInterfacePtr(), own.GetInterfacePtr());
    own->get_ProjectName(&text);
    EXPECT_EQ(QStringLiteral("sample"), Take(text));

    EXPECT_EQ(S_OK, object->ClearData());
    object->get_CompareDirectory(&text);
    EXPECT_EQ(QString(), Take(text));
    object->get_IndividualEnableFlag(&flag);
    EXPECT_EQ(VARIANT_TRUE, flag);
}

TEST_F(TextRun, MembersWriteTheirTraceLines) {
    const qsizetype before = logMessages(QStringLiteral("CMBXCompare::")).size();  // earlier tests' lines
    {
        ComparePtr object = Create<IMBXCompare>(CLSID_MBXCompare);
        ProjectPtr project = Project();
        object->put_Project(project);
        ProjectPtr own;
        object->get_Project(&own);
        BSTR text = nullptr;
        object->put_SourceDirectory(B(QStringLiteral("s")));
        object->get_SourceDirectory(&text);
        SysFreeString(text);
        object->put_CompareDirectory(B(QStringLiteral("c")));
        object->get_CompareDirectory(&text);
        SysFreeString(text);
        object->put_EvidenceFile(B(QStringLiteral("e")));
        object->get_EvidenceFile(&text);
        SysFreeString(text);
        SHORT levels = 0;
        object->put_DirHierarchyCount(1);
        object->get_DirHierarchyCount(&levels);
        VARIANT_BOOL flag = 0;
        object->put_CommonEnableFlag(VARIANT_FALSE);
        object->get_CommonEnableFlag(&flag);
        object->put_IndividualEnableFlag(VARIANT_FALSE);
        object->get_IndividualEnableFlag(&flag);
        object->ClearData();
    }
    QStringList expected;
    for (const char* member :
         {"ClearData", "FinalConstruct", "put_Project", "get_Project", "put_SourceDirectory", "get_SourceDirectory",
          "put_CompareDirectory", "get_CompareDirectory", "put_EvidenceFile", "get_EvidenceFile",
          "put_DirHierarchyCount", "get_DirHierarchyCount", "put_CommonEnableFlag", "get_CommonEnableFlag",
          "put_IndividualEnableFlag", "get_IndividualEnableFlag", "ClearData", "FinalRelease"})
        expected << QStringLiteral("F CMBXCompare::") + QLatin1String(member);
    EXPECT_EQ(expected, logMessages(QStringLiteral("CMBXCompare::")).mid(before));
}

// The pairs are matched ahead of their turn on worker threads: the trace still
// comes record by record, each pairing, settings reading and matching in its
// place, whatever each pair's outcome, over more pairs than are matched at a time.
TEST_F(TextRun, TraceLinesComeRecordByRecordInTheirOrder) {
    ProjectPtr project = Project();
    AssignTextSetting(project, QStringLiteral("b.txt"), QStringLiteral("TXT00001"), true);
    AssignTextSetting(project, QStringLiteral("e.txt"), QStringLiteral("TXT00099"), false);  // no such setting
    ASSERT_EQ(S_OK, project->Save());
    for (const char* name : {"a", "f", "g", "h", "i", "j"}) {
        Write(src / (std::string(name) + ".txt"), "same\n");
        Write(com / (std::string(name) + ".txt"), "same\n");
    }
    Write(src / "b.txt", "one\n#note\n");
    Write(com / "b.txt", "one\n#other\nthree\n");
    Write(src / "c.txt", "alone\n");
    Write(src / "d.txt", "");
    Write(com / "d.txt", "added\n");
    Write(src / "e.txt", "unreadable by its setting\n");
    Write(com / "e.txt", "unreadable by its setting\n");
    Write(src / "z.txt", "compare side unreadable\n");
    fs::create_symlink(dir / "gone.txt", com / "z.txt");
    const qsizetype before = logMessages(QString()).size();

    ComparePtr object = Compare(project, Q(src), Q(com), Q(evidence));
    RunText(object, S_OK);
    // The comparison loop's lines, from the first progress step to the loop's end.
    QStringList trace = logMessages(QString()).mid(before);
    trace = trace.mid(trace.indexOf(QStringLiteral("F CMBXCompare::SearchFile_OK")) - 1);
    trace = trace.mid(0, trace.indexOf(QStringLiteral("F CMBXCompare::CompareTextAll")) + 1);
    // Each record's turn: the progress step names the file, then its pairing comes.
    // A lookup by file name writes a line per record it passes: inside its turn, after the read.
    const QString passed = QStringLiteral("F CFileIndividualSet::get_FileName");
    QStringList turns, steps;
    bool readInTurn = false;
    for (qsizetype i = 0; i < trace.size(); ++i) {
        const QString& line = trace[i];
        if (line.startsWith(u"F CMBXCompare::SearchFile")) {
            turns << QString();
            readInTurn = false;
            EXPECT_EQ(trace.value(i - 1), u"F VelmoraCOMMON::GetFileName") << "turn " << turns.size();
        }
        if (line == passed) EXPECT_TRUE(readInTurn) << "line " << i;
        if (line == u"F CMBXProject::get_FileIndividualSets") {
            steps << QStringLiteral("read");  // a setting read
            readInTurn = true;
        } else if (line.startsWith(u"F CMBXCompare::")) {
            steps << line.mid(15);
        }
    }
    EXPECT_GT(trace.count(passed), 0);
    const QString paired = QStringLiteral("SearchFile_OK read read CompareText");
    EXPECT_EQ(steps.join(u' '),
              QStringList({paired,                                                         // a
                           QStringLiteral("SearchFile_OK read read CompareText_Diff CompareText"),  // b
                           QStringLiteral("SearchFile"),                                       // c
                           QStringLiteral("SearchFile_OK read CompareTextIsEmpty read CompareText_Diff CompareText"),
                           QStringLiteral("SearchFile_OK read get_TextSet"),                   // e
                           paired, paired, paired, paired, paired,                             // f to j
                           QStringLiteral("SearchFile_OK read read CompareSorToComError"),     // z
                           QStringLiteral("CompareTextAll")})
                  .join(u' '));
    EXPECT_EQ(turns.size(), 11);
}

// A failed check writes no error line; a run writes its closing trace.
// The same run with the pool's workers and one record after the other (no workers): pairs
// of many sizes, a rule, a setting that cannot be read, a file without counterpart and a
// compare file that cannot be read give the same result, trace and workbook.
TEST_F(TextRun, WorkingAheadChangesNothing) {
    ProjectPtr project = Project();
    AssignTextSetting(project, QStringLiteral("b.txt"), QStringLiteral("TXT00001"), true);
    AssignTextSetting(project, QStringLiteral("e.txt"), QStringLiteral("TXT00099"), false);
    ASSERT_EQ(S_OK, project->Save());
    const auto lines = [](int count, int changedEvery) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (changedEvery && i % changedEvery == 7 ? "changed " : "line ") + std::to_string(i) + "\n";
        return text;
    };
    const struct {
        const char* name;
        int count, changedEvery;
    } pairs[] = {{"a", 3, 0}, {"b", 200, 50}, {"f", 3000, 0}, {"g", 3000, 997}, {"h", 1, 0}, {"i", 1000, 10}};
    for (const auto& p : pairs) {
        Write(src / (std::string(p.name) + ".txt"), lines(p.count, 0));
        Write(com / (std::string(p.name) + ".txt"), lines(p.count, p.changedEvery));
    }
    Write(src / "c.txt", "alone\n");
    Write(src / "e.txt", "unreadable by its setting\n");
    Write(com / "e.txt", "unreadable by its setting\n");
    Write(src / "z.txt", "compare side unreadable\n");
    fs::create_symlink(dir / "gone.txt", com / "z.txt");

    const std::size_t workers = win::PoolWorkers();
    const auto run = [&](std::size_t with) {
        win::SetPoolWorkers(with);
        fs::remove(evidence);
        const qsizetype before = logMessages(QString()).size();
        ComparePtr object = Compare(project, Q(src), Q(com), Q(evidence));
        QStringList outcome = RunText(object, S_OK);
        outcome << logMessages(QString()).mid(before);
        QString book = QString::fromUtf8(QJsonDocument(ReadBack(evidence).root).toJson());
        static const QRegularExpression stamp(QStringLiteral("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d"));
        outcome << book.replace(stamp, QStringLiteral("(time)"));
        return outcome;
    };
    const QStringList ahead = run(workers);
    const QStringList inTurn = run(0);
    win::SetPoolWorkers(workers);
    EXPECT_EQ(inTurn.join(u'\n').toStdString(), ahead.join(u'\n').toStdString());
    EXPECT_EQ(QStringLiteral("  3/  6"), ahead.value(2));  // b, g and i differ
}

TEST_F(TextRun, RunTraceLines) {
    ComparePtr object = Compare(nullptr, Q(src), Q(com), Q(evidence));
    RunText(object, E_FAIL);
    const QStringList lines = logMessages(QStringLiteral("CMBXCompare::"));
    EXPECT_TRUE(lines.contains(QStringLiteral("F CMBXCompare::IsProjectFile_IsEmpty")));
    EXPECT_EQ(QStringLiteral("F CMBXCompare::Execute_End"), lines.back());
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("E CMBXCompare::")));
}

}  // namespace
