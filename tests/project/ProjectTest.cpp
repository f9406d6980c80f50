/*
 * Shared helpers for the project tests: Describe flattens a project and every child into text
 * lines so that two projects compare with one equality, and Fill loads a fixed set of values of
 * every kind. ToCp932 and RewriteKeepingItsTime prepare file contents the way an outside program
 * would leave them. LogText reads the library's log file. The fixture starts COM, registers the
 * library and gives each test a fresh folder; NewProject and FileOf use that folder, so they are
 * only valid after SetUp.
 */
#include "ProjectTest.h"

#include <QFile>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace projecttest {

namespace {

// Calls any BSTR getter through a member pointer, records a failure unless it returns S_OK, and
// turns the string into a QString with Take.
template <class I>
QString Text(I* object, HRESULT (STDMETHODCALLTYPE I::*getter)(BSTR*)) {
    BSTR text = nullptr;
    EXPECT_EQ(S_OK, (object->*getter)(&text));
    return Take(text);
}

// Serves both the common set and each image setting, since both expose get_CountSetHani and
// GetSetHani; count starts at -1 so a failing count getter yields no lines, and AddSetHani(1, 2,
// 3, 4, VARIANT_TRUE) prints "  rect 1,2,3,4 flag -1".
template <class I>
void DescribeRects(QStringList& lines, I* rects) {
    LONG count = -1;
    rects->get_CountSetHani(&count);
    for (LONG i = 0; i < count; ++i) {
        LONG l = 0, t = 0, r = 0, b = 0;
        VARIANT_BOOL flag = 0;
        rects->GetSetHani(i, &l, &t, &r, &b, &flag);
        lines << QStringLiteral("  rect %1,%2,%3,%4 flag %5").arg(l).arg(t).arg(r).arg(b).arg(flag);
    }
}

}  // namespace

// Line order is five header lines, then each text setting with its indented widths and rules, then
// "common" with its ranges, then each image setting with its ranges, then each per-file setting;
// an empty project therefore gives exactly six lines.
QStringList Describe(IMBXProject* p) {
    QStringList lines;
    // Printed as a number, so VARIANT_TRUE shows as -1 and VARIANT_FALSE as 0.
    VARIANT_BOOL none = 0;
    p->get_ExtensionsTxtNone(&none);
    lines << u"dir "_qs + Text(p, &IMBXProject::get_ProjectDirectory) << u"name "_qs + Text(p, &IMBXProject::get_ProjectName)
          << u"txt "_qs + Text(p, &IMBXProject::get_ExtensionsTxt) << u"img "_qs + Text(p, &IMBXProject::get_ExtensionsImg)
          << QStringLiteral("none %1").arg(none);

    _com_ptr_t<ITextSets> textSets;
    p->get_TextSets(&textSets);
    LONG count = 0;
    textSets->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        _com_ptr_t<ITextSet> s;
        textSets->get_TextSet(i, &s);
        // Fields are joined with '|' so empty values stay visible as adjacent bars, as in
        // "file|a.txt||||" for a record with only a file name.
        lines << QStringList{u"text"_qs, Text(s.GetInterfacePtr(), &ITextSet::get_CD), Text(s.GetInterfacePtr(), &ITextSet::get_Name),
                             Text(s.GetInterfacePtr(), &ITextSet::get_FileType), Text(s.GetInterfacePtr(), &ITextSet::get_SampleRow),
                             Text(s.GetInterfacePtr(), &ITextSet::get_TitleRow), Text(s.GetInterfacePtr(), &ITextSet::get_QuotationMK),
                             Text(s.GetInterfacePtr(), &ITextSet::get_DelimiterID), Text(s.GetInterfacePtr(), &ITextSet::get_Delimiter)}
                     .join(u'|');
        LONG n = 0;
        s->get_CountFix(&n);
        for (LONG j = 0; j < n; ++j) {
            LONG width = 0;
            s->GetFix(j, &width);
            lines << QStringLiteral("  width %1").arg(width);
        }
        // Reset so that a failing get_CountExc does not reuse the width count.
        n = 0;
        s->get_CountExc(&n);
        for (LONG j = 0; j < n; ++j) {
            BSTR reg = nullptr, memo = nullptr;
            LONG type = 0, start = 0, len = 0, col = 0;
            s->GetExc(j, &reg, &type, &start, &len, &col, &memo);
            lines << QStringLiteral("  rule %1|%2|%3|%4|%5|%6").arg(Take(reg)).arg(type).arg(start).arg(len).arg(col).arg(Take(memo));
        }
    }

    _com_ptr_t<IImageCommonSet> common;
    p->get_ImageCommonSet(&common);
    lines << u"common"_qs;
    DescribeRects(lines, common.GetInterfacePtr());

    _com_ptr_t<IImageIndividualSets> images;
    p->get_ImageIndividualSets(&images);
    count = 0;
    images->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        _com_ptr_t<IImageIndividualSet> s;
        images->get_ImageIndividualSet(i, &s);
        lines << u"image "_qs + Text(s.GetInterfacePtr(), &IImageIndividualSet::get_CD) + u'|' +
                     Text(s.GetInterfacePtr(), &IImageIndividualSet::get_Name);
        DescribeRects(lines, s.GetInterfacePtr());
    }

    _com_ptr_t<IFileIndividualSets> files;
    p->get_FileIndividualSets(&files);
    count = 0;
    files->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        _com_ptr_t<IFileIndividualSet> s;
        files->get_FileIndividualSet(i, &s);
        IFileIndividualSet* f = s.GetInterfacePtr();
        lines << QStringList{u"file"_qs, Text(f, &IFileIndividualSet::get_FileName), Text(f, &IFileIndividualSet::get_IndividualSetCD),
                             Text(f, &IFileIndividualSet::get_EvidenceString1), Text(f, &IFileIndividualSet::get_EvidenceString2),
                             Text(f, &IFileIndividualSet::get_ImgComSetFlag)}
                     .join(u'|');
    }
    return lines;
}

// Gives two text settings (one full, one with only a code), three common ranges, two image
// settings (the second empty) and one per-file setting; each child is added first and then filled
// through the same pointer.
void Fill(IMBXProject* p) {
    p->put_ExtensionsTxt(B(u"txt:csv"_qs));
    p->put_ExtensionsImg(B(u"bmp:png"_qs));
    p->put_ExtensionsTxtNone(VARIANT_FALSE);

    _com_ptr_t<ITextSets> textSets;
    p->get_TextSets(&textSets);
    _com_ptr_t<ITextSet> text(CLSID_TextSet);
    textSets->Add(text);
    text->put_CD(B(u"TXT00001"_qs));
    // Leading and trailing spaces check that the text is kept untrimmed.
    text->put_Name(B(u"  日本語の設定～①≒ ¥ 😀  "_qs));
    text->put_FileType(B(u"1"_qs));
    text->put_SampleRow(B(u"3"_qs));
    text->put_TitleRow(B(u"2"_qs));
    text->put_QuotationMK(B(u"0"_qs));
    text->put_DelimiterID(B(u"4"_qs));
    text->put_Delimiter(B(u"\t"_qs));
    text->AddFix(3);
    // A negative width and the negative start of the next rule check that signed values survive.
    text->AddFix(-10);
    text->AddExc(B(u"^<a href=\"x\">&amp;</a>$"_qs), 1, -2, 3, 4, B(u"メモ\n二行目\r\n三行目"_qs));
    // A rule made only of empty strings and zeros.
    text->AddExc(B(QString()), 0, 0, 0, 0, B(QString()));
    _com_ptr_t<ITextSet> plain(CLSID_TextSet);
    textSets->Add(plain);
    plain->put_CD(B(u"TXT00002"_qs));

    _com_ptr_t<IImageCommonSet> common;
    p->get_ImageCommonSet(&common);
    common->AddSetHani(1, 2, 3, 4, VARIANT_TRUE);
    common->AddSetHani(-5, 0, 100, 200, VARIANT_FALSE);
    // Flag 1 is a true value that is not VARIANT_TRUE.
    common->AddSetHani(7, 8, 9, 10, 1);

    _com_ptr_t<IImageIndividualSets> images;
    p->get_ImageIndividualSets(&images);
    _com_ptr_t<IImageIndividualSet> image(CLSID_ImageIndividualSet);
    images->Add(image);
    image->put_CD(B(u"IMG00001"_qs));
    image->put_Name(B(u"画像①"_qs));
    image->AddSetHani(0, 0, 640, 480, VARIANT_TRUE);
    _com_ptr_t<IImageIndividualSet> empty(CLSID_ImageIndividualSet);
    images->Add(empty);

    _com_ptr_t<IFileIndividualSets> files;
    p->get_FileIndividualSets(&files);
    _com_ptr_t<IFileIndividualSet> file(CLSID_FileIndividualSet);
    files->Add(file);
    file->put_FileName(B(u"sub/ファイル～.txt"_qs));
    file->put_IndividualSetCD(B(u"TXT00001"_qs));
    file->put_EvidenceString1(B(u"証拠①"_qs));
    file->put_EvidenceString2(B(u"<>&\"'"_qs));
    file->put_ImgComSetFlag(B(u"1"_qs));
}

std::string ToCp932(const QString& text) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    QByteArray in = text.toUtf8();
    // CP932 needs at most two bytes per character and UTF-8 at least one per character, so twice
    // the input plus slack is always enough room.
    std::string out(size_t(in.size()) * 2 + 16, '\0');
    char* inp = in.data();
    size_t inLeft = size_t(in.size());
    char* outp = out.data();
    size_t outLeft = out.size();
    const size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // iconv returns (size_t)-1 when a character has no CP932 form; the partial output is still
    // returned.
    EXPECT_NE(size_t(-1), done) << "not in code page 932";
    // Keeps only the bytes written: "日本" is 6 UTF-8 bytes, the buffer is 28, and the 4 output
    // bytes remain.
    out.resize(out.size() - outLeft);
    return out;
}

void RewriteKeepingItsTime(const std::filesystem::path& file, const std::string& bytes) {
    struct stat before {};
    ASSERT_EQ(0, ::stat(file.c_str(), &before));
    // No O_TRUNC and a write at offset 0, so the file keeps its inode and any old bytes past the
    // new ones stay in place.
    const int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_EQ(ssize_t(bytes.size()), ::pwrite(fd, bytes.data(), bytes.size(), 0));
    ::close(fd);
    // Times are restored after the write and close, so the write's own update of the modification
    // time is undone.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

QString LogText() {
    QFile file(testsupport::dataFolder() / "Log" / "KORVANE MO-BRIX.txt");
    // An absent log file gives an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void ProjectTest::SetUp() {
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    ASSERT_EQ(S_OK, testsupport::registerServer("libVelmora.so"));
    // A new folder per test keeps FileOf paths from seeing files left by other tests.
    dir_ = testsupport::freshDir("project");
}

// Pairs with the CoInitialize in SetUp.
void ProjectTest::TearDown() { CoUninitialize(); }

ProjectPtr ProjectTest::NewProject(const QString& name) {
    ProjectPtr project = Create<IMBXProject>(CLSID_MBXProject);
    // A failed creation is returned as null so the caller's assertion reports it.
    if (!project) return project;
    project->put_ProjectDirectory(B(QString::fromStdString(dir_.string())));
    project->put_ProjectName(B(name));
    return project;
}

std::filesystem::path ProjectTest::FileOf(const QString& name) const {
    // For example "sample" gives dir_/sample.mbxproj.
    return dir_ / (name.toStdString() + ".mbxproj");
}

}  // namespace projecttest
