// The evidence-file object through COM: the images of a folder in listing
// order, one block of 28 rows each, its checks and its result dialog.
#include <cerrno>
#include <optional>
#include <system_error>

#include "ImageRunTest.h"
#include "com/com.h"
#include "win/modal.h"

using namespace imagerun;

namespace {

using EvidencePtr = _com_ptr_t<IEvidenceFile>;

// Adds to the image-run fixture a factory for the evidence-file object; each test builds its
// project and files under dir first, then calls Object and Execute.
class EvidenceFile : public ImageRunFixture {
protected:
    // ClearData runs before any setter, so each object starts from empty fields. A null project
    // skips put_Project. The results of put_Directory and put_EvidenceFile go unchecked, so an
    // empty folder or workbook name still reaches Execute, where its own check reports it.
    EvidencePtr Object(IMBXProject* project, const QString& folder, const QString& evidence) {
        EvidencePtr object = Create<IEvidenceFile>(CLSID_EvidenceFile);
        EXPECT_EQ(S_OK, object->ClearData());
        if (project) EXPECT_EQ(S_OK, object->put_Project(project));
        object->put_Directory(B(folder));
        object->put_EvidenceFile(B(evidence));
        return object;
    }
};

// Numbers follow listing order: a folder's own files come first (a.png, b.bmp, d.png), then those
// of its subfolders (sub/c.png). Each image takes 28 rows, so image n starts at row 1 + 28 × (n −
// 1); for n = 4 that is 1 + 84 = 85.
TEST_F(EvidenceFile, ImagesGetBlocksOf28RowsInListingOrder) {
    auto project = Project();
    // Only a.png has a per-file setting, so only its text row joins E1 and E2 with five spaces;
    // every other image shows the five spaces alone (B31, B59).
    AssignFileSetting(project, QStringLiteral("a.png"), QStringLiteral("IMG00001"), QStringLiteral("E1"),
                      QStringLiteral("E2"));
    ASSERT_EQ(S_OK, project->Save());
    const fs::path images = dir / "images";
    WriteImage(images / "sub" / "c.png", 8, 8, Qt::white);
    WriteImage(images / "b.bmp", 20, 20, Qt::white);
    WriteImage(images / "a.png", 1000, 500, Qt::white);
    testsupport::writeFile(images / "d.png", "no picture");  // its place stays empty
    // notes.txt gets no block, because Project() sets the image extensions to bmp and png only.
    testsupport::writeFile(images / "notes.txt", "not an image\n");

    // The workbook is given as "ev" with no extension and is read back as ev.xlsx.
    EvidencePtr object = Object(project, Q(images), Q(dir / "ev"));
    EXPECT_EQ(S_OK, object->Execute());
    EXPECT_EQ((QStringList{"Succeeded", "Evidence File was created.", ""}), ResultLines());
    // The one box comes from d.png, whose bytes are no picture. Its number and text rows are still
    // written.
    EXPECT_EQ(std::vector<QString>{"Shapesの取得に失敗しました"}, modal.boxTexts());
    // Every message box recorded in the run must be a plain OK box with this caption.
    for (const auto& seen : modal.seen)
        if (seen.kind == win::ModalRequest::Kind::MessageBox) {
            EXPECT_EQ(MB_OK, seen.flags) << "OK only, no icon";
            EXPECT_EQ(QStringLiteral("エラー"), seen.caption);  // as the spreadsheet layer's own boxes
        }

    const Workbook book = ReadBack(dir / "ev.xlsx");
    EXPECT_EQ(QStringList{"Sheet1"}, book.Names());
    EXPECT_EQ("1." + Q(images / "a.png"), book.Text("A1"));
    EXPECT_EQ(QStringLiteral("E1     E2"), book.Text("B3"));
    EXPECT_EQ("2." + Q(images / "b.bmp"), book.Text("A29"));
    EXPECT_EQ(QStringLiteral("     "), book.Text("B31"));
    EXPECT_EQ("3." + Q(images / "d.png"), book.Text("A57"));
    EXPECT_EQ(QStringLiteral("     "), book.Text("B59"));
    EXPECT_EQ("4." + Q(images / "sub" / "c.png"), book.Text("A85"));
    // The numbered path cell is written in regular weight.
    EXPECT_FALSE(book.Bold("A1"));

    const std::vector<Picture> pictures = book.Pictures();
    ASSERT_EQ(3u, pictures.size());
    // Anchors are zero-based: column 1 is B, and row 3 is sheet row 4, just under the text at B3.
    // The next rows follow by 28 (31 = 3 + 28, 87 = 3 + 3 × 28), and 59 is skipped because d.png
    // was not placed.
    const int rows[] = {3, 31, 87};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(1, pictures[i].col);
        EXPECT_EQ(rows[i], pictures[i].row);
        EXPECT_EQ(0, pictures[i].rowOff);
    }
    EXPECT_EQ(Emu(432), pictures[0].cx);  // 750 x 375 points shown 432 x 216
    EXPECT_EQ(Emu(216), pictures[0].cy);
    // b.bmp is 20 pixels, which is 15 points at the same 0.75 ratio as a.png (1000 → 750). That is
    // under the 432-point width, so it keeps its own size, while a.png is scaled by 432 / 750: 375
    // × 0.576 = 216.
    EXPECT_EQ(Emu(15), pictures[1].cx);
}

// Each case fails exactly one input check. Execute returns E_FAIL, and the result dialog holds the
// three lines Abnormal builds around that case's message.
TEST_F(EvidenceFile, InputChecksEndTheCallWithTheirMessage) {
    const fs::path missing = dir / "missing";
    struct Case {
        const char* name;
        QString folder, evidence, message;
    };
    const Case cases[] = {
        {"no folder", QString(), Q(dir / "ev.xlsx"), QStringLiteral("フォルダが設定されていません")},
        {"folder missing", Q(missing), Q(dir / "ev.xlsx"), QStringLiteral("フォルダ(%1)が存在しません").arg(Q(missing))},
        {"no workbook", Q(src), QString(), QStringLiteral("エビデンスファイルが設定されていません")},
    };
    auto project = Project();
    ASSERT_EQ(S_OK, project->Save());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvidencePtr object = Object(project, c.folder, c.evidence);
        EXPECT_EQ(E_FAIL, object->Execute());
        EXPECT_EQ(Abnormal(c.message), ResultLines());
    }
    // No box appears across all three cases, and nothing is written at ev.xlsx.
    EXPECT_TRUE(modal.boxTexts().empty()) << "Excel is not started";
    EXPECT_FALSE(fs::exists(dir / "ev.xlsx"));
}

// A workbook that could not be saved is reported once, with its cause, in the
// result (no box before it) and the log; a file or folder in its place stays.
TEST_F(EvidenceFile, FailedSaveIsReportedWithItsCause) {
    auto project = Project();
    ASSERT_EQ(S_OK, project->Save());
    WriteImage(src / "a.png", 8, 8, Qt::white);
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    const QString denied = QStringLiteral("アクセス権がありません");  // the system reason in the program's wording
    const struct {
        const char* name;
        fs::path evidence;
        QString cause;
        bool unprivileged;  // root's file access override dropped
    } cases[] = {
        {"a workbook of that name exists", dir / "ev.xlsx",
         QStringLiteral("ファイル(%1)が既に存在します。既存のファイルは上書きしません").arg(Q(dir / "ev.xlsx")), false},
        {"given without extension", dir / "ev",
         QStringLiteral("ファイル(%1)が既に存在します。既存のファイルは上書きしません").arg(Q(dir / "ev.xlsx")), false},
        {"a folder that cannot be written", locked / "ev.xlsx",
         QStringLiteral("フォルダ(%1)に書き込めません(%2)").arg(Q(locked), denied), true},
        {"a folder of the workbook's name", dir / "folder.xlsx",
         QStringLiteral("ファイル(%1)を保存できません(同じ名前のフォルダがあります)").arg(Q(dir / "folder.xlsx")), false},
    };
    // Both are made once, before the loop. The first two cases collide with this file, the second
    // because the ".xlsx" extension is added to "ev". The folder named folder.xlsx serves the last
    // case.
    testsupport::writeFile(dir / "ev.xlsx", "someone's file");
    fs::create_directory(dir / "folder.xlsx");
    const fs::path logFile = testsupport::dataFolder() / "Log" / "KORVANE MO-BRIX.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log grows across cases; its size before each case lets only that case's text be
        // searched.
        const size_t logBefore = testsupport::readFile(logFile).size();
        const size_t boxesBefore = modal.boxTexts().size();
        // The folder is made read-only before each case and opened again after it, so the checks
        // below can look inside it.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        {
            // The override is dropped only inside this scope and only for the case that needs a
            // refused write; as root, the write into the read-only folder would not be refused.
            std::optional<testsupport::WithoutFileAccessOverride> unprivileged;
            if (c.unprivileged) unprivileged.emplace();
            EvidencePtr object = Object(project, Q(src), Q(c.evidence));
            EXPECT_EQ(E_FAIL, object->Execute());
        }
        fs::permissions(locked, fs::perms::owner_all);
        EXPECT_EQ(boxesBefore, modal.boxTexts().size()) << "told once, by the result dialog";
        EXPECT_EQ(Abnormal(QStringLiteral("エビデンスの作成に失敗しました。") + c.cause), ResultLines());
        const QString log = QString::fromStdString(testsupport::readFile(logFile).substr(logBefore));
        // The cause is logged twice: alone after CreatEvidence, and after Execute's common prefix,
        // each following its method name and a tab.
        EXPECT_TRUE(log.contains(QStringLiteral("CEvidenceFile::CreatEvidence\t") + c.cause)) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("CEvidenceFile::Execute\tエビデンスの作成に失敗しました。") + c.cause));
    }
    // The other file's bytes are kept, and neither folder gains a file.
    EXPECT_EQ("someone's file", testsupport::readFile(dir / "ev.xlsx"));
    EXPECT_TRUE(fs::is_empty(locked));
    EXPECT_TRUE(fs::is_empty(dir / "folder.xlsx"));
}

// An error text of the writer: its plain box, its "E" line, Excel closed, the
// writer's last trace line, and the run reported as failed.
TEST_F(EvidenceFile, WriterErrorShowsItsBoxAndEndsTheRun) {
    auto project = Project();
    ASSERT_EQ(S_OK, project->Save());
    WriteImage(src / "a.png", 8, 8, Qt::white);
    // "Excel.Application" resolves, but its class has no server to load.
    CLSID excel;
    // The class id is turned into its braced text form (39 characters plus the terminator fit in
    // 40), and its InprocServer32 key is deleted, so creating the application fails.
    ASSERT_EQ(S_OK, CLSIDFromProgID(u"Excel.Application", &excel));
    OLECHAR clsid[40];
    ASSERT_GT(StringFromGUID2(excel, clsid, 40), 0);
    ASSERT_EQ(0, RegDeleteTreeW(HKEY_CLASSES_ROOT, (u"CLSID\\" + std::u16string(clsid) + u"\\InprocServer32").c_str()));

    const qsizetype before = logMessages(QStringLiteral("CEvidenceFile::")).size();  // earlier tests' lines
    EvidencePtr object = Object(project, Q(src), Q(dir / "ev.xlsx"));
    EXPECT_EQ(E_FAIL, object->Execute());
    EXPECT_EQ(Abnormal(QStringLiteral("エビデンスの作成に失敗しました")), ResultLines());
    const std::vector<QString> boxes{"Excel.Applicationの作成に失敗しました", "Excel.Applicacationの作成に失敗しました"};
    ASSERT_EQ(boxes, modal.boxTexts());
    // seen[1] is the second box, the writer's; the first comes from creating the application.
    const auto& writerBox = modal.seen[1];
    EXPECT_EQ(MB_OK, writerBox.flags) << "OK only, no icon";
    EXPECT_EQ(QStringLiteral("エラー"), writerBox.caption);
    // Skipping two lines past "before" passes over the two lines written while the object is
    // created (ClearData, then FinalConstruct, as the trace test lists them), so the list starts
    // at Object's own ClearData. After the failed CreatEvidence, ClearData runs again before
    // Execute's E line.
    EXPECT_EQ((QStringList{"F CEvidenceFile::ClearData", "F CEvidenceFile::put_Project", "F CEvidenceFile::put_Directory",
                           "F CEvidenceFile::put_EvidenceFile",
                           "E CEvidenceFile::CreatEvidence", "F CEvidenceFile::ClearData",
                           "E CEvidenceFile::Execute"}),
              logMessages(QStringLiteral("CEvidenceFile::")).mid(before + 2));
    const QString log = QString::fromStdString(testsupport::readFile(testsupport::dataFolder() / "Log" / "KORVANE MO-BRIX.txt"));
    EXPECT_TRUE(log.contains(QStringLiteral("CEvidenceFile::CreatEvidence\tExcel.Applicacationの作成に失敗しました")));
    EXPECT_TRUE(log.contains(QStringLiteral("CEvidenceFile::Execute\tエビデンスの作成に失敗しました")));
    EXPECT_FALSE(fs::exists(dir / "ev.xlsx"));
}

}  // namespace

namespace {

TEST_F(EvidenceFile, MembersAndWriterWriteTheirTraceLines) {
    auto project = Project();
    ASSERT_EQ(S_OK, project->Save());
    WriteImage(src / "a.png", 8, 8, Qt::white);
    // Only this test's lines: the log holds those of the tests before it in the process.
    const qsizetype before = logMessages(QStringLiteral("CEvidenceFile::")).size();
    const qsizetype insertsBefore = logMessages(QStringLiteral("VelmoraCOMMON::Insert")).size();
    {
        EvidencePtr object = Object(project, Q(src), Q(dir / "ev.xlsx"));
        // Each getter is called once only for its trace line; both strings are freed, and the
        // project reference is released with own.
        BSTR text = nullptr;
        object->get_Directory(&text);
        SysFreeString(text);
        object->get_EvidenceFile(&text);
        SysFreeString(text);
        _com_ptr_t<IMBXProject> own;
        object->get_Project(&own);
        EXPECT_EQ(S_OK, object->Execute());
    }
    QStringList expected;
    // No call comes between get_Project and Execute, so ClearData_Save, ClearData and Execute are
    // written during Execute.
    for (const char* line :
         {"ClearData", "FinalConstruct", "ClearData", "put_Project", "put_Directory", "put_EvidenceFile",
          "get_Directory", "get_EvidenceFile", "get_Project", "ClearData_Save", "ClearData", "Execute", "FinalRelease"})
        expected << QStringLiteral("F CEvidenceFile::") + QLatin1String(line);
    EXPECT_EQ(expected, logMessages(QStringLiteral("CEvidenceFile::")).mid(before));
    // One insert line is expected, for the single picture, a.png.
    EXPECT_EQ(QStringList{"F VelmoraCOMMON::InsertImageForXLS"},
              logMessages(QStringLiteral("VelmoraCOMMON::Insert")).mid(insertsBefore));
}

}  // namespace

namespace {

// Every picture is read before it is placed: one cut short is never embedded
// as it is, one over the size ceiling names its size; both leave their place
// empty, and the others are placed.
TEST_F(EvidenceFile, PicturesThatCannotBeReadAreNotPlaced) {
    auto project = Project();
    ASSERT_EQ(S_OK, project->Save());
    // a.png is 300 × 200 with a red dot at (150, 100); b.png takes only the first two thirds of
    // its bytes.
    WriteImage(src / "a.png", 300, 200, Qt::white, 150, 100, Qt::red);
    const std::string whole = testsupport::readFile(src / "a.png");
    testsupport::writeFile(src / "b.png", whole.substr(0, whole.size() * 2 / 3));
    // c.png is a PNG that only states a size of 20000 × 20000.
    testsupport::writeFile(src / "c.png", testsupport::pngOfSizeOnly(20000, 20000).toStdString());
    fs::copy_file(fs::path(MOBRIX_SOURCE_DIR) / "tests/image/fixtures/image-truncated-pixel-data.bmp", src / "d.bmp");

    EvidencePtr object = Object(project, Q(src), Q(dir / "ev.xlsx"));
    EXPECT_EQ(S_OK, object->Execute());
    const std::vector<QString> boxes = modal.boxTexts();
    // There is one box for each unplaceable image, in listing order: b.png, c.png, d.bmp.
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ(QStringLiteral("Shapesの取得に失敗しました"), boxes[0]);
    // Only c.png's box names its size; the ceiling that follows is not matched.
    EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("Shapesの取得に失敗しました\n画像(%1)は大きすぎて読み込めません(20000×20000ピクセル、上限")
                                        .arg(Q(src / "c.png"))))
        << boxes[1].toStdString();
    EXPECT_EQ(QStringLiteral("Shapesの取得に失敗しました"), boxes[2]);
    const std::vector<Picture> pictures = ReadBack(dir / "ev.xlsx").Pictures();
    ASSERT_EQ(1u, pictures.size());  // a.png only, at B4
    EXPECT_EQ(1, pictures[0].col);
    EXPECT_EQ(3, pictures[0].row);
}

// A folder that exists but cannot be read would leave its images out: the
// run ends as a run error naming it, and no workbook is made.
TEST_F(EvidenceFile, UnreadableSubfolderIsARunError) {
    auto project = Project();
    ASSERT_EQ(S_OK, project->Save());
    WriteImage(src / "a.png", 4, 4, Qt::white);
    WriteImage(src / "sub" / "b.png", 4, 4, Qt::white);
    // With no permissions and the override dropped, listing sub is refused even when running as
    // root.
    fs::permissions(src / "sub", fs::perms::none);
    {
        testsupport::WithoutFileAccessOverride unprivileged;
        EvidencePtr object = Object(project, Q(src), Q(dir / "ev.xlsx"));
        EXPECT_EQ(E_FAIL, object->Execute());
    }
    fs::permissions(src / "sub", fs::perms::owner_all);
    const QString denied = QStringLiteral("アクセス権がありません");  // the system reason in the program's wording
    EXPECT_EQ(Abnormal(QStringLiteral("フォルダ(%1)を読み込めません(%2)").arg(Q(src / "sub"), denied)), ResultLines());
    EXPECT_FALSE(fs::exists(dir / "ev.xlsx"));
}

}  // namespace
