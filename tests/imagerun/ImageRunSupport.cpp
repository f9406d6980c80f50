/*
 * Helpers shared by the image-run tests. Workbook answers questions about a workbook from the JSON
 * that the checker program prints for it, and ReadBack runs that program. WriteImage writes test
 * pictures, and ImageRunFixture registers the COM servers, starts COM and makes fresh folders for
 * each test. The cell queries chain lookups through sheets, cells and keys; a key that is absent
 * gives an empty value, so a missing cell reads as empty text and not bold.
 */
#include <QImage>
#include <QJsonDocument>

#include "ImageRunTest.h"

namespace imagerun {

QJsonObject Workbook::Sheet(int index) const { return root[QStringLiteral("sheets")].toArray()[index].toObject(); }

QStringList Workbook::Names() const {
    QStringList names;
    for (const auto& s : root[QStringLiteral("sheets")].toArray()) names << s.toObject()[QStringLiteral("name")].toString();
    return names;
}

QJsonObject Workbook::Cell(const QString& address, int sheet) const {
    return Sheet(sheet)[QStringLiteral("cells")].toObject()[address].toObject();
}

QString Workbook::Text(const QString& address, int sheet) const {
    return Cell(address, sheet)[QStringLiteral("value")].toString();
}

bool Workbook::Bold(const QString& address) const { return Cell(address)[QStringLiteral("bold")].toBool(); }

// Only the end of the colour text is matched, so any prefix before FF0000 (such as an alpha part)
// still counts as red.
bool Workbook::RedBold(const QString& address) const {
    return Bold(address) && Cell(address)[QStringLiteral("color")].toString().endsWith(QStringLiteral("FF0000"));
}

bool Workbook::Filled(const QString& address) const {
    return Cell(address)[QStringLiteral("fill")].toString().endsWith(QStringLiteral("C5D9F1"));
}

// The initializer follows Picture's field order: col, row, colOff, rowOff, cx, cy, data. Offsets
// and sizes are read as JSON doubles and then cast to qint64. The picture bytes arrive as base64
// text.
std::vector<Picture> Workbook::Pictures(int sheet) const {
    std::vector<Picture> pictures;
    for (const auto& v : Sheet(sheet)[QStringLiteral("pictures")].toArray()) {
        const QJsonObject p = v.toObject();
        pictures.push_back({p[QStringLiteral("col")].toInt(), p[QStringLiteral("row")].toInt(),
                            qint64(p[QStringLiteral("colOff")].toDouble()), qint64(p[QStringLiteral("rowOff")].toDouble()),
                            qint64(p[QStringLiteral("cx")].toDouble()), qint64(p[QStringLiteral("cy")].toDouble()),
                            QByteArray::fromBase64(p[QStringLiteral("data")].toString().toLatin1())});
    }
    return pictures;
}

// Runs the checker with "dump" and the file. Output that is not a JSON object leaves root empty,
// so Names and Pictures come back empty.
Workbook ReadBack(const fs::path& file) {
    const QStringList args{QStringLiteral("dump"), Q(file)};
    return {QJsonDocument::fromJson(testsupport::runChecker(QStringLiteral(IMAGERUN_CHECKER), args)).object()};
}

// A negative x skips the dot. Parent folders are made first, so nested paths such as sub/c.png can
// be written.
void WriteImage(const fs::path& path, int width, int height, QColor fill, int x, int y, QColor dot) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    if (x >= 0) image.setPixelColor(x, y, dot);
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(image.save(Q(path)));
}

void ImageRunFixture::SetUp() {
    // Trace lines are written at log level FLOW; the library reads it when loaded.
    testsupport::enableTracing();
    // Every test starts from an empty log, and dir is fresh, with its src and com folders made
    // here.
    testsupport::clearLog();
    ASSERT_EQ(S_OK, testsupport::registerServer("libVelmora.so"));
    ASSERT_EQ(S_OK, testsupport::registerServer("libExcelServer.so"));
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    dir = testsupport::freshDir("run");
    src = dir / "src";
    com = dir / "com";
    fs::create_directories(src);
    fs::create_directories(com);
}

// Balances the CoInitialize in SetUp.
void ImageRunFixture::TearDown() { CoUninitialize(); }

_com_ptr_t<IMBXProject> ImageRunFixture::Project() {
    _com_ptr_t<IMBXProject> project = Create<IMBXProject>(CLSID_MBXProject);
    project->put_ProjectDirectory(B(dir));
    project->put_ProjectName(B(QStringLiteral("sample")));
    project->put_ExtensionsTxt(B(QStringLiteral("txt")));
    // Extensions are separated by colons. Files of other extensions, such as notes.txt, are left
    // out of image runs.
    project->put_ExtensionsImg(B(QStringLiteral("bmp:png")));
    return project;
}

// Adds a per-file setting to the project's collection. The caller saves the project afterwards, as
// every test here does.
void ImageRunFixture::AssignFileSetting(IMBXProject* project, const QString& fileName, const QString& code,
                                        const QString& text1, const QString& text2, const QString& imgComSetFlag) {
    _com_ptr_t<IFileIndividualSet> file = Create<IFileIndividualSet>(CLSID_FileIndividualSet);
    file->put_FileName(B(fileName));
    file->put_IndividualSetCD(B(code));
    file->put_EvidenceString1(B(text1));
    file->put_EvidenceString2(B(text2));
    file->put_ImgComSetFlag(B(imgComSetFlag));
    _com_ptr_t<IFileIndividualSets> files;
    project->get_FileIndividualSets(&files);
    files->Add(file);
}

// Builds the result dialog's three lines for a failed run; the last line is empty.
QStringList Abnormal(const QString& message) { return {QStringLiteral("Abnormally Terminated"), message, QString()}; }

}  // namespace imagerun
