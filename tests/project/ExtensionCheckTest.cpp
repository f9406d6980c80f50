// The two extension checks: each reloads the project from its saved file,
// then compares the lower-cased extension with the saved lists.
#include <filesystem>
#include <functional>

#include "ProjectTest.h"

namespace projecttest {
namespace {

class ExtensionCheckTest : public ProjectTest {};

struct CheckCase {
    const char16_t* txts;
    const char16_t* imgs;
    VARIANT_BOOL none;
    const char16_t* file;
    VARIANT_BOOL text;
    VARIANT_BOOL image;
};

TEST_F(ExtensionCheckTest, AnswersFromTheSavedLists) {
    const VARIANT_BOOL T = VARIANT_TRUE, F = VARIANT_FALSE;
    const CheckCase cases[] = {
        {u"txt:csv", u"bmp:png", F, u"DATA.TXT", T, F},
        {u"txt:csv", u"bmp:png", F, u"data.Txt", T, F},
        {u"txt:csv", u"bmp:png", F, u"data.text", F, F},
        {u"txt:csv", u"bmp:png", F, u"/some/dir/Photo.PNG", F, T},
        {u"TXT", u"", F, u"a.txt", F, F},
        {u"txt::csv", u"", F, u"a.csv", T, F},
        {u" txt", u"", F, u"a.txt", F, F},
        {u"txt", u"txt", F, u"a.txt", T, T},
        {u"txt", u"png", F, u".txt", T, F},
        {u"txt", u"png", T, u"README", T, F},
        {u"txt", u"png", F, u"README", F, F},
        {u"txt", u"png", T, u"name.", T, F},
        {u"txt", u"png", F, u"name.", F, F},
        {u"txt", u"png", T, u"pictures.png/readme", T, F},
        {u"txt", u"png", F, u"C:\\pictures.png\\readme", F, F},
        {u"txt", u"png", T, u"archive.tar.gz", F, F},
    };
    for (const CheckCase& c : cases) {
        const QString row = QString::fromUtf16(c.txts) + u" / "_qs + QString::fromUtf16(c.imgs) + u" / "_qs +
                            QString::number(c.none) + u" / "_qs + QString::fromUtf16(c.file);
        ProjectPtr p = NewProject();
        p->put_ExtensionsTxt(B(QString::fromUtf16(c.txts)));
        p->put_ExtensionsImg(B(QString::fromUtf16(c.imgs)));
        p->put_ExtensionsTxtNone(c.none);
        ASSERT_EQ(S_OK, p->Save());
        VARIANT_BOOL text = 5, image = 5;
        EXPECT_EQ(S_OK, p->CheckFileExtensionTxt(B(QString::fromUtf16(c.file)), &text));
        EXPECT_EQ(S_OK, p->CheckFileExtensionImg(B(QString::fromUtf16(c.file)), &image));
        EXPECT_EQ(c.text, text) << row.toStdString();
        EXPECT_EQ(c.image, image) << row.toStdString();
    }
}

TEST_F(ExtensionCheckTest, ReloadReplacesUnsavedChanges) {
    ProjectPtr p = NewProject();
    Fill(p);
    ASSERT_EQ(S_OK, p->Save());
    const QStringList saved = Describe(p);
    p->put_ExtensionsImg(B(u"jpg"_qs));
    _com_ptr_t<ITextSets> texts;
    p->get_TextSets(&texts);
    texts->DeleteAll();
    VARIANT_BOOL image = 5;
    EXPECT_EQ(S_OK, p->CheckFileExtensionImg(B(u"a.jpg"_qs), &image));
    EXPECT_EQ(VARIANT_FALSE, image);
    EXPECT_EQ(saved, Describe(p));
}

TEST_F(ExtensionCheckTest, WithoutFileTheListsInMemoryAnswerAndChildrenAreEmptied) {
    ProjectPtr p = NewProject(u"unsaved"_qs);
    Fill(p);
    VARIANT_BOOL text = 5;
    EXPECT_EQ(S_OK, p->CheckFileExtensionTxt(B(u"a.csv"_qs), &text));
    EXPECT_EQ(VARIANT_TRUE, text);
    EXPECT_EQ((QStringList{u"dir "_qs + QString::fromStdString(dir_.string()), u"name unsaved"_qs, u"txt txt:csv"_qs,
                           u"img bmp:png"_qs, u"none 0"_qs, u"common"_qs}),
              Describe(p));
}

// A check answers for the file and leaves the object as a real reload of
// the file would, whatever changed since the object read it: nothing, the
// object in memory (its own lists, an element through a kept pointer), or
// the file (saved by another project object, or rewritten in place keeping
// its size and time).
TEST_F(ExtensionCheckTest, EveryCheckLeavesWhatAReloadGives) {
    auto record = [](IMBXProject* p) {
        _com_ptr_t<IFileIndividualSets> files;
        p->get_FileIndividualSets(&files);
        _com_ptr_t<IFileIndividualSet> file;
        files->get_FileIndividualSet(0, &file);
        return file;
    };
    struct Case {
        const char* behaviour;
        std::function<void(IMBXProject*)> meanwhile;
    };
    const Case cases[] = {
        {"nothing", [](IMBXProject*) {}},
        {"a list in memory", [](IMBXProject* p) { p->put_ExtensionsImg(B(u"jpg"_qs)); }},
        {"an element through a kept pointer", [&](IMBXProject* p) { record(p)->put_EvidenceString1(B(u"x"_qs)); }},
        {"another project saved the file", [&](IMBXProject*) {
             ProjectPtr other = NewProject();
             other->Open();
             other->put_ExtensionsImg(B(u"gif"_qs));
             record(other)->put_EvidenceString2(B(u"other"_qs));
             other->Save();
         }},
        {"rewritten in place, size and time kept", [&](IMBXProject*) {
             std::string bytes = testsupport::readFile(FileOf());
             bytes.replace(bytes.find("<Imgs>bmp:png"), 13, "<Imgs>bmp:jpg");
             RewriteKeepingItsTime(FileOf(), bytes);
         }},
    };
    for (const Case& c : cases) {
        ProjectPtr p = NewProject();
        Fill(p);
        ASSERT_EQ(S_OK, p->Save());
        ASSERT_EQ(S_OK, p->Open());
        VARIANT_BOOL image = 5;
        for (int check = 0; check < 3; ++check) {
            if (check == 1) c.meanwhile(p);
            EXPECT_EQ(S_OK, p->CheckFileExtensionImg(B(u"a.gif"_qs), &image));
            ProjectPtr reread = NewProject();
            ASSERT_EQ(S_OK, reread->Open());
            EXPECT_EQ(Describe(reread), Describe(p)) << c.behaviour << ", check " << check;
        }
    }
}

// At log level ERROR a check on an unchanged file reads nothing: the elements
// stay the objects they were; one on a removed file empties the children as a
// reload of a missing file does. A library keeps the level it was first loaded
// with, so this runs in a process of its own that loads it at ERROR.
class ExtensionCheckAtErrorLevel : public ExtensionCheckTest {
protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, CoInitialize(nullptr));
        dir_ = testsupport::freshDir("project");
    }
};

TEST_F(ExtensionCheckAtErrorLevel, UnchangedFileKeepsTheElementsRemovedFileEmptiesThem) {
    testsupport::expectInFreshProcess([&] {
        testsupport::writeFile(testsupport::dataFolder() / "MOBRIX.INI", "[SetMOBRIX]\nLogLevel=ERROR\n");
        ASSERT_EQ(S_OK, ComRegisterServer(testsupport::Q(testsupport::binDir() / "libVelmora.so"), false));
        ProjectPtr p = NewProject();
        Fill(p);
        ASSERT_EQ(S_OK, p->Save());
        ASSERT_EQ(S_OK, p->Open());
        _com_ptr_t<ITextSets> texts;
        p->get_TextSets(&texts);
        _com_ptr_t<ITextSet> first;
        texts->get_TextSet(0, &first);
        VARIANT_BOOL text = 5;
        EXPECT_EQ(S_OK, p->CheckFileExtensionTxt(B(u"a.csv"_qs), &text));
        _com_ptr_t<ITextSet> again;
        texts->get_TextSet(0, &again);
        EXPECT_EQ(first.GetInterfacePtr(), again.GetInterfacePtr());

        std::filesystem::remove(FileOf());
        EXPECT_EQ(S_OK, p->CheckFileExtensionTxt(B(u"a.csv"_qs), &text));
        EXPECT_EQ(VARIANT_TRUE, text);
        EXPECT_EQ((QStringList{u"dir "_qs + QString::fromStdString(dir_.string()), u"name sample"_qs, u"txt txt:csv"_qs,
                               u"img bmp:png"_qs, u"none 0"_qs, u"common"_qs}),
                  Describe(p));
    });
}

}  // namespace
}  // namespace projecttest
