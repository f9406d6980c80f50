// The image run end to end through COM: pairing in folder-listing order,
// the rectangles each image is compared with, the result bitmaps in "Defer",
// the result dialog and the image workbook read back by openpyxl.
#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QImage>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <system_error>

#include "ImageRunTest.h"
#include "picture/ImageDecode.h"
#include "win/workerpool.h"

using namespace imagerun;

namespace {

using ComparePtr = _com_ptr_t<IMBXCompare>;

class ImageRun : public ImageRunFixture {
protected:
    ComparePtr Compare(IMBXProject* project, const fs::path& evidence) {
        ComparePtr object = Create<IMBXCompare>(CLSID_MBXCompare);
        EXPECT_EQ(S_OK, object->put_Project(project));
        object->put_SourceDirectory(B(src));
        object->put_CompareDirectory(B(com));
        object->put_EvidenceFile(B(evidence));
        return object;
    }
};

bool Near(qint64 actual, double points) { return std::abs(actual - Emu(points)) <= 100; }

TEST_F(ImageRun, WholeRunWritesBitmapsAndWorkbook) {
    auto project = Project();
    AssignFileSetting(project, QStringLiteral("b.png"), QStringLiteral("IMG00009"), QStringLiteral("first"),
                      QStringLiteral("second"));
    ASSERT_EQ(S_OK, project->Save());

    WriteImage(src / "a.png", 40, 20, Qt::white);  // equal
    WriteImage(com / "a.png", 40, 20, Qt::white);
    WriteImage(src / "b.png", 1000, 500, Qt::white);  // differs at one pixel
    WriteImage(com / "b.png", 1000, 500, Qt::white, 10, 10, Qt::black);
    WriteImage(src / "c.png", 400, 600, Qt::white);  // no counterpart
    testsupport::writeFile(src / "d.png", "not an image");  // cannot be loaded
    WriteImage(src / "e.png", 10, 10, Qt::white);  // its counterpart cannot be loaded
    testsupport::writeFile(com / "e.png", "not an image either");
    WriteImage(com / "only.bmp", 20, 20, Qt::white);  // compare-only
    testsupport::writeFile(com / "notes.txt", "not an image\n");

    const fs::path evidence = dir / "evidence.xlsx";
    ComparePtr object = Compare(project, evidence);
    EXPECT_EQ(S_OK, object->Execute());
    EXPECT_EQ((QStringList{"Normally Terminated", "Some Difference", "  1/  2"}), ResultLines());
    EXPECT_TRUE(modal.boxTexts().empty());

    const QStringList lines = logMessages(QStringLiteral("CMBXCompare::C"));
    for (const char* line : {"F CMBXCompare::CompareImageAll", "F CMBXCompare::Compare_Image",
                             "F CMBXCompare::CreatEvidence", "F CMBXCompare::CreatEvidence_End"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;

    // An image run keeps its inputs.
    BSTR text = nullptr;
    object->get_SourceDirectory(&text);
    EXPECT_EQ(Q(src), Take(text));

    // The result bitmap is numbered by the image's position in the run.
    EXPECT_EQ(QStringList{"2_b_result.bmp"}, QDir(Q(dir / "Defer")).entryList(QDir::Files));
    QImage result(Q(dir / "Defer" / "2_b_result.bmp"));
    EXPECT_EQ(QSize(1000, 500), result.size());
    EXPECT_EQ(QColor(Qt::red), result.pixelColor(10, 10));

    const Workbook book = ReadBack(evidence);
    EXPECT_EQ(QStringList{"エビデンス"}, book.Names());
    // ColumnWidth 16.0 characters is stored with Excel's padding of 5 pixels, in 1/256ths.
    EXPECT_EQ(4278.0 / 256, book.Sheet()[QStringLiteral("widths")].toObject()[QStringLiteral("A")].toDouble());

    EXPECT_TRUE(book.Text("A1").startsWith(QStringLiteral("比較実行日時: 20")));
    EXPECT_EQ(QStringLiteral("差異あり 1個"), book.Text("A2"));
    EXPECT_EQ(QStringLiteral("比較ファイルなし 2個"), book.Text("A3"));
    EXPECT_TRUE(book.RedBold("A2"));
    EXPECT_TRUE(book.RedBold("A3"));
    EXPECT_EQ(QStringLiteral("比較元"), book.Text("B5"));
    EXPECT_EQ(Q(src), book.Text("C5"));
    EXPECT_EQ(QStringLiteral("比較先"), book.Text("K5"));
    EXPECT_EQ(Q(com), book.Text("L5"));
    EXPECT_EQ(QStringLiteral("差異"), book.Text("T5"));
    for (const char* cell : {"B5", "K5", "T5"}) EXPECT_TRUE(book.Bold(cell)) << cell;
    for (const char* cell : {"B5", "I5", "K5", "R5", "T5", "AA5"}) EXPECT_TRUE(book.Filled(cell)) << cell;
    for (const char* cell : {"A5", "J5", "S5", "AB5"}) EXPECT_FALSE(book.Filled(cell)) << cell;

    // Blocks of 27 rows, 5 for a faulty image; statuses and their red, bold cells.
    struct Block {
        int row;
        const char* status;
        QString source, compare;
        const char* redBold;  // the last red, bold cell of the first row, or nullptr
    };
    const Block blocks[] = {
        {6, "差異なし", "a.png", "a.png", nullptr},
        {33, "差異あり", "b.png", "b.png", "K"},
        {60, "比較ファイル無し", "c.png", "", "B"},
        {87, "ファイル異常", "d.png", "", "B"},
        {92, "ファイル異常", "e.png", "e.png", "B"},
        {97, "比較元ファイルなし", "", "only.bmp", "A"},
    };
    for (const Block& b : blocks) {
        SCOPED_TRACE(b.row);
        const QString row = QString::number(b.row);
        EXPECT_EQ(QString::fromUtf8(b.status), book.Text("A" + row));
        EXPECT_EQ(b.source, book.Text("B" + row));
        EXPECT_EQ(b.compare, book.Text("K" + row));
        EXPECT_EQ(b.redBold != nullptr, book.RedBold("A" + row));
        if (b.redBold) { EXPECT_TRUE(book.RedBold(QString::fromUtf8(b.redBold) + row)); }
        if (b.redBold && QString::fromUtf8(b.redBold) == "B") { EXPECT_FALSE(book.RedBold("C" + row)); }
    }
    EXPECT_TRUE(book.RedBold("E33"));
    EXPECT_FALSE(book.RedBold("L33"));
    EXPECT_EQ(QStringLiteral("     "), book.Text("B7"));
    EXPECT_EQ(QStringLiteral("first     second"), book.Text("B34"));
    EXPECT_EQ(QStringLiteral("仕様以外ファイルです。拡張子設定を確認してください。     "), book.Text("B88"));
    EXPECT_TRUE(book.Text("B93").contains(Q(com / "e.png"))) << "the reason the pair was not compared";

    // Pictures at B, K and T of the block's third row, at most 432 x 325 points.
    struct Shown {
        int col, row;
        double width, height;
    };
    const Shown shown[] = {
        {1, 7, 30, 15},          {10, 7, 30, 15},                              // a: own size
        {1, 34, 432, 216},       {10, 34, 432, 216}, {19, 34, 432, 216},       // b: 750 x 375 points
        {1, 61, 325 * 300.0 / 450, 325},                                       // c: 300 x 450 points
        {10, 98, 15, 15},                                                      // only.bmp
    };
    const std::vector<Picture> pictures = book.Pictures();
    ASSERT_EQ(std::size(shown), pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].col, pictures[i].col);
        EXPECT_EQ(shown[i].row, pictures[i].row);
        EXPECT_EQ(0, pictures[i].colOff);
        EXPECT_EQ(0, pictures[i].rowOff);
        EXPECT_TRUE(Near(pictures[i].cx, shown[i].width)) << pictures[i].cx;
        EXPECT_TRUE(Near(pictures[i].cy, shown[i].height)) << pictures[i].cy;
    }
}

// The rectangles each image is compared with: the project's common
// rectangles, the image setting its per-file setting names, and the three
// switches. The change lies at pixel (5, 5); rectangles cover 0..9.
TEST_F(ImageRun, RectanglesAndSwitchesDecideWhetherAChangeCounts) {
    enum Rect { none, compared, excluded };
    struct Case {
        const char* name;
        Rect common, individual;
        const char* imgComSetFlag;
        VARIANT_BOOL commonEnable, individualEnable;
        bool differs;
    };
    const Case cases[] = {
        {"no rectangles", none, none, "1", -1, -1, true},
        {"excluded common area hides the change", excluded, none, "1", -1, -1, false},
        {"CommonEnableFlag 0 switches the common areas off", excluded, none, "1", 0, -1, true},
        {"CommonEnableFlag 1 switches them on", excluded, none, "1", 1, -1, false},
        {"ImgComSetFlag 2 switches them off for the file", excluded, none, "2", -1, -1, true},
        {"compared individual area inside an excluded common one", excluded, compared, "1", -1, -1, true},
        {"excluded individual area hides the change", none, excluded, "1", -1, -1, false},
        {"IndividualEnableFlag 1 leaves the individual areas out", none, excluded, "1", -1, 1, true},
        {"excluded individual area under a compared common one", compared, excluded, "1", -1, -1, true},
    };
    WriteImage(src / "x.png", 20, 20, Qt::white);
    WriteImage(com / "x.png", 20, 20, Qt::white, 5, 5, Qt::blue);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = Project();
        if (c.common != none) {
            _com_ptr_t<IImageCommonSet> common;
            project->get_ImageCommonSet(&common);
            common->AddSetHani(0, 0, 10, 10, c.common == compared ? VARIANT_TRUE : VARIANT_FALSE);
        }
        auto individual = Create<IImageIndividualSet>(CLSID_ImageIndividualSet);
        individual->put_CD(B(QStringLiteral("IMG00001")));
        individual->put_Name(B(QStringLiteral("area")));
        if (c.individual != none)
            individual->AddSetHani(0, 0, 10, 10, c.individual == compared ? VARIANT_TRUE : VARIANT_FALSE);
        _com_ptr_t<IImageIndividualSets> sets;
        project->get_ImageIndividualSets(&sets);
        sets->Add(individual);
        AssignFileSetting(project, QStringLiteral("x.png"), QStringLiteral("IMG00001"), QString(), QString(),
                          QString::fromUtf8(c.imgComSetFlag));
        ASSERT_EQ(S_OK, project->Save());

        ComparePtr object = Compare(project, dir / QStringLiteral("case%1.xlsx").arg(++n).toStdString());
        object->put_CommonEnableFlag(c.commonEnable);
        object->put_IndividualEnableFlag(c.individualEnable);
        EXPECT_EQ(S_OK, object->Execute());
        EXPECT_EQ(c.differs ? QStringLiteral("  1/  1") : QStringLiteral("  0/  1"), ResultLines().value(2));
    }
}

// Without the result folder no differing pair could be shown: the run ends
// as a run error naming the folder and why, and no workbook is written.
TEST_F(ImageRun, ResultFolderThatCannotBeMadeIsARunError) {
    auto project = Project();
    ASSERT_EQ(S_OK, project->Save());
    WriteImage(src / "a.png", 4, 4, Qt::white);
    WriteImage(com / "a.png", 4, 4, Qt::black);
    testsupport::writeFile(dir / "Defer", "a file where the folder would be");

    ComparePtr object = Compare(project, dir / "evidence.xlsx");
    EXPECT_EQ(E_FAIL, object->Execute());
    const QStringList lines = ResultLines();
    ASSERT_EQ(3, lines.size());
    EXPECT_EQ(QStringLiteral("Abnormally Terminated"), lines[0]);
    EXPECT_EQ(QStringLiteral("結果フォルダ(%1/)を作成できません(同じ名前のファイルまたはフォルダがあります)").arg(Q(dir / "Defer")),
              lines[1]);
    EXPECT_FALSE(fs::exists(dir / "evidence.xlsx"));
    EXPECT_TRUE(logMessages(QStringLiteral("CMBXCompare::CompareImageAll"))
                    .contains(QStringLiteral("F CMBXCompare::CompareImageAll_CreateDirectoryERR")));
    EXPECT_EQ("a file where the folder would be", testsupport::readFile(dir / "Defer"));
}

// A workbook that cannot be opened (a folder, a text file or a file over the size
// cap at its name) says why, in the writer's box and in the result, and the result still reports
// the comparisons made and where their result bitmaps are.
TEST_F(ImageRun, WorkbookThatCannotBeOpenedSaysWhyAndReportsTheComparisons) {
    auto project = Project();
    ASSERT_EQ(S_OK, project->Save());
    WriteImage(src / "a.png", 4, 4, Qt::white);
    WriteImage(com / "a.png", 4, 4, Qt::black);
    WriteImage(src / "b.png", 4, 4, Qt::white);
    WriteImage(com / "b.png", 4, 4, Qt::white);
    fs::create_directory(dir / "folder.xlsx");
    testsupport::writeFile(dir / "text.xlsx", "not a workbook");
    testsupport::writeFile(dir / "huge.xlsx", "");
    fs::resize_file(dir / "huge.xlsx", (std::uintmax_t(512) << 20) + 1);  // sparse: takes no room
    const struct {
        const char* name;
        fs::path evidence;
        QString reason;
    } cases[] = {
        {"a folder", dir / "folder.xlsx", QStringLiteral("同じ名前のフォルダがあります")},
        {"a text file", dir / "text.xlsx", QStringLiteral("Office Open XML形式のブックではありません")},
        {"a file over the size cap", dir / "huge.xlsx", QStringLiteral("ファイルのサイズが上限の512 MiBを超えています")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modal.seen.clear();
        ComparePtr object = Compare(project, c.evidence);
        EXPECT_EQ(E_FAIL, object->Execute());
        const QString cause = QStringLiteral("ファイル(%1)を開けません(%2)").arg(Q(c.evidence), c.reason);
        EXPECT_EQ(std::vector<QString>{QStringLiteral("Workbookの追加に失敗しました\n") + cause}, modal.boxTexts());
        EXPECT_EQ((QStringList{QStringLiteral("Abnormally Terminated"),
                               QStringLiteral("エビデンスの作成に失敗しました。") + cause,
                               QStringLiteral("Some Difference   1/  2、結果画像はフォルダ(%1)にあります").arg(Q(dir / "Defer"))}),
                  ResultLines());
        EXPECT_TRUE(fs::exists(dir / "Defer" / "1_a_result.bmp"));
    }
    EXPECT_TRUE(fs::is_empty(dir / "folder.xlsx"));
    EXPECT_EQ("not a workbook", testsupport::readFile(dir / "text.xlsx"));
}

}  // namespace

namespace {

// A folder's own files come before its subfolders', whatever their full paths.
TEST_F(ImageRun, ResultBitmapsAreNumberedInFolderListingOrder) {
    auto project = Project();
    ASSERT_EQ(S_OK, project->Save());
    for (const fs::path& name : {fs::path("z.png"), fs::path("sub") / "a.png"}) {
        WriteImage(src / name, 4, 4, Qt::white);
        WriteImage(com / name, 4, 4, Qt::black);
    }
    ComparePtr object = Compare(project, dir / "evidence.xlsx");
    EXPECT_EQ(S_OK, object->Execute());
    EXPECT_EQ(QStringLiteral("  2/  2"), ResultLines().value(2));
    EXPECT_EQ((QStringList{"1_z_result.bmp", "2_a_result.bmp"}), QDir(Q(dir / "Defer")).entryList(QDir::Files));
    EXPECT_EQ(QStringLiteral("sub/a.png"), ReadBack(dir / "evidence.xlsx").Text("B33"));
}

// The images are decoded and compared ahead of their turn on worker threads: the trace
// still comes image by image, each pairing, settings reading and comparison in its
// place, whatever each image's outcome, over more images than are compared at a time.
TEST_F(ImageRun, TraceLinesComeImageByImageInTheirOrder) {
    auto project = Project();
    AssignFileSetting(project, QStringLiteral("b.png"), QStringLiteral("IMG00001"), QStringLiteral("one"),
                      QStringLiteral("two"));
    ASSERT_EQ(S_OK, project->Save());
    for (const char* name : {"a", "b", "e", "f", "g", "h", "i"}) {
        WriteImage(src / (std::string(name) + ".png"), 8, 6, Qt::white);
        WriteImage(com / (std::string(name) + ".png"), 8, 6, Qt::white, name[0] == 'b' ? 3 : -1, 2, Qt::black);
    }
    WriteImage(src / "c.png", 8, 6, Qt::white);  // no counterpart
    testsupport::writeFile(src / "d.png", "not a picture");
    testsupport::writeFile(com / "d.png", "not a picture");
    WriteImage(src / "z.png", 8, 6, Qt::white);
    testsupport::writeFile(com / "z.png", "not a picture either");
    const qsizetype before = logMessages(QString()).size();

    ComparePtr object = Compare(project, dir / "evidence.xlsx");
    EXPECT_EQ(S_OK, object->Execute());
    EXPECT_EQ(QStringLiteral("  1/  7"), ResultLines().value(2));
    // The comparison loop's lines, from the first progress step to the loop's end.
    QStringList trace = logMessages(QString()).mid(before);
    trace = trace.mid(trace.indexOf(QStringLiteral("F CMBXCompare::SearchFile_OK")) - 1);
    trace = trace.mid(0, trace.indexOf(QStringLiteral("F CMBXCompare::CompareImageAll")) + 1);
    QStringList steps;
    for (const QString& line : trace) {
        if (line == u"F VelmoraCOMMON::GetFileName") steps << QStringLiteral("name");  // a progress step among them
        else if (line == u"F CMBXProject::get_ImageCommonSet") steps << QStringLiteral("read");  // a settings read
        else if (line.startsWith(u"F CMBXCompare::")) steps << line.mid(15);
        else if (line.startsWith(u"E CMBXCompare::")) steps << QStringLiteral("E:") + line.section(u'\t', 0, 0).mid(15);
    }
    // Each turn: the progress step's file name, the pairing, the settings read (the per-file
    // setting looked up by name) and the comparison's lines.
    const QString equal = QStringLiteral("name SearchFile_OK read name CompareImage");
    EXPECT_EQ(steps.join(u' '),
              QStringList({equal,                                                                    // a
                           QStringLiteral("name SearchFile_OK read name PtInRectByIndivSet_nullptr "
                                          "CompareImage_Diff CompareImage"),                         // b
                           QStringLiteral("name SearchFile"),                                        // c
                           QStringLiteral("name SearchFile_OK"),                                     // d
                           equal, equal, equal, equal, equal,                                        // e to i
                           QStringLiteral("name SearchFile_OK read name E:CompareImage"),           // z
                           QStringLiteral("CompareImageAll")})
                  .join(u' '))
        << trace.join(u'\n').toStdString();
}

// What a run left: its result dialog, its log lines, its workbook and result bitmaps.
struct RunOutcome {
    QStringList Result;
    QStringList Trace;
    QString Book;  // as JSON, its time stamps masked
    QStringList Defer;
};

// The same run done with the pool's workers and one image after the other (no workers).
class ImageRunAheadAndInTurn : public ImageRun {
protected:
    void TearDown() override {
        win::SetPoolWorkers(m_workers);
        ImageRun::TearDown();
    }
    RunOutcome RunWith(IMBXProject* project, std::size_t workers) {
        win::SetPoolWorkers(workers);
        fs::remove_all(dir / "Defer");
        fs::remove(dir / "evidence.xlsx");
        const qsizetype before = logMessages(QString()).size();
        ComparePtr object = Compare(project, dir / "evidence.xlsx");
        object->Execute();
        RunOutcome outcome;
        outcome.Result = ResultLines();
        outcome.Trace = logMessages(QString()).mid(before);
        if (fs::exists(dir / "evidence.xlsx")) {
            outcome.Book = QString::fromUtf8(QJsonDocument(ReadBack(dir / "evidence.xlsx").root).toJson());
            static const QRegularExpression stamp(QStringLiteral("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d"));
            outcome.Book.replace(stamp, QStringLiteral("(time)"));
        }
        outcome.Defer = QDir(Q(dir / "Defer")).entryList(QDir::Files);
        return outcome;
    }
    void ExpectSame(const RunOutcome& inTurn, const RunOutcome& ahead) {
        EXPECT_EQ(inTurn.Result, ahead.Result);
        EXPECT_EQ(inTurn.Trace.join(u'\n').toStdString(), ahead.Trace.join(u'\n').toStdString());
        EXPECT_EQ(inTurn.Book.toStdString(), ahead.Book.toStdString());
        EXPECT_FALSE(ahead.Book.isEmpty());
        EXPECT_EQ(inTurn.Defer, ahead.Defer);
    }
    const std::size_t m_workers = win::PoolWorkers();
};

// A source image whose decoding throws (an image format whose decoder throws) among
// others: every image before it is compared, and the run ends as working one image after the
// other ends it, whatever was decoded ahead.
TEST_F(ImageRunAheadAndInTurn, ADecodingThatThrowsEndsTheRunWhereWorkingInTurnWould) {
    QCoreApplication::addLibraryPath(QStringLiteral(THROWING_PLUGINS));
    auto project = Project();
    ASSERT_EQ(S_OK, project->Save());
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) {
        WriteImage(src / (std::string(name) + ".png"), 30, 20, Qt::white);
        WriteImage(com / (std::string(name) + ".png"), 30, 20, Qt::white, name[0] == 'b' ? 3 : -1, 2, Qt::black);
    }
    testsupport::writeFile(src / "f.png", "THROWME!");
    const RunOutcome ahead = RunWith(project, m_workers);
    const RunOutcome inTurn = RunWith(project, 0);
    ExpectSame(inTurn, ahead);
    EXPECT_EQ(QStringLiteral("  1/  5"), ahead.Result.value(2));  // a to e compared, b differs
    EXPECT_EQ(QStringList{"2_b_result.bmp"}, ahead.Defer);
    EXPECT_TRUE(ahead.Trace.contains(QStringLiteral("E CMBXCompare::CompareImageAll")))
        << ahead.Trace.join(u'\n').toStdString();
}

// Small and large pairs, pairs that cannot be compared and images without counterpart: the
// same run whether the images are worked on ahead or one after the other.
TEST_F(ImageRunAheadAndInTurn, WorkingAheadChangesNothing) {
    auto project = Project();
    AssignFileSetting(project, QStringLiteral("c.png"), QStringLiteral("IMG00001"), QStringLiteral("one"),
                      QStringLiteral("two"));
    ASSERT_EQ(S_OK, project->Save());
    const struct {
        const char* name;
        int sor, com;  // sides in pixels; 0: no file
        bool differs;
    } pairs[] = {{"a", 8, 8, false},  {"b", 8, 900, true}, {"c", 1200, 1200, true}, {"d", 8, 0, false},
                 {"e", 16, 16, true}, {"f", 600, 8, true}, {"g", 8, 8, false},      {"h", 0, 8, false}};
    for (const auto& p : pairs) {
        const std::string file = std::string(p.name) + ".png";
        if (p.sor) WriteImage(src / file, p.sor, p.sor, Qt::white);
        if (p.com) WriteImage(com / file, p.com, p.com, Qt::white, p.differs ? 1 : -1, 1, Qt::black);
    }
    testsupport::writeFile(src / "i.png", "not a picture");
    testsupport::writeFile(com / "i.png", "not a picture");
    const RunOutcome ahead = RunWith(project, m_workers);
    const RunOutcome inTurn = RunWith(project, 0);
    ExpectSame(inTurn, ahead);
    EXPECT_EQ(QStringLiteral("  4/  6"), ahead.Result.value(2));
}

}  // namespace

namespace {

// Every picture placed is what the comparison read: BMPs stored top-down, and a
// run-length BMP whose data skips its pixels (index 0, the background, where the
// decoder would leave memory nobody wrote), reach the workbook with its pixels.
TEST_F(ImageRun, PicturesArePlacedAsTheComparisonReadsThem) {
    auto project = Project();
    ASSERT_EQ(S_OK, project->Save());
    fs::create_directories(src);
    fs::create_directories(com);
    fs::copy_file(kImageFixtures / "image-top-down-pair-source.bmp", src / "a.bmp");
    fs::copy_file(kImageFixtures / "image-top-down-pair-compare.bmp", com / "a.bmp");
    fs::copy_file(kImageFixtures / "image-rle8-end-of-bitmap-at-once.bmp", src / "b.bmp");
    fs::copy_file(kImageFixtures / "image-rle8-end-of-bitmap-at-once.bmp", com / "b.bmp");

    const fs::path evidence = dir / "evidence.xlsx";
    ComparePtr object = Compare(project, evidence);
    EXPECT_EQ(S_OK, object->Execute());
    EXPECT_EQ((QStringList{"Normally Terminated", "Some Difference", "  1/  2"}), ResultLines());
    EXPECT_TRUE(modal.boxTexts().empty());

    const fs::path placed[] = {src / "a.bmp", com / "a.bmp", dir / "Defer" / "1_a_result.bmp", src / "b.bmp",
                               com / "b.bmp"};
    const std::vector<Picture> pictures = ReadBack(evidence).Pictures();
    ASSERT_EQ(std::size(placed), pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        const picture::ImageFileRead read = picture::ReadImageFile(Q(placed[i]));
        ASSERT_EQ(int(picture::ImageReadResult::Ok), int(read.Result)) << placed[i];
        EXPECT_EQ(QImage::fromData(pictures[i].data).convertToFormat(QImage::Format_RGB32),
                  read.Image.convertToFormat(QImage::Format_RGB32))
            << placed[i];
    }
}

// Every read of a picture decodes it alike, and pixels indexing past a file's
// colour table are black in every format: an icon whose header gives
// 0xFFFFFFFF colours, named .png and read after other pairs, is the same
// picture on both sides and in the workbook; a PNG and a GIF whose pixel
// indexes 200 of 4 colours equal files giving that pixel black.
TEST_F(ImageRun, PicturesAreReadAlikeAndIndexesPastTheTableAreBlack) {
    auto project = Project();
    ASSERT_EQ(S_OK, project->Save());
    for (int i = 0; i < 8; ++i)
        for (const fs::path& side : {src, com})
            WriteImage(side / ("a" + std::to_string(i) + ".png"), 40 + i, 30, Qt::white, i, i, Qt::red);
    const QList<quint32> colours = {0x0a141e, 0xff0000, 0x00ff00, 0x0000ff};
    const QList<quint32> withBlack = colours + QList<quint32>(4, 0x000000);
    const QByteArray past("\x01\xc8\x02\x03", 4), black("\x01\x04\x02\x03", 4);
    testsupport::writeFile(src / "p.png", testsupport::palettePng(past, colours).toStdString());
    testsupport::writeFile(com / "p.png", testsupport::palettePng(black, withBlack).toStdString());
    testsupport::writeFile(src / "q.png", testsupport::paletteGif(past, colours).toStdString());
    testsupport::writeFile(com / "q.png", testsupport::paletteGif(black, withBlack).toStdString());
    for (const fs::path& side : {src, com})
        fs::copy_file(kImageFixtures / "image-ico-4bit-colour-count-past-range.ico", side / "z.png");

    const fs::path evidence = dir / "evidence.xlsx";
    ComparePtr object = Compare(project, evidence);
    EXPECT_EQ(S_OK, object->Execute());
    EXPECT_EQ((QStringList{"Normally Terminated", "No Differnece", "  0/ 11"}), ResultLines());
    EXPECT_TRUE(modal.boxTexts().empty());

    const std::vector<Picture> pictures = ReadBack(evidence).Pictures();
    ASSERT_EQ(22u, pictures.size());
    const picture::ImageFileRead icon = picture::ReadImageFile(Q(src / "z.png"));
    ASSERT_EQ(int(picture::ImageReadResult::Ok), int(icon.Result));
    for (size_t i : {20, 21})
        EXPECT_EQ(QImage::fromData(pictures[i].data).convertToFormat(QImage::Format_ARGB32),
                  icon.Image.convertToFormat(QImage::Format_ARGB32)) << i;
}

// A picture a viewer would show otherwise than compared is placed as PNG of the pixels
// compared: a GIF of two frames (the first compared; the file itself animates), a PNG
// whose pixels index past its palette, and GIFs whose frame is not their screen (smaller
// with a colour table of its own, with a transparent index, larger, empty, and the
// fuzzer's 15000 x 14 screen whose frame covers nothing), each an identical pair named
// ".png": alike on both sides, whatever was read before them.
TEST_F(ImageRun, PicturesAViewerShowsOtherwiseArePlacedAsThePixelsCompared) {
    const fs::path fixtures = fs::path(MOBRIX_SOURCE_DIR) / "tests/imagerun/fixtures";
    const QList<quint32> global = {0x0a141e, 0xff0000, 0x00ff00, 0x0000ff}, local = {0x112233, 0x445566, 0x778899, 0xaabbcc};
    const QByteArray indexes = QByteArray::fromHex("000102030302010001020300").repeated(50);
    using Shape = testsupport::GifShape;
    const Shape shapes[] = {
        {.screenWidth = 100, .screenHeight = 100, .left = 10, .top = 10, .width = 50, .height = 12, .global = global,
         .local = local, .background = 1},
        {.screenWidth = 40, .screenHeight = 30, .left = 5, .top = 3, .width = 50, .height = 12, .global = global,
         .background = 2, .transparent = 3},
        {.screenWidth = 20, .screenHeight = 8, .width = 50, .height = 12, .global = global, .interlaced = true},
        {.screenWidth = 20, .screenHeight = 8, .left = 3, .top = 2, .width = 0, .height = 0, .global = global,
         .background = 3},
    };
    auto project = Project();
    ASSERT_EQ(S_OK, project->Save());
    fs::create_directories(src);
    fs::create_directories(com);
    std::vector<fs::path> names = {"g.png", "p.png", "s.png"};
    for (const fs::path& side : {src, com}) {
        fs::copy_file(fixtures / "image-gif-two-frames.gif", side / "g.png");
        fs::copy_file(fixtures / "image-png-index-past-palette.png", side / "p.png");
        fs::copy_file(kImageFixtures / "image-gif-screen-wider-than-frame.gif", side / "s.png");
        for (size_t i = 0; i < std::size(shapes); ++i)
            testsupport::writeFile(side / ("t" + std::to_string(i) + ".png"),
                                   testsupport::shapedGif(shapes[i], indexes).toStdString());
    }
    for (size_t i = 0; i < std::size(shapes); ++i) names.push_back("t" + std::to_string(i) + ".png");

    const fs::path evidence = dir / "evidence.xlsx";
    ComparePtr object = Compare(project, evidence);
    EXPECT_EQ(S_OK, object->Execute());
    EXPECT_EQ((QStringList{"Normally Terminated", "No Differnece", "  0/  7"}), ResultLines());

    const std::vector<Picture> pictures = ReadBack(evidence).Pictures();
    ASSERT_EQ(2 * names.size(), pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        const fs::path placed = (i % 2 ? com : src) / names[i / 2];
        const picture::ImageFileRead read = picture::ReadImageFile(Q(placed));
        EXPECT_NE(pictures[i].data.toStdString(), testsupport::readFile(placed)) << placed;
        EXPECT_EQ(QImage::fromData(pictures[i].data, "PNG").convertToFormat(QImage::Format_ARGB32),
                  read.Image.convertToFormat(QImage::Format_ARGB32))
            << placed;
    }
}

const fs::path kTruncatedBmp = fs::path(MOBRIX_SOURCE_DIR) / "tests/image/fixtures/image-truncated-pixel-data.bmp";

// Damaged data is found whatever the logging rules: an identical pair of JPEG
// files whose scan stops early (end marker kept) is faulty with warnings
// switched off, as is a pair whose scan ends before its data does (bytes left
// before the end marker), and an XBM cut inside its last value against the
// whole file.
TEST_F(ImageRun, DamagedPicturesAreFaultyWithWarningsSwitchedOff) {
    auto project = Project();
    ASSERT_EQ(S_OK, project->Save());
    fs::create_directories(src);
    fs::create_directories(com);
    for (const fs::path& side : {src, com}) fs::copy_file(kImageFixtures / "image-jpeg-cut-end-marker-kept.jpg", side / "c.png");
    WriteImage(dir / "e.jpg", 64, 48, Qt::white, 10, 10, Qt::red);
    std::string leftOver = testsupport::readFile(dir / "e.jpg");
    leftOver = leftOver.substr(0, leftOver.size() - 2) + std::string(64, '\x55') + "\xff\xd9";
    for (const fs::path& side : {src, com}) testsupport::writeFile(side / "e.png", leftOver);
    const std::string xbm = testsupport::readFile(kImageFixtures / "image-xbm-cut-in-last-value.xbm");
    testsupport::writeFile(src / "x.png", xbm);
    testsupport::writeFile(com / "x.png", xbm + "0f};\n");

    qputenv("QT_LOGGING_RULES", "*.warning=false");
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));  // the rules are read once, at start
    const fs::path evidence = dir / "evidence.xlsx";
    ComparePtr object = Compare(project, evidence);
    EXPECT_EQ(S_OK, object->Execute());
    qunsetenv("QT_LOGGING_RULES");
    QLoggingCategory::setFilterRules(QString());

    EXPECT_EQ((QStringList{"Normally Terminated", "No Differnece", "  0/  0"}), ResultLines());
    EXPECT_TRUE(modal.boxTexts().empty());
    const Workbook book = ReadBack(evidence);
    for (const char* row : {"6", "11", "16"}) EXPECT_EQ(QStringLiteral("ファイル異常"), book.Text(QStringLiteral("A") + row)) << row;
    EXPECT_EQ(QStringLiteral("比較元画像(%1)を読み込めません     ").arg(Q(src / "c.png")), book.Text("B7"));
    EXPECT_EQ(QStringLiteral("比較元画像(%1)を読み込めません     ").arg(Q(src / "e.png")), book.Text("B12"));
    EXPECT_EQ(QStringLiteral("比較元画像(%1)を読み込めません     ").arg(Q(src / "x.png")), book.Text("B17"));
    EXPECT_TRUE(book.Pictures().empty());
}

// Byte-identical pictures are never "different": one whose pixel data ends
// early is faulty, one over the size ceiling is faulty with its size, each
// beside its counterpart (not a compare-only image); a pair above Qt's
// default allocation limit is compared; a compare-only picture cut short is
// not embedded ("Shapesの取得に失敗しました").
TEST_F(ImageRun, PicturesCutShortOrTooLargeAreFaultyAndLargePairsAreCompared) {
    auto project = Project();
    ASSERT_EQ(S_OK, project->Save());
    for (const fs::path& side : {src, com}) {
        fs::copy_file(kTruncatedBmp, side / "trunc.bmp");
        testsupport::writeFile(side / "big.png", testsupport::pngOfSizeOnly(20000, 20000).toStdString());
        WriteImage(side / "tall.png", 1920, 18000, Qt::white);  // a full-page screenshot
    }
    WriteImage(com / "only.png", 300, 200, Qt::white, 150, 100, Qt::red);
    const std::string only = testsupport::readFile(com / "only.png");
    testsupport::writeFile(com / "only.png", only.substr(0, only.size() * 2 / 3));

    const fs::path evidence = dir / "evidence.xlsx";
    ComparePtr object = Compare(project, evidence);
    EXPECT_EQ(S_OK, object->Execute());
    EXPECT_EQ((QStringList{"Normally Terminated", "No Differnece", "  0/  1"}), ResultLines());
    EXPECT_EQ(std::vector<QString>{QStringLiteral("Shapesの取得に失敗しました\n画像(%1)を読み込めません").arg(Q(com / "only.png"))},
              modal.boxTexts());
    EXPECT_FALSE(fs::exists(dir / "Defer" / "3_trunc_result.bmp"));

    const Workbook book = ReadBack(evidence);
    EXPECT_EQ(QStringLiteral("比較ファイルなし 1個"), book.Text("A3"));
    const struct {
        int row;
        const char* status;
        QString source, compare, reason;
    } blocks[] = {
        {6, "ファイル異常", "big.png", "big.png",
         QStringLiteral("比較元画像(%1)は大きすぎて読み込めません(20000×20000ピクセル、上限").arg(Q(src / "big.png"))},
        {11, "差異なし", "tall.png", "tall.png", QStringLiteral("     ")},  // compared
        {38, "ファイル異常", "trunc.bmp", "trunc.bmp",
         QStringLiteral("比較元画像(%1)を読み込めません     ").arg(Q(src / "trunc.bmp"))},
        {43, "比較元ファイルなし", "", "only.png", QStringLiteral("     ")},
    };
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.row);
        const QString row = QString::number(b.row);
        EXPECT_EQ(QString::fromUtf8(b.status), book.Text("A" + row));
        EXPECT_EQ(b.source, book.Text("B" + row));
        EXPECT_EQ(b.compare, book.Text("K" + row));
        EXPECT_TRUE(book.Text("B" + QString::number(b.row + 1)).startsWith(b.reason)) << b.reason.toStdString();
    }
    const std::vector<Picture> pictures = book.Pictures();  // tall.png twice; nothing of only.png
    ASSERT_EQ(2u, pictures.size());
    EXPECT_EQ(1, pictures[0].col);
    EXPECT_EQ(10, pictures[1].col);
    EXPECT_EQ(12, pictures[1].row);
}

}  // namespace

namespace {

// A compare folder that exists but cannot be read would show every source
// image as without counterpart: the run ends as a run error naming it.
TEST_F(ImageRun, UnreadableCompareFolderIsARunError) {
    auto project = Project();
    ASSERT_EQ(S_OK, project->Save());
    WriteImage(src / "a.png", 4, 4, Qt::white);
    WriteImage(com / "a.png", 4, 4, Qt::white);
    fs::permissions(com, fs::perms::none);
    {
        testsupport::WithoutFileAccessOverride unprivileged;
        ComparePtr object = Compare(project, dir / "evidence.xlsx");
        EXPECT_EQ(E_FAIL, object->Execute());
    }
    fs::permissions(com, fs::perms::owner_all);
    const QString denied = QStringLiteral("アクセス権がありません");  // the system reason in the program's wording
    EXPECT_EQ(Abnormal(QStringLiteral("比較先フォルダ(%1)を読み込めません(%2)").arg(Q(com), denied)), ResultLines());
    EXPECT_TRUE(logMessages(QStringLiteral("CMBXCompare::Execute")).contains(QStringLiteral("E CMBXCompare::Execute")));
    EXPECT_FALSE(fs::exists(dir / "evidence.xlsx"));
}

}  // namespace

namespace {

// A differing pair whose result bitmap cannot be written still differs: it is
// counted, both pictures are shown, and where the result picture would be the
// bitmap's path and the reason are written, as in the run's "E" line.
TEST_F(ImageRun, DifferingPairWhoseResultBitmapCannotBeWrittenStillDiffers) {
    const struct {
        const char* name;
        std::function<void(const fs::path& defer)> block;  // keeps the bitmap from being written
        bool unprivileged;                                 // root's file access override dropped
    } cases[] = {
        {"a result folder others made, not writable",
         [](const fs::path& defer) {
             fs::create_directory(defer);
             fs::permissions(defer, fs::perms::owner_read | fs::perms::owner_exec);
         },
         true},
        {"a folder at the bitmap's name", [](const fs::path& defer) { fs::create_directories(defer / "1_a_result.bmp"); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "Defer");
        fs::remove(dir / "evidence.xlsx");
        auto project = Project();
        ASSERT_EQ(S_OK, project->Save());
        WriteImage(src / "a.png", 4, 4, Qt::white);
        WriteImage(com / "a.png", 4, 4, Qt::white, 1, 1, Qt::black);
        c.block(dir / "Defer");
        const qsizetype before = logMessages(QString()).size();
        const size_t logBefore = testsupport::readFile(testsupport::dataFolder() / "Log" / "KORVANE MO-BRIX.txt").size();
        {
            // The override is dropped on this thread only: the pair is compared here, not on a worker.
            const std::size_t workers = win::PoolWorkers();
            std::optional<testsupport::WithoutFileAccessOverride> unprivileged;
            if (c.unprivileged) {
                unprivileged.emplace();
                win::SetPoolWorkers(0);
            }
            ComparePtr object = Compare(project, dir / "evidence.xlsx");
            EXPECT_EQ(S_OK, object->Execute());
            win::SetPoolWorkers(workers);
        }
        fs::permissions(dir / "Defer", fs::perms::owner_all);
        EXPECT_EQ((QStringList{"Normally Terminated", "Some Difference", "  1/  1"}), ResultLines());

        const QString bitmap = Q(dir / "Defer" / "1_a_result.bmp");
        const QString missing = QStringLiteral("結果画像(%1)を保存できません(").arg(bitmap);
        EXPECT_TRUE(logMessages(QString()).mid(before).contains(QStringLiteral("F CMBXCompare::CompareImage_Diff")));
        const QString log = QString::fromStdString(
            testsupport::readFile(testsupport::dataFolder() / "Log" / "KORVANE MO-BRIX.txt").substr(logBefore));
        const QString label = QStringLiteral("\tCMBXCompare::CompareImage\t");
        const qsizetype at = log.indexOf(label + missing);
        ASSERT_GE(at, 0) << log.toStdString();
        const QString logged = log.mid(at + label.size()).section(u'\n', 0, 0).trimmed();
        EXPECT_TRUE(logged.endsWith(u')') && logged.size() > missing.size() + 1) << "with the reason";

        const Workbook book = ReadBack(dir / "evidence.xlsx");
        EXPECT_EQ(QStringLiteral("差異あり 1個"), book.Text("A2"));
        EXPECT_EQ(QStringLiteral("差異あり"), book.Text("A6"));
        EXPECT_TRUE(book.RedBold("K6"));
        EXPECT_EQ(QStringLiteral("     "), book.Text("B7"));
        EXPECT_TRUE(book.Text("T8").startsWith(missing)) << book.Text("T8").toStdString();
        EXPECT_EQ(logged, book.Text("T8"));
        const std::vector<Picture> pictures = book.Pictures();  // source and compare, at their places
        ASSERT_EQ(2u, pictures.size());
        EXPECT_EQ(1, pictures[0].col);
        EXPECT_EQ(10, pictures[1].col);
        EXPECT_EQ(7, pictures[1].row);
        if (fs::is_directory(dir / "Defer" / "1_a_result.bmp")) { EXPECT_TRUE(fs::is_empty(dir / "Defer" / "1_a_result.bmp")); }
    }
}

// A source file that is no image (empty, or text under an image's name) is
// paired like any other faulty source: its counterpart stands beside it, and
// neither is listed again as a compare-only image nor counted as missing.
TEST_F(ImageRun, SourceThatIsNoImageStandsBesideItsCounterpart) {
    auto project = Project();
    ASSERT_EQ(S_OK, project->Save());
    for (const fs::path& side : {src, com}) {
        testsupport::writeFile(side / "empty.bmp", "");
        testsupport::writeFile(side / "text.png", "not a picture\n");
    }
    WriteImage(com / "only.png", 4, 4, Qt::white);

    ComparePtr object = Compare(project, dir / "evidence.xlsx");
    EXPECT_EQ(S_OK, object->Execute());
    EXPECT_EQ((QStringList{"Normally Terminated", "No Differnece", "  0/  0"}), ResultLines());
    const Workbook book = ReadBack(dir / "evidence.xlsx");
    EXPECT_EQ(QStringLiteral("比較ファイルなし 1個"), book.Text("A3"));  // only.png
    const struct {
        int row;
        const char* status;
        QString source, compare, texts;
    } blocks[] = {
        {6, "ファイル異常", "empty.bmp", "empty.bmp", QStringLiteral("仕様以外ファイルです。拡張子設定を確認してください。     ")},
        {11, "ファイル異常", "text.png", "text.png", QStringLiteral("仕様以外ファイルです。拡張子設定を確認してください。     ")},
        {16, "比較元ファイルなし", "", "only.png", QStringLiteral("     ")},
        {43, "", "", "", ""},
    };
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.row);
        const QString row = QString::number(b.row);
        EXPECT_EQ(QString::fromUtf8(b.status), book.Text("A" + row));
        EXPECT_EQ(b.source, book.Text("B" + row));
        EXPECT_EQ(b.compare, book.Text("K" + row));
        EXPECT_EQ(b.texts, book.Text("B" + QString::number(b.row + 1)));
    }
}

}  // namespace
