// The trace lines of the project object and its project file, and how the
// reader treats a setting class that is not registered.
#include <QList>
#include <filesystem>
#include <stdexcept>

#include "ProjectTest.h"
#include "com/com.h"
#include "model/project/IMBXProjectFile.h"
#include "win/modal.h"

namespace projecttest {
namespace {

using testsupport::logMessages;

class ProjectTraceTest : public ProjectTest {
protected:
    void SetUp() override {
        // The library reads the log level when it is loaded.
        testsupport::enableTracing();
        // Each test reads the lines of its own calls only.
        std::filesystem::remove_all(testsupport::dataFolder() / "Log");
        ProjectTest::SetUp();
    }

    // The lines of the log from the first one equal to `from` up to and
    // including the first one equal to `to` after it.
    static QStringList Between(const QString& from, const QString& to) {
        const QStringList all = logMessages(QString());
        const qsizetype start = all.indexOf(from);
        const qsizetype end = start < 0 ? -1 : all.indexOf(to, start + 1);
        if (end < 0) {
            ADD_FAILURE() << "no lines from " << from.toStdString() << " to " << to.toStdString();
            return {};
        }
        return all.mid(start, end - start + 1);
    }

    // The lines that start with one of the prefixes, in order.
    static QStringList Only(const QStringList& lines, const QStringList& prefixes) {
        QStringList kept;
        for (const QString& line : lines)
            for (const QString& prefix : prefixes)
                if (line.startsWith(prefix)) {
                    kept << line;
                    break;
                }
        return kept;
    }
};

TEST_F(ProjectTraceTest, SaveAndOpenWriteTheirLinesBeforeTheFileAndEachPartInOrder) {
    ProjectPtr p = NewProject();
    Fill(p);
    ASSERT_EQ(S_OK, p->Save());
    ASSERT_EQ(S_OK, p->Open());
    const QStringList prefixes{u"F CMBXProject::Save"_qs, u"F CMBXProject::Open"_qs, u"F CMBXProject::WriteXML"_qs,
                               u"F CMBXProject::ReadXML"_qs, u"F CMBXProject::CreatProjectFileName"_qs};
    EXPECT_EQ((QStringList{u"F CMBXProject::Save"_qs, u"F CMBXProject::WriteXML_ProjectSet"_qs,
                           u"F CMBXProject::WriteXML_TextSets"_qs, u"F CMBXProject::WriteXML_ImageCommonSet"_qs,
                           u"F CMBXProject::WriteXML_ImageIndividualSets"_qs,
                           u"F CMBXProject::WriteXML_FileIndividualSets"_qs, u"F CMBXProject::WriteXML_Save"_qs,
                           u"F CMBXProject::CreatProjectFileName"_qs, u"F CMBXProject::WriteXML"_qs,
                           u"F CMBXProject::Open"_qs, u"F CMBXProject::CreatProjectFileName"_qs,
                           u"F CMBXProject::ReadXML_ProjectSetData_Start"_qs, u"F CMBXProject::ReadXML_TextSets_Start"_qs,
                           u"F CMBXProject::ReadXML_ImageCommonSet_Start"_qs,
                           u"F CMBXProject::ReadXML_IndividualSets_Start"_qs, u"F CMBXProject::ReadXML_Setdata_Start"_qs,
                           u"F CMBXProject::ReadXML"_qs}),
              Only(logMessages(u"CMBXProject::"_qs), prefixes));
}

// Each item's element is created before the item is fetched from its collection.
TEST_F(ProjectTraceTest, WriterCreatesEachItemElementBeforeFetchingTheItem) {
    ProjectPtr p = NewProject();
    Fill(p);  // two text settings, two image settings, one per-file setting
    ASSERT_EQ(S_OK, p->Save());
    const QStringList lines = Between(u"F CMBXProject::WriteXML_TextSets"_qs, u"F CMBXProject::WriteXML"_qs);
    const QStringList fetches{u"F CTextSets::get_TextSet"_qs, u"F CImageIndividualSets::get_ImageIndividualSet"_qs,
                              u"F CFileIndividualSets::get_FileIndividualSet"_qs};
    QStringList seen;
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (fetches.contains(lines[i])) seen << lines[i - 1] + u" > "_qs + lines[i];
    const QString create = u"F VelmoraCOMMON::CreateNode > "_qs;
    EXPECT_EQ((QStringList{create + fetches[0], create + fetches[0], create + fetches[1], create + fetches[1],
                           create + fetches[2]}),
              seen);
}

// The widths are read as the elements' own text: no helper lines for them.
TEST_F(ProjectTraceTest, ReaderTakesEachWidthFromItsElementsText) {
    testsupport::writeFile(FileOf(),
                           "<?xml version=\"1.0\"?><MBXPROJECTS><TextSets><TextSet><CD>TXT00001</CD>"
                           "<Fixedlengthinfo><Longs>3</Longs><Longs> -10x</Longs></Fixedlengthinfo></TextSet></TextSets>"
                           "</MBXPROJECTS>");
    ProjectPtr p = NewProject();
    ASSERT_EQ(S_OK, p->Open());
    EXPECT_TRUE(Describe(p).join(u'\n').contains(u"  width 3\n  width -10\n"_qs));
    const QStringList lines = Between(u"F CMBXProject::ReadXML_TextSets_Start"_qs,
                                      u"F CMBXProject::ReadXML_ImageCommonSet_Start"_qs);
    const QStringList afterTexts = lines.mid(lines.lastIndexOf(u"F CTextSet::put_Delimiter"_qs) + 1);
    EXPECT_EQ((QStringList{u"F CTextSet::AddFix"_qs, u"F CTextSet::AddFix"_qs}),
              Only(afterTexts, {u"F VelmoraCOMMON::"_qs, u"F CTextSet::AddFix"_qs}));
}

// A child property writes its line before it calls the child; the children
// go before the project's own FinalRelease line.
TEST_F(ProjectTraceTest, ChildPropertiesTraceBeforeTheChildAndReleaseTracesLast) {
    {
        ProjectPtr p = NewProject();
        ProjectPtr other = NewProject(u"other"_qs);
        _com_ptr_t<IImageCommonSet> common;
        _com_ptr_t<IImageIndividualSets> images;
        _com_ptr_t<IFileIndividualSets> files;
        _com_ptr_t<ITextSets> texts;
        other->get_ImageCommonSet(&common);
        other->get_ImageIndividualSets(&images);
        other->get_FileIndividualSets(&files);
        other->get_TextSets(&texts);
        p->put_ImageCommonSet(common);
        p->put_ImageIndividualSets(images);
        p->put_FileIndividualSets(files);
        p->put_TextSets(texts);
    }
    const QStringList lines = logMessages(QString());
    // The child's own lines (its CopyData) follow the property's line.
    for (const auto& [put, child] : {std::pair{u"put_ImageCommonSet"_qs, u"F CImageCommonSet::"_qs},
                                     std::pair{u"put_ImageIndividualSets"_qs, u"F CImageIndividualSets::"_qs},
                                     std::pair{u"put_FileIndividualSets"_qs, u"F CFileIndividualSets::"_qs},
                                     std::pair{u"put_TextSets"_qs, u"F CTextSets::"_qs}}) {
        const qsizetype at = lines.indexOf(u"F CMBXProject::"_qs + put);
        ASSERT_GE(at, 0) << put.toStdString();
        EXPECT_TRUE(lines.value(at + 1).startsWith(child)) << put.toStdString() << ": " << lines.value(at + 1).toStdString();
        EXPECT_EQ(child + u"CopyData"_qs, lines.mid(at + 1).filter(u"::CopyData"_qs).value(0)) << put.toStdString();
    }
    const QStringList released = Only(lines, {u"F CImageCommonSet::FinalRelease"_qs,
                                              u"F CImageIndividualSets::FinalRelease"_qs,
                                              u"F CFileIndividualSets::FinalRelease"_qs,
                                              u"F CTextSets::FinalRelease"_qs, u"F CMBXProject::FinalRelease"_qs});
    const QStringList one{u"F CImageCommonSet::FinalRelease"_qs, u"F CImageIndividualSets::FinalRelease"_qs,
                          u"F CFileIndividualSets::FinalRelease"_qs, u"F CTextSets::FinalRelease"_qs,
                          u"F CMBXProject::FinalRelease"_qs};
    EXPECT_EQ(one + one, released);
}

// The project's text setting at a position (no reference kept).
ITextSet* TextSetAt(IMBXProject* p, LONG index) {
    _com_ptr_t<ITextSets> texts;
    p->get_TextSets(&texts);
    _com_ptr_t<ITextSet> set;
    texts->get_TextSet(index, &set);
    return set.GetInterfacePtr();
}

// Every extension check writes the lines of a reload of the project file,
// also when the file and the object are unchanged and the reading itself is
// left out: the same lines as the real reload of the first check.
TEST_F(ProjectTraceTest, EveryCheckWritesTheLinesOfItsReload) {
    ProjectPtr p = NewProject();
    Fill(p);
    ASSERT_EQ(S_OK, p->Save());
    ASSERT_EQ(S_OK, p->Open());
    std::filesystem::remove_all(testsupport::dataFolder() / "Log");
    VARIANT_BOOL answer = 5;
    ITextSet* afterFirst = nullptr;
    for (int check = 0; check < 3; ++check) {
        EXPECT_EQ(S_OK, p->CheckFileExtensionTxt(B(u"a.csv"_qs), &answer));
        if (check == 0) afterFirst = TextSetAt(p, 0);
        EXPECT_EQ(S_OK, p->CheckFileExtensionImg(B(u"a.csv"_qs), &answer));
    }
    EXPECT_EQ(afterFirst, TextSetAt(p, 0)) << "the later checks read nothing: the elements stay";
    QList<QStringList> checks{{}};
    const QStringList ofTextSetAt{u"F CMBXProject::get_TextSets"_qs, u"F CTextSets::get_TextSet"_qs};
    for (const QString& line : logMessages(QString())) {
        if (ofTextSetAt.contains(line)) continue;
        checks.back() << line;
        if (line.startsWith(u"F CMBXProject::CheckFileExtension"_qs)) checks << QStringList();
    }
    ASSERT_EQ(7, checks.size());
    const QStringList& first = checks[0];
    EXPECT_TRUE(first.contains(u"F CMBXProject::ReadXML_Setdata_Start"_qs));
    EXPECT_TRUE(first.contains(u"F CFileIndividualSet::FinalRelease"_qs));
    EXPECT_EQ(u"F CMBXProject::CheckFileExtensionTxt"_qs, first.back());
    for (int check = 1; check < 6; ++check) {
        QStringList expected = first;
        expected.back() = check % 2 ? u"F CMBXProject::CheckFileExtensionImg"_qs : u"F CMBXProject::CheckFileExtensionTxt"_qs;
        EXPECT_EQ(expected, checks[check]) << "check " << check;
    }
}

// A lookup by file name writes the getter line of every record a reading
// lookup visits: those up to the one found, or all.
TEST_F(ProjectTraceTest, LookupByNameWritesTheLinesOfTheRecordsItPasses) {
    ProjectPtr p = NewProject();
    _com_ptr_t<IFileIndividualSets> files;
    p->get_FileIndividualSets(&files);
    for (const QString& name : {u"a.txt"_qs, u"b.txt"_qs, u"c.txt"_qs}) {
        _com_ptr_t<IFileIndividualSet> file(CLSID_FileIndividualSet);
        files->Add(file);
        file->put_FileName(B(name));
    }
    for (const auto& [name, passed] : {std::pair{u"b.txt"_qs, 2}, std::pair{u"x.txt"_qs, 3}, std::pair{u"a.txt"_qs, 1}}) {
        std::filesystem::remove_all(testsupport::dataFolder() / "Log");
        _com_ptr_t<IFileIndividualSet> found;
        files->get_FileIndividualSetByFileName(B(name), &found);
        QStringList expected{u"F CFileIndividualSets::FindDataByFileName"_qs};
        for (int i = 0; i < passed; ++i) expected << u"F CFileIndividualSet::get_FileName"_qs;
        expected << u"F CFileIndividualSets::FindData"_qs;
        expected << (found ? u"F CFileIndividualSets::get_FileIndividualSetByFileName"_qs
                           : u"F CFileIndividualSets::get_FileIndividualSetByFileName_Indexerr"_qs);
        EXPECT_EQ(expected, logMessages(QString())) << name.toStdString();
    }
}

// A project whose getters raise the class library's exception.
class ThrowingProject final : public IMBXProject {
public:
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override { *ppv = nullptr; return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP get_ProjectDirectory(BSTR*) override { throw std::runtime_error("no memory for the folder"); }
    STDMETHODIMP put_ProjectDirectory(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_ProjectName(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_ProjectName(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_ImageCommonSet(IImageCommonSet**) override { return E_NOTIMPL; }
    STDMETHODIMP put_ImageCommonSet(IImageCommonSet*) override { return E_NOTIMPL; }
    STDMETHODIMP get_ImageIndividualSets(IImageIndividualSets**) override { return E_NOTIMPL; }
    STDMETHODIMP put_ImageIndividualSets(IImageIndividualSets*) override { return E_NOTIMPL; }
    STDMETHODIMP get_FileIndividualSets(IFileIndividualSets**) override { return E_NOTIMPL; }
    STDMETHODIMP put_FileIndividualSets(IFileIndividualSets*) override { return E_NOTIMPL; }
    STDMETHODIMP get_ExtensionFlag(BYTE, VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_ExtensionFlag(BYTE, VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_TextSets(ITextSets**) override { return E_NOTIMPL; }
    STDMETHODIMP put_TextSets(ITextSets*) override { return E_NOTIMPL; }
    STDMETHODIMP get_ExtensionsTxt(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_ExtensionsTxt(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_ExtensionsImg(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_ExtensionsImg(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_ExtensionsTxtNone(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_ExtensionsTxtNone(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP ClearData() override { return E_NOTIMPL; }
    STDMETHODIMP CopyData(IMBXProject*) override { return E_NOTIMPL; }
    STDMETHODIMP Open() override { return E_NOTIMPL; }
    STDMETHODIMP Save() override { return E_NOTIMPL; }
    STDMETHODIMP CheckFileExtensionTxt(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP CheckFileExtensionImg(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
};

// A caught exception: the member's "E" line with the message, no trace line, S_OK.
TEST_F(ProjectTraceTest, CaughtExceptionWritesTheErrorLineAndAnswersOk) {
    ProjectPtr p = NewProject();
    ThrowingProject source;
    EXPECT_EQ(S_OK, p->CopyData(&source));
    EXPECT_EQ(QStringList{u"E CMBXProject::CopyData"_qs}, logMessages(u"CMBXProject::CopyData"_qs));
    EXPECT_TRUE(LogText().contains(u"CMBXProject::CopyData\tno memory for the folder"_qs));
}

// A setting whose class cannot be created is left out without a message;
// the rest of the file is read.
TEST_F(ProjectTraceTest, SettingOfAnUnregisteredClassIsSkippedSilently) {
    OLECHAR clsid[40];
    ASSERT_GT(StringFromGUID2(CLSID_TextSet, clsid, 40), 0);
    ASSERT_EQ(0, RegDeleteTreeW(HKEY_CLASSES_ROOT, (u"CLSID\\" + std::u16string(clsid)).c_str()));
    testsupport::writeFile(FileOf(),
                           "<?xml version=\"1.0\"?><MBXPROJECTS><ProjectSet><ProjectName>sample</ProjectName>"
                           "</ProjectSet><TextSets><TextSet><CD>TXT00001</CD></TextSet></TextSets>"
                           "<FileIndividualSets><FileIndividualSet><FileName>a.txt</FileName></FileIndividualSet>"
                           "</FileIndividualSets></MBXPROJECTS>");
    testsupport::ModalRecorder boxes;
    ProjectPtr p = NewProject();
    EXPECT_EQ(S_OK, p->Open());
    EXPECT_EQ((QStringList{u"dir "_qs + QString::fromStdString(dir_.string()), u"name sample"_qs, u"txt "_qs,
                           u"img "_qs, u"none -1"_qs, u"common"_qs, u"file|a.txt||||"_qs}),
              Describe(p));
    EXPECT_TRUE(boxes.seen.empty());
    for (const QString& line : logMessages(QString())) EXPECT_FALSE(line.startsWith(u"E "_qs)) << line.toStdString();
}

// Going back to the project as last read or saved writes no line: it is no
// reading of the file, and the settings it makes anew do not trace either.
TEST_F(ProjectTraceTest, RevertWritesNoLines) {
    ProjectPtr p = NewProject();
    Fill(p);
    ASSERT_EQ(S_OK, p->Save());
    p->put_ExtensionsTxt(B(u"edited"));
    const _com_ptr_t<IMBXProjectFile> file(p.GetInterfacePtr());
    testsupport::clearLog();
    ASSERT_EQ(S_OK, file->RevertToSaved());
    EXPECT_EQ(QStringList{}, logMessages(QString()));
    ProjectPtr read = NewProject();
    ASSERT_EQ(S_OK, read->Open());
    EXPECT_EQ(Describe(read), Describe(p));
}

}  // namespace
}  // namespace projecttest
