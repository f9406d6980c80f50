// The pixel comparison on tiny images: one line per case with the two input
// images, the common rectangles, the expected result image and counts; then
// the pair on files: the result bitmap, its name, failures and the log.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <cerrno>
#include <map>

#include "TestSupport.h"
#include "engine/image/ImageCompare.h"
#include "engine/image/ResultFile.h"
#include "picture/ReadRecord.h"

using namespace VelmoraIMAGE;

namespace {

using Rows = std::vector<const char*>;

// Input pixels: '.' grey, '1' red byte +14, '2' green byte +15,
// '3' blue byte -15, '9' white.
QRgb InputPixel(char c)
{
    // The offsets sit on either side of the comparison's threshold: '1' moves one channel by 14
    // and compares equal, while '2' (+15) and '3' (-15) differ, as the first three table cases
    // expect.
    switch (c) {
    case '1': return qRgb(114, 100, 100);
    case '2': return qRgb(100, 115, 100);
    case '3': return qRgb(100, 100, 85);
    case '9': return qRgb(255, 255, 255);
    // '.' and any character not listed above give the grey base colour.
    default: return qRgb(100, 100, 100);
    }
}

// The width comes from the first row alone, so every row must be as long as it and the list must
// not be empty.
QImage Make(const Rows& rows)
{
    // With Format_RGB32, pixel() returns opaque values that can be compared directly with qRgb
    // results.
    QImage image(int(strlen(rows[0])), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, InputPixel(rows[y][x]));
    return image;
}

// Result pixels: 'R' red; 'c' compared and 'e' excluded, given as the
// dimmed value of the compare image's pixel ('k' where it has none).
QRgb ResultPixel(char result, char compare)
{
    // A red result pixel does not depend on the compare image, so the compare character is ignored
    // here.
    if (result == 'R')
        return qRgb(255, 0, 0);
    // Keyed by (result, compare character). Only these pairs exist, and at() throws
    // std::out_of_range for any other, so a new table case that uses another pair needs an entry
    // here.
    static const std::map<std::pair<char, char>, QRgb> dimmed = {
        {{'c', '.'}, qRgb(60, 60, 60)},    {{'e', '.'}, qRgb(31, 31, 31)},
        {{'c', '1'}, qRgb(69, 60, 60)},    {{'c', '9'}, qRgb(155, 155, 155)},
        {{'e', '9'}, qRgb(80, 80, 80)},    {{'e', 'k'}, qRgb(0, 0, 0)},
    };
    return dimmed.at({result, compare});
}

// Checks every result pixel against the expected rows. Pixels marked 'c' or 'e' are looked up
// through the compare image's rows, because the result shows a dimmed copy of that image.
void ExpectResult(const QImage& result, const Rows& expected, const Rows& compare)
{
    // ASSERTs come first so the loops below never index past the expected rows when the sizes
    // differ.
    ASSERT_EQ(result.height(), int(expected.size()));
    ASSERT_EQ(result.width(), int(strlen(expected[0])));
    for (int y = 0; y < result.height(); ++y) {
        for (int x = 0; x < result.width(); ++x) {
            // The result can be larger than the compare image when the source is wider or taller.
            // Outside it, 'k' is used; for example "beyond, excluded" looks up ('e', 'k') for
            // column 2 and expects black.
            const bool inCompare = y < int(compare.size()) && x < int(strlen(compare[0]));
            const QRgb want = ResultPixel(expected[y][x], inCompare ? compare[y][x] : 'k');
            // Alpha is forced to 0xFF on the wanted value to match what pixel() returns for the
            // result.
            EXPECT_EQ(result.pixel(x, y), want | 0xFF000000u) << "at " << x << "," << y;
        }
    }
}

// One table row: source image a, compare image b, common rectangles, expected result rows and the
// two counts the outcome must report.
struct PixelCase {
    const char* name;
    Rows a, b;
    // As the cases use them, entries read kind, left, top, right, bottom, with right and bottom
    // excluded: {EX, 3, 0, 5, 1} covers columns 3 and 4 of row 0.
    HaniList common;
    Rows expected;
    // outsidePoints counts pixels present in only one image. In "taller and wider", 2x3 against
    // 3x2 spans 3x3 = 9 pixels, shares 2x2 = 4, and leaves 5.
    qint64 diffPoints, outsidePoints;
};

// The kind value the table uses for excluded rectangles.
constexpr qint32 EX = 0;

// A differing pixel paints a 3x3 red square that is shifted to stay inside the image rather than
// cut. A difference at (0, 0) reddens columns and rows 0 to 2, and one at (5, 5) reddens 3 to 5.
// The square also paints over excluded pixels.
const PixelCase kPixelCases[] = {
    {"14 is equal", {".."}, {"1."}, {}, {"cc"}, 0, 0},
    {"15 differs", {"..."}, {"2.."}, {}, {"RRR"}, 1, 0},
    {"minus 15 differs", {"..."}, {"..3"}, {}, {"RRR"}, 1, 0},
    {"identical", {"..", ".."}, {"..", ".."}, {}, {"cc", "cc"}, 0, 0},
    {"3x3 centre covers all", {"...", "...", "..."}, {"...", ".2.", "..."}, {}, {"RRR", "RRR", "RRR"}, 1, 0},
    {"square clipped top left",
     {"......", "......", "......", "......", "......", "......"},
     {"9.....", "......", "......", "......", "......", "......"}, {},
     {"RRRccc", "RRRccc", "RRRccc", "cccccc", "cccccc", "cccccc"}, 1, 0},
    {"square clipped bottom right",
     {"......", "......", "......", "......", "......", "......"},
     {"......", "......", "......", "......", "......", ".....9"}, {},
     {"cccccc", "cccccc", "cccccc", "cccRRR", "cccRRR", "cccRRR"}, 1, 0},
    {"change hidden by excluded common", {".."}, {".9"}, {{EX, 1, 0, 2, 1}}, {"ce"}, 0, 0},
    {"square paints excluded pixels", {"....."}, {"..9.."}, {{EX, 3, 0, 5, 1}}, {"RRRRR"}, 1, 0},
    {"square stops at 2", {"......"}, {"9....."}, {{EX, 4, 0, 6, 1}}, {"RRRcee"}, 1, 0},
    {"compare image wider", {"..", ".."}, {"...", "..."}, {}, {"ccR", "ccR"}, 0, 2},
    {"source image wider", {"...", "..."}, {"..", ".."}, {}, {"ccR", "ccR"}, 0, 2},
    {"taller and wider", {"..", "..", ".."}, {"...", "..."}, {}, {"ccR", "ccR", "RRR"}, 0, 5},
    {"beyond, excluded", {"..."}, {".."}, {{EX, 2, 0, 3, 1}}, {"cce"}, 0, 0},
    {"beyond gets no square", {"......"}, {"9......"}, {}, {"RRRcccR"}, 1, 1},
    {"squares across and at the end of 64 columns",
     {"............................................................................................................................................"},
     {"...............................................................9................................................................9..........9"}, {},
     {"cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccRRRRRccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccRRRRRccccccRRR"}, 3, 0},
};

// Returns an empty string when the log cannot be opened, so the contains() checks fail instead of
// crashing.
QString LogText()
{
    QFile f(qEnvironmentVariable("XDG_DATA_HOME") + "/KORVANE/MO-BRIX/Log/KORVANE MO-BRIX.txt");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Converts through the path's narrow string form into a QString.
QString Path(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

}  // namespace

TEST(ImageCompare, PixelTable)
{
    for (const PixelCase& c : kPixelCases) {
        SCOPED_TRACE(c.name);
        // Fresh settings for each case, so one case's rectangles never carry into the next.
        ImageHaniSettings s;
        s.CommonHani = c.common;
        const QImage a = Make(c.a);
        const QImage b = Make(c.b);
        // The plan spans the larger width and the larger height. For "taller and wider", 2x3 and
        // 3x2 give a 3x3 plan, which is what makes pixels outside either image countable.
        const auto plan = PlanHani(s, std::max(a.width(), b.width()), std::max(a.height(), b.height()));
        QImage result;
        const ImageCompareOutcome out = CompareImages(a, b, plan, result);
        EXPECT_EQ(out.DiffPoints, c.diffPoints);
        EXPECT_EQ(out.OutsidePoints, c.outsidePoints);
        // Either count alone makes the pair differ. "compare image wider" has no differing pixels
        // but 2 outside points, and still expects Differ.
        EXPECT_EQ(out.Result, c.diffPoints + c.outsidePoints ? ImageCompareResult::Differ : ImageCompareResult::Equal);
        // Expected pixels are checked against c.b, because dimmed pixels take their values from
        // the compare image.
        ExpectResult(result, c.expected, c.b);
    }
}

// The stripes of the result are written on several threads at once; a
// compare image whose pixels the caller still shares must be left to the
// caller, and become the result's own before the threads start.
TEST(ImageCompare, CompareImageTheCallerStillHoldsIsLeftAsItWas)
{
    QImage a(64, 256, QImage::Format_RGB32);
    a.fill(qRgb(255, 255, 255));
    QImage b(64, 256, QImage::Format_RGB32);
    b.fill(qRgb(0, 0, 0));
    const auto plan = PlanHani({}, 64, 256);
    // Repeated because stripe threads interleave differently on each run, so one round can pass by
    // chance.
    for (int round = 0; round < 20; ++round) {
        // The result must become its own copy before any stripe is written, or the red pixels
        // would land in held's data.
        const QImage held = b;  // shares its pixels with b
        QImage result;
        const ImageCompareOutcome out = CompareImages(a, held, plan, result);
        // Black against white differs everywhere: 64 * 256 = 16384 points.
        ASSERT_EQ(out.DiffPoints, 64 * 256);
        // Row 255 lies in the last stripe written, and is checked on both the result and held.
        ASSERT_EQ(result.pixel(0, 255), qRgb(255, 0, 0));
        ASSERT_EQ(held.pixel(0, 255), qRgb(0, 0, 0));
    }
}

TEST(ImageCompare, PaletteImageComparesByColour)
{
    QImage rgb = Make({"9.", ".9"});
    // Converts the same two colours into a palette image; the depth check confirms the conversion
    // really produced 8-bit indexes.
    QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8);
    ASSERT_EQ(indexed.depth(), 8);
    QImage result;
    const auto plan = PlanHani({}, 2, 2);
    // Both argument orders are checked, since either image may be the indexed one.
    EXPECT_EQ(CompareImages(indexed, rgb, plan, result).Result, ImageCompareResult::Equal);
    EXPECT_EQ(CompareImages(rgb, indexed, plan, result).Result, ImageCompareResult::Equal);
    // The result comes from the second call, whose compare image is rgb. Its (0, 0) is '9', so the
    // pixel is the ('c', '9') dimmed value.
    EXPECT_EQ(result.pixel(0, 0), qRgb(155, 155, 155));
}

TEST(ImageCompare, DifferingPairWritesNamedResultBitmap)
{
    const auto dir = testsupport::freshDir("run");
    // The workbook path gives the result folder "Defer/" beside it, with a trailing slash.
    const DeferFolder defer = PrepareDeferFolder(Path(dir / "evidence.xlsx"));
    ASSERT_TRUE(defer.Ok) << defer.Message.toStdString();
    EXPECT_EQ(defer.Path, Path(dir / "Defer/"));
    const Rows compare = {".....", ".....", ".....", ".....", "....9"};
    ASSERT_TRUE(Make({".....", ".....", ".....", ".....", "....."}).save(Path(dir / "a.png")));
    ASSERT_TRUE(Make(compare).save(Path(dir / "b.png")));

    // The number passed last becomes the file name prefix, followed by the source file's base
    // name: 3 and a.png give 3_a_result.bmp.
    const ImageCompareOutcome out = CompareImagePair({Path(dir / "a.png"), Path(dir / "b.png"), {}, defer.Path, 3}, {});
    ASSERT_EQ(out.Result, ImageCompareResult::Differ) << out.Message.toStdString();
    EXPECT_EQ(out.ResultPath, Path(dir / "Defer/3_a_result.bmp"));
    QImage bmp;
    ASSERT_TRUE(bmp.load(out.ResultPath, "BMP"));
    const std::string bytes = testsupport::readFile(out.ResultPath.toStdString());
    ASSERT_GT(bytes.size(), 30u);
    // Offset 28 is the 14-byte file header plus 14 bytes into the info header, where the bit count
    // is stored.
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(bytes[28], 24);  // bits per pixel of the compare image
    // The single difference at (4, 4) gets a square shifted inward to columns and rows 2 to 4.
    ExpectResult(bmp, {"ccccc", "ccccc", "ccRRR", "ccRRR", "ccRRR"}, compare);
    EXPECT_EQ(QDir(defer.Path).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(LogText().contains("CMBXCompare::CompareImage_Diff"));
    // The verdict left for the workbook is the reader's.
    const auto stamp = picture::StampOfFile(out.ResultPath);
    ASSERT_TRUE(stamp);
    const auto left = picture::RememberedVerdict(*stamp);
    ASSERT_TRUE(left);
    // The stamp's remembered verdict must equal a fresh read of the written bitmap, field by
    // field.
    const picture::ReadVerdict read = picture::VerdictOf(picture::ReadImageFile(out.ResultPath));
    EXPECT_EQ(int(left->Result), int(read.Result));
    EXPECT_EQ(left->Size, read.Size);
    EXPECT_EQ(left->Format, read.Format);
    EXPECT_EQ(left->ReadToEnd, read.ReadToEnd);
    EXPECT_EQ(left->ShownAsDecoded, read.ShownAsDecoded);
}

TEST(ImageCompare, EqualPairWritesNoBitmap)
{
    const auto dir = testsupport::freshDir("run");
    const DeferFolder defer = PrepareDeferFolder(Path(dir / "evidence"));
    // a's '1' is a red offset of 14, below the threshold, so the pair compares equal across PNG
    // and BMP inputs.
    ASSERT_TRUE(Make({"..", ".1"}).save(Path(dir / "a.png")));
    ASSERT_TRUE(Make({"..", ".."}).save(Path(dir / "b.bmp")));
    const ImageCompareOutcome out = CompareImagePair({Path(dir / "a.png"), Path(dir / "b.bmp"), {}, defer.Path, 1}, {});
    EXPECT_EQ(out.Result, ImageCompareResult::Equal);
    EXPECT_TRUE(out.ResultPath.isEmpty());
    // An equal pair leaves the result folder empty.
    EXPECT_TRUE(QDir(defer.Path).entryList(QDir::Files).isEmpty());
}

TEST(ImageCompare, PairThatCannotBeComparedFails)
{
    const auto dir = testsupport::freshDir("run");
    const DeferFolder defer = PrepareDeferFolder(Path(dir / "evidence"));
    ASSERT_TRUE(Make({"9"}).save(Path(dir / "good.png")));
    testsupport::writeFile(dir / "bad.png", "not an image");
    const struct {
        const char* sor;
        const char* com;
        // The file name the failure message must contain, whichever side is bad or missing.
        const char* named;
        QString deferDir;
    } cases[] = {
        {"good.png", "bad.png", "bad.png", defer.Path},
        {"bad.png", "good.png", "bad.png", defer.Path},
        {"good.png", "missing.png", "missing.png", defer.Path},
    };
    for (const auto& c : cases) {
        const ImageCompareOutcome out =
            CompareImagePair({Path(dir / c.sor), Path(dir / c.com), {}, c.deferDir, 1}, {});
        EXPECT_EQ(out.Result, ImageCompareResult::Failed) << c.sor << " " << c.com;
        EXPECT_TRUE(out.Message.contains(c.named)) << out.Message.toStdString();
    }
    // A pair that fails writes nothing into the result folder.
    EXPECT_TRUE(QDir(defer.Path).entryList(QDir::Files).isEmpty());
}

// A differing pair whose bitmap cannot be written still differs: the outcome
// names the bitmap and the reason, as its "E" line does.
TEST(ImageCompare, DifferingPairWhoseBitmapCannotBeWrittenStillDiffers)
{
    const auto dir = testsupport::freshDir("run");
    ASSERT_TRUE(Make({"9"}).save(Path(dir / "good.png")));
    ASSERT_TRUE(Make({"."}).save(Path(dir / "other.png")));
    // The folder does not exist, so the bitmap save must fail while the comparison itself
    // succeeds.
    const QString bitmap = Path(dir / "NoSuchFolder/1_good_result.bmp");
    const ImageCompareOutcome out =
        CompareImagePair({Path(dir / "good.png"), Path(dir / "other.png"), {}, Path(dir / "NoSuchFolder/"), 1}, {});
    EXPECT_EQ(out.Result, ImageCompareResult::Differ);
    EXPECT_EQ(out.DiffPoints, 1);
    EXPECT_TRUE(out.ResultPath.isEmpty());
    const QString missing = QStringLiteral("結果画像(%1)を保存できません(").arg(bitmap);
    // At least one character must sit between the opening parenthesis and the closing one, so the
    // reason is never empty.
    EXPECT_TRUE(out.ResultMissing.startsWith(missing) && out.ResultMissing.endsWith(u')') &&
                out.ResultMissing.size() > missing.size() + 1)
        << out.ResultMissing.toStdString();
    // The log line joins the function tag and the message with a tab.
    EXPECT_TRUE(LogText().contains(QStringLiteral("CMBXCompare::CompareImage\t") + out.ResultMissing));
    EXPECT_TRUE(LogText().contains("CMBXCompare::CompareImage_Diff"));
}

// A result bitmap on a full disk says so in the program's words, and leaves
// neither the bitmap nor its temporary file behind.
TEST(ImageCompare, ResultBitmapOnAFullDiskSaysNoSpaceIsLeft)
{
    const auto dir = testsupport::freshDir("run");
    ASSERT_TRUE(Make({"9"}).save(Path(dir / "good.png")));
    ASSERT_TRUE(Make({"."}).save(Path(dir / "other.png")));
    const DeferFolder defer = PrepareDeferFolder(Path(dir / "evidence.xlsx"));
    ASSERT_TRUE(defer.Ok);
    // A reference to the shared write hook. A copy is kept so the real write is restored right
    // after the call and later tests use it.
    ResultFile::WriteCall& write = ResultFile::SystemWrite();
    const ResultFile::WriteCall system = write;
    // Every write fails with ENOSPC, which the message below must render as the full-disk reason.
    write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    const ImageCompareOutcome out =
        CompareImagePair({Path(dir / "good.png"), Path(dir / "other.png"), {}, defer.Path, 1}, {});
    write = system;
    EXPECT_EQ(out.Result, ImageCompareResult::Differ);
    EXPECT_EQ(out.ResultMissing, QStringLiteral("結果画像(%1)を保存できません(ディスクの空き領域が不足しています)")
                                     .arg(defer.Path + QStringLiteral("1_good_result.bmp")));
    // QDir::Hidden includes dot-named files, so a temporary file left behind would also be found.
    EXPECT_TRUE(QDir(defer.Path).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(ImageCompare, MissingImageSettingIsTracedOncePerImage)
{
    const auto dir = testsupport::freshDir("run");
    QImage a(40, 30, QImage::Format_RGB32);
    a.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(a.save(Path(dir / "a.png")));
    ImageHaniSettings s;
    s.HasFileSet = true;  // names an image setting that does not exist
    // The log persists across tests, so only the increase is counted.
    const qsizetype before = LogText().count("CMBXCompare::PtInRectByIndivSet_nullptr");
    const ImageCompareOutcome out = CompareImagePair({Path(dir / "a.png"), Path(dir / "a.png"), {}, Path(dir), 1}, s);
    EXPECT_EQ(out.Result, ImageCompareResult::Equal);
    // Exactly one trace for the whole image, not one per pixel of its 40 x 30.
    EXPECT_EQ(LogText().count("CMBXCompare::PtInRectByIndivSet_nullptr") - before, 1);
}

// A file where the result folder, or the workbook's folder, would be.
TEST(ImageCompare, DeferFolderThatCannotBeMadeNamesTheFolderAndWhy)
{
    const struct {
        const char* inTheWay;
        const char* evidence;
        const char* defer;
        const char16_t* reason;
    } cases[] = {
        {"Defer", "evidence.xlsx", "Defer/", u"同じ名前のファイルまたはフォルダがあります"},
        {"afile.txt", "afile.txt/evidence.xlsx", "afile.txt/Defer/", u"パスの途中にフォルダでないファイルがあります"},
    };
    for (const auto& c : cases) {
        const auto dir = testsupport::freshDir("run");
        // A plain file takes the place where a folder is needed: either the result folder itself
        // or a folder on the workbook's path.
        testsupport::writeFile(dir / c.inTheWay, "a file in the way");
        const DeferFolder defer = PrepareDeferFolder(Path(dir / c.evidence));
        EXPECT_FALSE(defer.Ok);
        EXPECT_EQ(defer.Message, QStringLiteral("結果フォルダ(%1)を作成できません(%2)")
                                     .arg(Path(dir / c.defer), QString::fromUtf16(c.reason)));
        EXPECT_TRUE(LogText().contains("CMBXCompare::CompareImageAll_CreateDirectoryERR"));
        // Failing to create the folder must leave the file in the way unchanged.
        EXPECT_EQ(testsupport::readFile(dir / c.inTheWay), "a file in the way");
    }
}
