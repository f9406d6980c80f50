// The project file: what Save writes, what Open reads, and what a failed
// save leaves behind.
#include <QDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <QRandomGenerator>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <pwd.h>
#include <thread>
#include <unistd.h>

#include "NoRecordLocks.h"
#include "ProjectTest.h"
#include "model/project/IMBXProjectFile.h"

namespace projecttest {
namespace {

namespace fs = std::filesystem;

class ProjectFileTest : public ProjectTest {
protected:
    // Writes the file of project `name` as UTF-8 text.
    void WriteProjectFile(const QString& xml, const QString& name = u"sample"_qs) {
        testsupport::writeFile(FileOf(name), xml.toStdString());
    }
    // The entries of the test's folder.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

const QString kDeclaration = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"_qs;

TEST_F(ProjectFileTest, EmptyProjectWritesEveryContainer) {
    ProjectPtr p = NewProject(u"empty"_qs);
    ASSERT_EQ(S_OK, p->Save());
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"yes\"?>\r\n"
        "<MBXPROJECTS>\r\n"
        "  <ProjectSet>\r\n"
        "    <ProjectDirectory>" + dir_.string() + "</ProjectDirectory>\r\n"
        "    <ProjectName>empty</ProjectName>\r\n"
        "    <ExtensionSet>\r\n"
        "      <Txts/>\r\n"
        "      <Imgs/>\r\n"
        "      <TxtNone>1</TxtNone>\r\n"
        "    </ExtensionSet>\r\n"
        "  </ProjectSet>\r\n"
        "  <TextSets/>\r\n"
        "  <ImageSet>\r\n"
        "    <ImageCommonSet/>\r\n"
        "    <ImageIndividualSets/>\r\n"
        "  </ImageSet>\r\n"
        "  <FileIndividualSets/>\r\n"
        "</MBXPROJECTS>\r\n";
    EXPECT_EQ(expected, testsupport::readFile(FileOf(u"empty"_qs)));
}

TEST_F(ProjectFileTest, FullProjectComesBackEqual) {
    ProjectPtr p = NewProject();
    Fill(p);
    p->put_ExtensionsTxtNone(1);  // any non-zero value comes back as -1
    ASSERT_EQ(S_OK, p->Save());
    QStringList expected = Describe(p);
    expected.replace(expected.indexOf(u"none 1"_qs), u"none -1"_qs);

    ProjectPtr read = NewProject();
    ASSERT_EQ(S_OK, read->Open());
    EXPECT_EQ(expected, Describe(read));

    const std::string bytes = testsupport::readFile(FileOf());
    EXPECT_EQ(0u, bytes.find("<?xml version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"yes\"?>\r\n"));
    EXPECT_NE(std::string::npos, bytes.find(ToCp932(u"日本語の設定～①≒"_qs))) << "code page 932 bytes";
    EXPECT_NE(std::string::npos, bytes.find("&#128512;")) << "a character outside code page 932";
    EXPECT_NE(std::string::npos, bytes.find("&#165;")) << "the yen sign is not turned into a backslash";
    EXPECT_NE(std::string::npos, bytes.find("&lt;&gt;&amp;\"'"));
    EXPECT_NE(std::string::npos, bytes.find("<Taisyo>1</Taisyo>"));
    EXPECT_NE(std::string::npos, bytes.find("<IMGComSetFlas>1</IMGComSetFlas>"));
    EXPECT_NE(std::string::npos, bytes.find("<QuotationMarks>0</QuotationMarks>"));
}


// A file as the Windows program writes it: code page 932, CR LF, tabs.
TEST_F(ProjectFileTest, ReadsTheWindowsProgramsFile) {
    const QString xml =
        u"<?xml version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"yes\"?>\r\n"
        "<MBXPROJECTS>\r\n"
        "\t<ProjectSet>\r\n"
        "\t\t<ProjectDirectory>C:\\work</ProjectDirectory>\r\n"
        "\t\t<ProjectName>サンプル～①</ProjectName>\r\n"
        "\t\t<ExtensionSet>\r\n"
        "\t\t\t<Txts>csv:dat:htm:html:log:tab:txt:xml</Txts>\r\n"
        "\t\t\t<Imgs>bmp:png</Imgs>\r\n"
        "\t\t\t<TxtNone>0</TxtNone>\r\n"
        "\t\t</ExtensionSet>\r\n"
        "\t</ProjectSet>\r\n"
        "\t<TextSets>\r\n"
        "\t\t<TextSet>\r\n"
        "\t\t\t<CD>TXT00001</CD>\r\n"
        "\t\t\t<Name>ログⅰ＼－</Name>\r\n"
        "\t\t\t<FileType>0</FileType>\r\n"
        "\t\t\t<SampleRow>1</SampleRow>\r\n"
        "\t\t\t<TitleRow>0</TitleRow>\r\n"
        "\t\t\t<QuotationMarks>2</QuotationMarks>\r\n"
        "\t\t\t<DelimiterID>0</DelimiterID>\r\n"
        "\t\t\t<Delimiter></Delimiter>\r\n"
        "\t\t\t<Fixedlengthinfo>\r\n"
        "\t\t\t\t<Longs>5</Longs>\r\n"
        "\t\t\t\t<Longs>-7</Longs>\r\n"
        "\t\t\t</Fixedlengthinfo>\r\n"
        "\t\t\t<Exclusioninfo>\r\n"
        "\t\t\t\t<Regular>^\\d+～&lt;$</Regular>\r\n"
        "\t\t\t\t<SettingType>1</SettingType>\r\n"
        "\t\t\t\t<StartNo>2</StartNo>\r\n"
        "\t\t\t\t<Len>3</Len>\r\n"
        "\t\t\t\t<COLNO>4</COLNO>\r\n"
        "\t\t\t\t<MEMO>日付&#128512;</MEMO>\r\n"
        "\t\t\t</Exclusioninfo>\r\n"
        "\t\t</TextSet>\r\n"
        "\t</TextSets>\r\n"
        "\t<ImageSet>\r\n"
        "\t\t<ImageCommonSet>\r\n"
        "\t\t\t<SetRect>\r\n"
        "\t\t\t\t<Taisyo>-1</Taisyo>\r\n"
        "\t\t\t\t<RECT>\r\n"
        "\t\t\t\t\t<LEFT>10</LEFT>\r\n"
        "\t\t\t\t\t<TOP>20</TOP>\r\n"
        "\t\t\t\t\t<RIGHT>30</RIGHT>\r\n"
        "\t\t\t\t\t<BOTTOM>40</BOTTOM>\r\n"
        "\t\t\t\t</RECT>\r\n"
        "\t\t\t</SetRect>\r\n"
        "\t\t</ImageCommonSet>\r\n"
        "\t\t<ImageIndividualSets>\r\n"
        "\t\t\t<ImageIndividualSet>\r\n"
        "\t\t\t\t<CD>IMG00001</CD>\r\n"
        "\t\t\t\t<Name>画像</Name>\r\n"
        "\t\t\t</ImageIndividualSet>\r\n"
        "\t\t</ImageIndividualSets>\r\n"
        "\t</ImageSet>\r\n"
        "\t<FileIndividualSets>\r\n"
        "\t\t<FileIndividualSet>\r\n"
        "\t\t\t<FileName>a\\b.txt</FileName>\r\n"
        "\t\t\t<IndividualSetCD>TXT00001</IndividualSetCD>\r\n"
        "\t\t\t<EvidenceString1>一</EvidenceString1>\r\n"
        "\t\t\t<EvidenceString2></EvidenceString2>\r\n"
        "\t\t\t<IMGComSetFlas>0</IMGComSetFlas>\r\n"
        "\t\t</FileIndividualSet>\r\n"
        "\t</FileIndividualSets>\r\n"
        "</MBXPROJECTS>\r\n"_qs;
    testsupport::writeFile(FileOf(), ToCp932(xml));
    ProjectPtr p = NewProject();
    ASSERT_EQ(S_OK, p->Open());
    EXPECT_EQ((QStringList{u"dir "_qs + QString::fromStdString(dir_.string()), u"name sample"_qs,
                           u"txt csv:dat:htm:html:log:tab:txt:xml"_qs, u"img bmp:png"_qs, u"none 0"_qs,
                           u"text|TXT00001|ログⅰ＼－|0|1|0|2|0|"_qs, u"  width 5"_qs, u"  width -7"_qs,
                           u"  rule ^\\d+～<$|1|2|3|4|日付😀"_qs, u"common"_qs, u"  rect 10,20,30,40 flag -1"_qs,
                           u"image IMG00001|画像"_qs, u"file|a\\b.txt|TXT00001|一||0"_qs}),
              Describe(p));
}

struct ReadCase {
    const char* behaviour;
    QString xml;
    QStringList expected;  // "dir DIR" stands for the test's folder
};

TEST_F(ProjectFileTest, ReaderEdgeCases) {
    const ReadCase cases[] = {
        {"the second ProjectSet wins; the file's folder and name are never read",
         u"<MBXPROJECTS><ProjectSet><ProjectDirectory>/elsewhere</ProjectDirectory><ProjectName>first</ProjectName>"
         "<ExtensionSet><Txts>a</Txts><Imgs>b</Imgs><TxtNone>0</TxtNone></ExtensionSet></ProjectSet>"
         "<ProjectSet><ProjectName>second</ProjectName><ExtensionSet><Txts>c</Txts></ExtensionSet></ProjectSet>"
         "</MBXPROJECTS>"_qs,
         {u"dir DIR"_qs, u"name sample"_qs, u"txt c"_qs, u"img "_qs, u"none -1"_qs, u"common"_qs}},
        {"no ProjectSet keeps the folder and name and empties the lists",
         u"<MBXPROJECTS><Unknown>x</Unknown></MBXPROJECTS>"_qs,
         {u"dir DIR"_qs, u"name sample"_qs, u"txt "_qs, u"img "_qs, u"none -1"_qs, u"common"_qs}},
        {"two ImageCommonSet elements add up in order",
         u"<MBXPROJECTS><ImageSet><ImageCommonSet><SetRect><Taisyo>-1</Taisyo><RECT><LEFT>1</LEFT><TOP>2</TOP>"
         "<RIGHT>3</RIGHT><BOTTOM>4</BOTTOM></RECT></SetRect></ImageCommonSet><ImageCommonSet><SetRect>"
         "<Taisyo>65535</Taisyo></SetRect><SetRect><Taisyo>1</Taisyo></SetRect></ImageCommonSet></ImageSet></MBXPROJECTS>"_qs,
         {u"dir DIR"_qs, u"name sample"_qs, u"txt "_qs, u"img "_qs, u"none -1"_qs, u"common"_qs, u"  rect 1,2,3,4 flag -1"_qs,
          u"  rect 0,0,0,0 flag -1"_qs, u"  rect 0,0,0,0 flag 1"_qs}},
        {"missing elements give empty texts and zeros",
         u"<MBXPROJECTS><TextSets><TextSet><Fixedlengthinfo><Longs>abc</Longs><Longs> 12abc</Longs></Fixedlengthinfo>"
         "<Exclusioninfo/></TextSet></TextSets><ImageSet><ImageIndividualSets><ImageIndividualSet/>"
         "</ImageIndividualSets></ImageSet><FileIndividualSets><FileIndividualSet/></FileIndividualSets></MBXPROJECTS>"_qs,
         {u"dir DIR"_qs, u"name sample"_qs, u"txt "_qs, u"img "_qs, u"none -1"_qs, u"text||||||||"_qs, u"  width 0"_qs, u"  width 12"_qs,
          u"  rule |0|0|0|0|"_qs, u"common"_qs, u"image |"_qs, u"file|||||"_qs}},
        {"TxtNone 0 is false",
         u"<MBXPROJECTS><ProjectSet><ExtensionSet><TxtNone>0</TxtNone></ExtensionSet></ProjectSet></MBXPROJECTS>"_qs,
         {u"dir DIR"_qs, u"name sample"_qs, u"txt "_qs, u"img "_qs, u"none 0"_qs, u"common"_qs}},
        {"an empty TxtNone is true",
         u"<MBXPROJECTS><ProjectSet><ExtensionSet><TxtNone/></ExtensionSet></ProjectSet></MBXPROJECTS>"_qs,
         {u"dir DIR"_qs, u"name sample"_qs, u"txt "_qs, u"img "_qs, u"none -1"_qs, u"common"_qs}},
        {"TxtNone false is true",
         u"<MBXPROJECTS><ProjectSet><ExtensionSet><TxtNone>false</TxtNone></ExtensionSet></ProjectSet></MBXPROJECTS>"_qs,
         {u"dir DIR"_qs, u"name sample"_qs, u"txt "_qs, u"img "_qs, u"none -1"_qs, u"common"_qs}},
        {"a root nested deeper is found",
         u"<Outer><Other/><Wrap><MBXPROJECTS><ProjectSet><ExtensionSet><Txts>deep</Txts></ExtensionSet></ProjectSet>"
         "</MBXPROJECTS></Wrap><MBXPROJECTS><ProjectSet><ExtensionSet><Txts>later</Txts></ExtensionSet></ProjectSet>"
         "</MBXPROJECTS></Outer>"_qs,
         {u"dir DIR"_qs, u"name sample"_qs, u"txt deep"_qs, u"img "_qs, u"none -1"_qs, u"common"_qs}},
    };
    for (const ReadCase& c : cases) {
        WriteProjectFile(kDeclaration + c.xml);
        ProjectPtr p = NewProject();
        Fill(p);
        EXPECT_EQ(S_OK, p->Open()) << c.behaviour;
        QStringList expected = c.expected;
        expected.replaceInStrings(u"DIR"_qs, QString::fromStdString(dir_.string()));
        EXPECT_EQ(expected, Describe(p)) << c.behaviour;
    }
}

TEST_F(ProjectFileTest, FileWithoutRootFailsAndChangesNothing) {
    testsupport::ModalRecorder boxes;
    WriteProjectFile(kDeclaration + u"<Other><ProjectSet><ProjectName>x</ProjectName></ProjectSet></Other>"_qs);
    ProjectPtr p = NewProject();
    Fill(p);
    const QStringList before = Describe(p);
    EXPECT_EQ(E_FAIL, p->Open());
    EXPECT_EQ(before, Describe(p));
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_TRUE(LogText().contains(u"CMBXProject::ReadXM_ErrL\t形式の違うXMLファイルです"_qs));
}

TEST_F(ProjectFileTest, BrokenFileEmptiesOnlyTheChildren) {
    testsupport::ModalRecorder boxes;
    WriteProjectFile(kDeclaration + u"<MBXPROJECTS><ProjectSet>"_qs);
    ProjectPtr p = NewProject();
    Fill(p);
    EXPECT_EQ(S_FALSE, p->Open());
    EXPECT_EQ((QStringList{u"dir "_qs + QString::fromStdString(dir_.string()), u"name sample"_qs, u"txt txt:csv"_qs,
                           u"img bmp:png"_qs, u"none 0"_qs, u"common"_qs}),
              Describe(p));
    EXPECT_TRUE(boxes.seen.empty());
}

TEST_F(ProjectFileTest, EntitiesAndDtdsAreNeitherExpandedNorLoaded) {
    testsupport::writeFile(dir_ / "secret.txt", "SECRET");
    testsupport::writeFile(dir_ / "secret.dtd", "<!ENTITY secret \"SECRET\">");
    const std::string secretFile = (dir_ / "secret.txt").string();
    const QString documents[] = {
        u"<!DOCTYPE MBXPROJECTS [<!ENTITY secret SYSTEM \"file://"_qs + QString::fromStdString(secretFile) +
            u"\">]><MBXPROJECTS><ProjectSet><ExtensionSet><Txts>&secret;</Txts></ExtensionSet></ProjectSet></MBXPROJECTS>"_qs,
        u"<!DOCTYPE MBXPROJECTS [<!ENTITY a \"SECRET\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
        "<MBXPROJECTS><ProjectSet><ExtensionSet><Txts>&b;</Txts></ExtensionSet></ProjectSet></MBXPROJECTS>"_qs,
        u"<!DOCTYPE MBXPROJECTS SYSTEM \"secret.dtd\"><MBXPROJECTS><ProjectSet><ExtensionSet><Txts>&secret;</Txts>"
        "</ExtensionSet></ProjectSet></MBXPROJECTS>"_qs,
    };
    for (const QString& xml : documents) {
        WriteProjectFile(kDeclaration + xml);
        ProjectPtr p = NewProject();
        p->Open();
        EXPECT_FALSE(Describe(p).join(u'\n').contains(u"SECRET"_qs)) << xml.toStdString();
    }
}

// A save that fails leaves what was there byte for byte and no temporary
// file, and its box names the file and the reason.
TEST_F(ProjectFileTest, FailedSaveKeepsTheOldFile) {
    auto textSet = [](IMBXProject* p, LONG index) {
        _com_ptr_t<ITextSets> sets;
        p->get_TextSets(&sets);
        _com_ptr_t<ITextSet> set;
        sets->get_TextSet(index, &set);
        return set;
    };
    struct Case {
        const char* behaviour;
        std::function<void(IMBXProject*)> breakIt;
        QString reason;  // what the box says after the file's name
    };
    const Case cases[] = {
        {"the project file's name is taken by a folder",
         [&](IMBXProject*) {
             fs::remove(FileOf());
             testsupport::writeFile(FileOf() / "inside.txt", "keep");
         },
         u"プロジェクトファイルの場所にフォルダがあるため保存していません。"_qs},
        {"the folder does not exist",
         [&](IMBXProject* p) { p->put_ProjectDirectory(B(QString::fromStdString((dir_ / "missing").string()))); },
         u"ファイルまたはフォルダが見つかりません"_qs},
        {"the folder is a file",
         [&](IMBXProject* p) {
             testsupport::writeFile(dir_ / "plain", "keep");
             p->put_ProjectDirectory(B(QString::fromStdString((dir_ / "plain").string())));
         },
         u"パスの途中にフォルダでないファイルがあります"_qs},
        {"a control character in a per-file setting",
         [&](IMBXProject* p) {
             _com_ptr_t<IFileIndividualSets> files;
             p->get_FileIndividualSets(&files);
             _com_ptr_t<IFileIndividualSet> file;
             files->get_FileIndividualSet(0, &file);
             file->put_EvidenceString1(B(u"bell \u0007"_qs));
         },
         u"FileIndividualSet \"sub/ファイル～.txt\" EvidenceString1: U+0007 cannot be written in an XML file"_qs},
        {"a code that cannot be shown names the setting by its position",
         [&](IMBXProject* p) { textSet(p, 0)->put_CD(B(u"A\u0001"_qs)); },
         u"TextSet 1 CD: U+0001 cannot be written in an XML file"_qs},
        {"U+FFFE in the second of two rules",
         [&](IMBXProject* p) {
             textSet(p, 0)->DeleteExc(1);
             textSet(p, 0)->AddExc(B(u"x\uFFFE"_qs), 0, 0, 0, 0, B(QString()));
         },
         u"TextSet \"TXT00001\" Exclusioninfo[2]/Regular: U+FFFE cannot be written in an XML file"_qs},
        {"U+FFFF in an image setting's name",
         [&](IMBXProject* p) {
             _com_ptr_t<IImageIndividualSets> images;
             p->get_ImageIndividualSets(&images);
             _com_ptr_t<IImageIndividualSet> image;
             images->get_ImageIndividualSet(0, &image);
             image->put_Name(B(u"\uFFFF"_qs));
         },
         u"ImageIndividualSet \"IMG00001\" Name: U+FFFF cannot be written in an XML file"_qs},
        {"U+001F in the project's text extensions",
         [&](IMBXProject* p) { p->put_ExtensionsTxt(B(u"txt\u001F"_qs)); },
         u"ProjectSet ExtensionSet/Txts: U+001F cannot be written in an XML file"_qs},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ProjectPtr p = NewProject();
        Fill(p);
        ASSERT_EQ(S_OK, p->Save());
        c.breakIt(p);
        const std::vector<std::string> entries = Entries();
        const std::string before = fs::is_regular_file(FileOf()) ? testsupport::readFile(FileOf()) : "";

        testsupport::ModalRecorder boxes;
        EXPECT_EQ(E_FAIL, p->Save()) << c.behaviour;
        ASSERT_EQ(1u, boxes.seen.size()) << c.behaviour;
        BSTR dir = nullptr;
        p->get_ProjectDirectory(&dir);
        const QString file = Take(dir) + u"/sample.mbxproj"_qs;
        EXPECT_TRUE(boxes.seen[0].text.startsWith(u"Save Error: 8"_qs)) << c.behaviour;
        EXPECT_TRUE(boxes.seen[0].text.endsWith(u"\n"_qs + file + u": "_qs + c.reason + u"\n"_qs))
            << c.behaviour << ": " << boxes.seen[0].text.toStdString();
        EXPECT_TRUE(boxes.seen[0].flags & MB_ICONSTOP) << c.behaviour;
        EXPECT_EQ(entries, Entries()) << c.behaviour;
        if (fs::is_directory(FileOf()))
            EXPECT_EQ("keep", testsupport::readFile(FileOf() / "inside.txt")) << c.behaviour;
        else
            EXPECT_EQ(before, testsupport::readFile(FileOf())) << c.behaviour;
    }
}

// A project is the file it was opened from: whatever name or folder the
// file holds (none, "../escaped", ".", 300 bytes), the save goes back to that
// file, writes the name it was opened under, and touches nothing else.
TEST_F(ProjectFileTest, ReproducersSaveBackToTheirOwnFile) {
    for (const char* fixture : {"project-without-ProjectSet.mbxproj", "project-no-projectset-forgets-folder.mbxproj",
                                "project-name-with-dotdot.mbxproj", "project-name-dot.mbxproj",
                                "project-name-300-bytes.mbxproj"}) {
        fs::remove_all(dir_);
        const fs::path folder = dir_ / "proj";
        fs::create_directories(folder);
        fs::copy_file(fs::path(PROJECT_FIXTURES) / fixture, folder / "p.mbxproj");
        ProjectPtr p = Create<IMBXProject>(CLSID_MBXProject);
        p->put_ProjectDirectory(B(QString::fromStdString(folder.string())));
        p->put_ProjectName(B(u"p"_qs));
        ASSERT_EQ(S_OK, p->Open()) << fixture;
        const QStringList lines = Describe(p);
        EXPECT_EQ(u"dir "_qs + QString::fromStdString(folder.string()), lines[0]) << fixture;
        EXPECT_EQ(u"name p"_qs, lines[1]) << fixture;

        testsupport::ModalRecorder boxes;
        p->put_ExtensionsImg(B(u"jpg"_qs));
        ASSERT_EQ(S_OK, p->Save()) << fixture;
        EXPECT_TRUE(boxes.seen.empty()) << fixture;
        EXPECT_EQ(std::vector<std::string>{"proj"}, Entries()) << fixture << ": nothing outside the folder";
        EXPECT_EQ(1, std::distance(fs::directory_iterator(folder), fs::directory_iterator())) << fixture;
        const std::string saved = testsupport::readFile(folder / "p.mbxproj");
        EXPECT_NE(std::string::npos, saved.find("<ProjectName>p</ProjectName>")) << fixture;
        EXPECT_NE(std::string::npos, saved.find("<Imgs>jpg</Imgs>")) << fixture;
    }
}

// A copy of a project file opened under its own name is its own project:
// saving it changes the copy, never the file it was copied from.
TEST_F(ProjectFileTest, CopiedProjectFileSavesToTheCopy) {
    fs::copy_file(fs::path(PROJECT_FIXTURES) / "project-copied-orig.mbxproj", FileOf(u"orig"_qs));
    fs::copy_file(fs::path(PROJECT_FIXTURES) / "project-copied-copy.mbxproj", FileOf(u"copy"_qs));
    const std::string original = testsupport::readFile(FileOf(u"orig"_qs));
    ProjectPtr p = NewProject(u"copy"_qs);
    ASSERT_EQ(S_OK, p->Open());
    EXPECT_EQ(u"name copy"_qs, Describe(p)[1]);
    EXPECT_EQ(u"txt csv:txt"_qs, Describe(p)[2]);
    p->put_ExtensionsTxt(B(u"csv:txt:dat"_qs));
    ASSERT_EQ(S_OK, p->Save());
    EXPECT_EQ(original, testsupport::readFile(FileOf(u"orig"_qs)));
    const std::string copy = testsupport::readFile(FileOf(u"copy"_qs));
    EXPECT_NE(std::string::npos, copy.find("<ProjectName>copy</ProjectName>"));
    EXPECT_NE(std::string::npos, copy.find("<Txts>csv:txt:dat</Txts>"));
    EXPECT_EQ((std::vector<std::string>{"copy.mbxproj", "orig.mbxproj"}), Entries());
}

// The name in the file is never taken, whatever it is.
TEST_F(ProjectFileTest, NameInTheFileIsNeverTaken) {
    for (const QString& inFile : {u"renamed"_qs, u"../escaped"_qs, u"a/b"_qs, u"a\\b"_qs, u"."_qs, u".."_qs, u""_qs,
                                  u"日本語 名前"_qs}) {
        WriteProjectFile(kDeclaration + u"<MBXPROJECTS><ProjectSet><ProjectName>"_qs + inFile +
                         u"</ProjectName></ProjectSet></MBXPROJECTS>"_qs);
        ProjectPtr p = NewProject();
        ASSERT_EQ(S_OK, p->Open());
        EXPECT_EQ(u"name sample"_qs, Describe(p)[1]) << inFile.toStdString();
    }
}

// Saves killed in the middle (kill -9) may leave a temporary each; the next
// save removes it, and each killed one removed the one before.
// Saves in child processes, each killed at a random moment of its saves:
// a child makes its first save (which pays for the fork), tells how long it
// took, then goes on with `save(i)` for i = 1, 2, ...; the kill lands up to
// two of those saves' time later (the child's own: under a sanitizer a forked
// child's saves may take longer than the parent's). `check` looks at the files
// after each kill and answers whether to go on.
void KillSavesAtRandom(int kills, const std::function<void(int)>& save, const std::function<bool(int kill)>& check) {
    for (int kill = 0; kill < kills; ++kill) {
        int started[2];
        ASSERT_EQ(0, ::pipe(started));
        QRandomGenerator::global()->generate();  // each child its own temporary names
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
            const auto start = std::chrono::steady_clock::now();
            save(0);
            const std::chrono::steady_clock::duration oneSave = std::chrono::steady_clock::now() - start;
            (void)!::write(started[1], &oneSave, sizeof oneSave);
            for (int i = 1;; ++i) save(i);
        }
        ::close(started[1]);
        std::chrono::steady_clock::duration oneSave{};
        (void)!::read(started[0], &oneSave, sizeof oneSave);
        ::close(started[0]);
        std::this_thread::sleep_for(oneSave * QRandomGenerator::global()->bounded(200) / 100);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        if (!check(kill)) return;
    }
}

TEST_F(ProjectFileTest, KilledSavesLeaveNothingAfterTheNextSave) {
    ProjectPtr p = NewProject();
    Fill(p);
    ASSERT_EQ(S_OK, p->Save());
    auto temporaries = [&] {
        int count = 0;
        for (const std::string& name : Entries()) count += name.rfind(".mbx-", 0) == 0 && !name.ends_with(".lock");
        return count;
    };
    int left = 0;
    KillSavesAtRandom(2000, [&](int) { p->Save(); }, [&](int) {
        left = temporaries();
        return left == 0;
    });
    ASSERT_EQ(1, left) << "a killed save leaves its temporary";
    ASSERT_EQ(S_OK, p->Save());
    EXPECT_EQ(std::vector<std::string>{"sample.mbxproj"}, Entries());
    ProjectPtr read = NewProject();
    ASSERT_EQ(S_OK, read->Open());
    EXPECT_EQ(Describe(p), Describe(read));
}

const QString kChangedElsewhere =
    u"読み込んだ後（または前回の保存の後）に別のプログラムがこのファイルを変更しました。"
    "上書きするとその変更が失われるため保存していません。"_qs;

// Two programs on one project file save in turn: a save never overwrites
// what the other saved since this one read or wrote the file. It fails with
// the reason in the log, without a box (the program asks whether to write
// over the change), and leaves the file alone, until the project is opened
// again.
TEST_F(ProjectFileTest, SaveNeverUndoesAnotherProgramsSave) {
    ProjectPtr a = NewProject();
    a->put_ExtensionsTxt(B(u"txt"_qs));
    ASSERT_EQ(S_OK, a->Save());
    ProjectPtr b = NewProject();
    ASSERT_EQ(S_OK, b->Open());
    a->put_ExtensionsTxt(B(u"txt:csv"_qs));
    ASSERT_EQ(S_OK, a->Save());
    const std::string saved = testsupport::readFile(FileOf());

    const QString file = QString::fromStdString(FileOf().string());
    for (int attempt = 0; attempt < 2; ++attempt) {
        testsupport::ModalRecorder boxes;
        b->put_ExtensionsImg(B(u"png"_qs));
        EXPECT_EQ(E_FAIL, b->Save());
        EXPECT_TRUE(boxes.seen.empty());
        EXPECT_EQ(saved, testsupport::readFile(FileOf()));
    }
    EXPECT_TRUE(LogText().contains(u"\tCMBXProject::WriteXML_Comerr\t"_qs + file + u": "_qs + kChangedElsewhere + u'\n'));

    // Opened again, B has A's extension and saves on top of it; now A's save would undo B's.
    ASSERT_EQ(S_OK, b->Open());
    EXPECT_EQ(u"txt txt:csv"_qs, Describe(b)[2]);
    b->put_ExtensionsImg(B(u"png"_qs));
    ASSERT_EQ(S_OK, b->Save());
    testsupport::ModalRecorder boxes;
    EXPECT_EQ(E_FAIL, a->Save());
    ProjectPtr read = NewProject();
    ASSERT_EQ(S_OK, read->Open());
    EXPECT_EQ(Describe(b), Describe(read));
}

_com_ptr_t<IMBXProjectFile> FileInterface(IMBXProject* p) {
    _com_ptr_t<IMBXProjectFile> file(p);
    EXPECT_TRUE(file);
    return file;
}

bool SaveRefusedForChange(IMBXProject* p) {
    VARIANT_BOOL refused = VARIANT_FALSE;
    EXPECT_EQ(S_OK, FileInterface(p)->get_SaveRefusedForChange(&refused));
    return refused != VARIANT_FALSE;
}

// After a save refused for another program's change, SaveOver writes this
// project over that change on purpose and logs it; the next Save goes
// through. Other failures are no refusal for a change, and SaveOver keeps them.
TEST_F(ProjectFileTest, SaveOverWritesOverAnotherProgramsChangeOnPurpose) {
    ProjectPtr a = NewProject();
    ASSERT_EQ(S_OK, a->Save());
    ProjectPtr b = NewProject();
    ASSERT_EQ(S_OK, b->Open());
    a->put_ExtensionsTxt(B(u"txt:csv"_qs));
    ASSERT_EQ(S_OK, a->Save());
    EXPECT_FALSE(SaveRefusedForChange(b));

    testsupport::ModalRecorder boxes;
    b->put_ExtensionsImg(B(u"png"_qs));
    EXPECT_EQ(E_FAIL, b->Save());
    EXPECT_TRUE(SaveRefusedForChange(b));
    EXPECT_FALSE(LogText().contains(u"WriteXML_Overwrite"_qs));
    ASSERT_EQ(S_OK, FileInterface(b)->SaveOver());
    EXPECT_FALSE(SaveRefusedForChange(b));
    EXPECT_TRUE(boxes.seen.empty()) << "the refusal shows no box";
    ProjectPtr read = NewProject();
    ASSERT_EQ(S_OK, read->Open());
    EXPECT_EQ(Describe(b), Describe(read));
    const QString file = QString::fromStdString(FileOf().string());
    EXPECT_TRUE(LogText().contains(u"\tCMBXProject::WriteXML_Overwrite\t"_qs + file + u": "_qs));
    b->put_ExtensionsTxt(B(u"dat"_qs));
    EXPECT_EQ(S_OK, b->Save());
    EXPECT_EQ(S_OK, FileInterface(b)->SaveOver()) << "nothing to write over: a plain save";
    EXPECT_EQ(1, LogText().count(u"WriteXML_Overwrite"_qs));

    b->put_ProjectDirectory(B(QString::fromStdString((dir_ / "missing").string())));
    EXPECT_EQ(E_FAIL, FileInterface(b)->SaveOver());
    EXPECT_FALSE(SaveRefusedForChange(b));
}

// What counts as another program's change: other bytes, also when the size
// and the time of the last change were kept, and a file made where this
// object found none. The same bytes written again, or a removed file, are not.
TEST_F(ProjectFileTest, OnlyOtherBytesStopASave) {
    struct Case {
        const char* behaviour;
        std::function<void()> meanwhile;
        bool refused;
    };
    const Case cases[] = {
        {"the same bytes written again", [&] {
             const std::string bytes = testsupport::readFile(FileOf());
             fs::remove(FileOf());
             testsupport::writeFile(FileOf(), bytes);
         }, false},
        {"the file removed", [&] { fs::remove(FileOf()); }, false},
        {"other bytes in place, size and time kept", [&] {
             std::string bytes = testsupport::readFile(FileOf());
             bytes[bytes.find("<Txts>txt") + 6] = 'T';
             RewriteKeepingItsTime(FileOf(), bytes);
         }, true},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ProjectPtr p = NewProject();
        p->put_ExtensionsTxt(B(u"txt"_qs));
        ASSERT_EQ(S_OK, p->Save());
        c.meanwhile();
        testsupport::ModalRecorder boxes;
        p->put_ExtensionsImg(B(u"png"_qs));
        EXPECT_EQ(c.refused ? E_FAIL : S_OK, p->Save()) << c.behaviour;
        EXPECT_EQ(c.refused, SaveRefusedForChange(p)) << c.behaviour;
        EXPECT_TRUE(boxes.seen.empty()) << c.behaviour;
    }

    // A project found missing, whose file another program made meanwhile.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ProjectPtr late = NewProject();
    ASSERT_EQ(S_FALSE, late->Open());
    ProjectPtr first = NewProject();
    ASSERT_EQ(S_OK, first->Save());
    testsupport::ModalRecorder boxes;
    EXPECT_EQ(E_FAIL, late->Save());
}

// The new file takes the old one's place and its permissions.
TEST_F(ProjectFileTest, SaveReplacesTheFileWhole) {
    ProjectPtr p = NewProject();
    Fill(p);
    ASSERT_EQ(S_OK, p->Save());
    fs::permissions(FileOf(), fs::perms::owner_read | fs::perms::owner_write);
    p->ClearData();
    p->put_ProjectDirectory(B(QString::fromStdString(dir_.string())));
    p->put_ProjectName(B(u"sample"_qs));
    ASSERT_EQ(S_OK, p->Save());
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(FileOf()).permissions());
    ProjectPtr read = NewProject();
    ASSERT_EQ(S_OK, read->Open());
    EXPECT_EQ(Describe(p), Describe(read));
    EXPECT_EQ(std::vector<std::string>{"sample.mbxproj"}, Entries());
}

// Names every text setting of the project "<stem> <i>".
void NameTextSets(IMBXProject* p, const QString& stem) {
    _com_ptr_t<ITextSets> sets;
    p->get_TextSets(&sets);
    LONG count = 0;
    sets->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        _com_ptr_t<ITextSet> set;
        sets->get_TextSet(i, &set);
        set->put_Name(B(stem + u' ' + QString::number(i)));
    }
}

// A project of 100 text settings named "old <i>", saved.
ProjectPtr SavedLargeProject(ProjectPtr p) {
    _com_ptr_t<ITextSets> sets;
    p->get_TextSets(&sets);
    for (int i = 0; i < 100; ++i) {
        _com_ptr_t<ITextSet> set(CLSID_TextSet);
        set->put_CD(B(u"TXT"_qs + QString::number(i).rightJustified(5, u'0')));
        sets->Add(set);
    }
    NameTextSets(p, u"old"_qs);
    EXPECT_EQ(S_OK, p->Save());
    return p;
}

// A save killed at any moment leaves the project file wholly as it was or
// wholly as saved: every text setting is named as before, or every one as after.
TEST_F(ProjectFileTest, KilledSavesLeaveTheOldOrTheNewProject) {
    testsupport::ModalRecorder boxes;
    ProjectPtr p = SavedLargeProject(NewProject());
    const QStringList old = Describe(p);
    NameTextSets(p, u"new"_qs);
    const QStringList renamed = Describe(p);
    NameTextSets(p, u"old"_qs);
    ASSERT_EQ(S_OK, p->Save());
    KillSavesAtRandom(20,
                      [&](int i) {
                          NameTextSets(p, i % 2 ? u"new"_qs : u"old"_qs);
                          p->Save();
                      },
                      [&](int kill) {
                          ProjectPtr read = NewProject();
                          EXPECT_EQ(S_OK, read->Open()) << kill;
                          const QStringList found = Describe(read);
                          EXPECT_TRUE(found == old || found == renamed) << "kill " << kill;
                          return true;
                      });
}

// Sets a folder immutable (no entry can be made in it, even by root, while
// its files stay writable) for its life; skips the test where that is not allowed.
class ImmutableFolder {
public:
    explicit ImmutableFolder(const fs::path& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
        int flags = 0;
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return;
        flags |= FS_IMMUTABLE_FL;
        set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~ImmutableFolder() {
        int flags = 0;
        if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    bool set() const { return set_; }

private:
    int fd_;
    bool set_ = false;
};

// Where the folder cannot be written but the file can, the file is never
// written in place (a kill midway would leave part old, part new settings):
// the save is refused with a box naming the folder, and however often saves
// are killed, the file stays byte for byte.
TEST_F(ProjectFileTest, FolderThatCannotBeWrittenRefusesTheSave) {
    testsupport::ModalRecorder boxes;
    ProjectPtr p = SavedLargeProject(NewProject());
    const std::string before = testsupport::readFile(FileOf());
    const ImmutableFolder immutable(dir_);
    if (!immutable.set()) GTEST_SKIP() << "this file system or user cannot make a folder immutable";
    NameTextSets(p, u"new"_qs);
    boxes.seen.clear();
    EXPECT_EQ(E_FAIL, p->Save());
    ASSERT_EQ(1u, boxes.seen.size());
    const QString file = QString::fromStdString(FileOf().string());
    EXPECT_EQ(u"Save Error: 80070005\n"_qs + file + u": フォルダ（"_qs + QString::fromStdString(dir_.string()) +
                  u"）に書き込めないため保存していません。プロジェクトファイルは新しいファイルを書き終えてから置き換えるため、"
                  "フォルダへの書き込みが必要です。\n"_qs,
              boxes.seen[0].text);
    KillSavesAtRandom(10, [&](int) { p->Save(); }, [&](int kill) {
        EXPECT_EQ(before, testsupport::readFile(FileOf())) << "kill " << kill;
        return true;
    });
    EXPECT_EQ(std::vector<std::string>{"sample.mbxproj"}, Entries());
}

// Something other than a file at the name of the project's lock file
// refuses the save with a box naming the lock file and what is there.
TEST_F(ProjectFileTest, WhatIsAtTheLockFilesNameIsNamed) {
    ProjectPtr p = NewProject();
    ASSERT_EQ(S_OK, p->Save());
    const std::string before = testsupport::readFile(FileOf());
    const fs::path lock = dir_ / ".mbx-afca6a0b.lock";  // the lock file of sample.mbxproj
    const QString file = QString::fromStdString(FileOf().string());
    const struct {
        const char16_t* kind;
        std::function<void()> make;
    } cases[] = {{u"フォルダ", [&] { fs::create_directory(lock); }},
                 {u"シンボリックリンク", [&] { fs::create_symlink("elsewhere", lock); }}};
    for (const auto& c : cases) {
        const QString kind = QString::fromUtf16(c.kind);
        SCOPED_TRACE(kind.toStdString());
        c.make();
        p->put_ExtensionsTxt(B(u"txt"_qs));
        testsupport::ModalRecorder boxes;
        EXPECT_EQ(E_FAIL, p->Save());
        ASSERT_EQ(1u, boxes.seen.size());
        EXPECT_EQ(u"Save Error: 8003001D\n"_qs + file + u": ロックファイル（"_qs + QString::fromStdString(lock.string()) +
                      u"）の場所に"_qs + kind + u"があるため保存していません。"_qs + kind +
                      u"を移動するか削除してから、もう一度保存してください。\n"_qs,
                  boxes.seen[0].text);
        EXPECT_EQ(before, testsupport::readFile(FileOf()));
        fs::remove(lock);
    }
}

// A project file above 64 MiB is refused at once, before it is read: the
// open fails with a box that says so, and the file stays.
TEST_F(ProjectFileTest, OversizedProjectFileIsRefusedBeforeItIsRead) {
    for (const std::uintmax_t size : {std::uintmax_t(64) * 1024 * 1024 + 1, std::uintmax_t(1) << 30}) {
        testsupport::writeFile(FileOf(), "<MBXPROJECTS/>");
        fs::resize_file(FileOf(), size);  // sparse: no gigabyte written or read
        ProjectPtr p = NewProject();
        testsupport::ModalRecorder boxes;
        EXPECT_EQ(E_FAIL, p->Open()) << size;
        ASSERT_EQ(1u, boxes.seen.size()) << size;
        EXPECT_EQ(u"Open Error: 800700DF\n"_qs + QString::fromStdString(FileOf().string()) +
                      u": プロジェクトファイルが上限の 64 MiB（67,108,864 バイト）を超えているため開けません。\n"_qs,
                  boxes.seen[0].text);
        EXPECT_EQ(size, fs::file_size(FileOf()));
    }
}

// A folder or a FIFO where the project file should be is no new project:
// Open fails with a box naming the path and what is there, and changes
// nothing; a save never replaces it.
TEST_F(ProjectFileTest, FolderOrFifoAtTheProjectsPathIsRefused) {
    const struct {
        const char* kind;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"フォルダ", [](const fs::path& path) { fs::create_directory(path); }},
        {"名前付きパイプ（FIFO）", [](const fs::path& path) { ::mkfifo(path.c_str(), 0666); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        c.make(FileOf());
        const fs::file_type type = fs::status(FileOf()).type();
        ProjectPtr p = NewProject();
        p->put_ExtensionsTxt(B(u"txt"_qs));
        testsupport::ModalRecorder boxes;
        EXPECT_EQ(E_FAIL, p->Open());
        ASSERT_EQ(1u, boxes.seen.size());
        EXPECT_EQ(u"Open Error: 800700DE\n"_qs + QString::fromStdString(FileOf().string()) +
                      u": プロジェクトファイルの場所に"_qs + QString::fromUtf8(c.kind) + u"があるため開けません。\n"_qs,
                  boxes.seen[0].text);
        EXPECT_TRUE(boxes.seen[0].flags & MB_ICONSTOP);
        EXPECT_EQ(u"txt txt"_qs, Describe(p)[2]) << "nothing changed";
        EXPECT_EQ(E_FAIL, p->Save());
        EXPECT_EQ(type, fs::status(FileOf()).type());
        EXPECT_EQ(std::vector<std::string>{"sample.mbxproj"}, Entries());
        fs::remove(FileOf());
    }
}

// Going back to the project as last read or saved: the state follows every
// read of the file (also an extension check's reload of a file another
// program wrote), is no read of the file, and keeps folder and name.
TEST_F(ProjectFileTest, RevertGoesBackToTheProjectAsLastReadOrSaved) {
    ProjectPtr p = NewProject();
    EXPECT_EQ(S_FALSE, FileInterface(p)->RevertToSaved()) << "nothing read or saved yet";
    p->put_ExtensionsTxt(B(u"txt"_qs));
    ASSERT_EQ(S_OK, p->Save());
    const QStringList saved = Describe(p);
    p->put_ExtensionsTxt(B(u"edited"_qs));
    ASSERT_EQ(S_OK, FileInterface(p)->RevertToSaved());
    EXPECT_EQ(saved, Describe(p));

    ProjectPtr other = NewProject();
    ASSERT_EQ(S_OK, other->Open());
    other->put_ExtensionsImg(B(u"gif"_qs));
    ASSERT_EQ(S_OK, other->Save());
    VARIANT_BOOL answer = VARIANT_FALSE;
    ASSERT_EQ(S_OK, p->CheckFileExtensionImg(B(u"a.gif"_qs), &answer));  // reloads the other's file
    EXPECT_EQ(VARIANT_TRUE, answer);
    p->put_ExtensionsImg(B(u"edited"_qs));
    testsupport::writeFile(FileOf(), "no longer read");
    ASSERT_EQ(S_OK, FileInterface(p)->RevertToSaved());
    EXPECT_EQ(Describe(other), Describe(p));
    p->put_ExtensionsTxt(B(u"csv"_qs));
    testsupport::ModalRecorder boxes;
    EXPECT_EQ(E_FAIL, p->Save()) << "the file changed since the reload";
    EXPECT_TRUE(SaveRefusedForChange(p));
}

// Makes a file unreadable to this thread for its life: write-only, and
// read without root's override.
class UnreadableFile {
public:
    explicit UnreadableFile(const fs::path& file) : file_(file) { fs::permissions(file_, fs::perms::owner_write); }
    ~UnreadableFile() { fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write); }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

private:
    fs::path file_;
    testsupport::WithoutFileAccessOverride asUser_;
};

// A project file that is there but cannot be read is never replaced: a
// project that could not read it (a new project to Open) is refused with a
// box that says why and whom to ask, also when saving over on purpose, and
// the file stays. Once the file can be read again, it is another program's
// change to a project that never read it; so too for one that read it
// before, whose reload failed while the file could not be read.
TEST_F(ProjectFileTest, FileThatCannotBeReadIsNeverReplaced) {
    ProjectPtr a = NewProject();
    a->put_ExtensionsTxt(B(u"txt"_qs));
    ASSERT_EQ(S_OK, a->Save());
    const std::string saved = testsupport::readFile(FileOf());
    const QString file = QString::fromStdString(FileOf().string());
    ProjectPtr b = NewProject();
    {
        const UnreadableFile unreadable(FileOf());
        testsupport::ModalRecorder boxes;
        EXPECT_EQ(S_FALSE, b->Open());
        b->put_ExtensionsImg(B(u"png"_qs));
        EXPECT_EQ(E_FAIL, b->Save());
        EXPECT_EQ(E_FAIL, FileInterface(b)->SaveOver());
        EXPECT_FALSE(SaveRefusedForChange(b));
        ASSERT_EQ(2u, boxes.seen.size());
        EXPECT_EQ(QStringLiteral("Save Error: 80070005\n%1: プロジェクトファイルを読み込めないため保存していません（アクセス権がありません）。"
                                 "保存すると、読み込めなかった設定が失われます。ファイルの所有者（%2）に読み取りの許可を依頼してください。\n")
                      .arg(file, QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name)),
                  boxes.seen[0].text);
    }
    EXPECT_EQ(saved, testsupport::readFile(FileOf()));
    testsupport::ModalRecorder boxes;
    EXPECT_EQ(E_FAIL, b->Save());
    EXPECT_TRUE(SaveRefusedForChange(b));
    EXPECT_EQ(saved, testsupport::readFile(FileOf()));

    VARIANT_BOOL answer = VARIANT_FALSE;
    {
        const UnreadableFile unreadable(FileOf());
        a->CheckFileExtensionImg(B(u"a.png"_qs), &answer);  // the reload cannot read the file
    }
    EXPECT_EQ(E_FAIL, a->Save());
    EXPECT_TRUE(SaveRefusedForChange(a));
    EXPECT_EQ(saved, testsupport::readFile(FileOf()));
    EXPECT_TRUE(boxes.seen.empty());
}

// Where file times are whole seconds, another program's change within the
// second of this project's own read keeps the file's size and times; the
// save still sees it and leaves the file alone.
TEST_F(ProjectFileTest, ChangeWithinTheSecondOfAReadIsSeenWhereTimesAreWholeSeconds) {
    const testsupport::WholeSecondFolder folder;
    if (folder.path().empty()) GTEST_SKIP() << "needs root and a loop device for an ext4 of whole seconds";
    dir_ = folder.path();
    ProjectPtr a = NewProject();
    a->put_ExtensionsTxt(B(u"txt"_qs));
    for (int attempt = 0;; ++attempt) {
        testsupport::waitForTheNextSecond();
        ASSERT_EQ(S_OK, a->Save());
        struct stat saved {}, changed {};
        ::stat(FileOf().c_str(), &saved);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // past the kernel's tick
        ProjectPtr b = NewProject();
        ASSERT_EQ(S_OK, b->Open());
        std::string bytes = testsupport::readFile(FileOf());
        bytes[bytes.find("<Txts>txt") + 6] = 'T';
        RewriteKeepingItsTime(FileOf(), bytes);
        ::stat(FileOf().c_str(), &changed);
        if (saved.st_ctim.tv_sec != changed.st_ctim.tv_sec) {  // the second passed: try again
            ASSERT_LT(attempt, 5);
            continue;
        }
        ASSERT_EQ(0, changed.st_ctim.tv_nsec) << "times of whole seconds";
        testsupport::ModalRecorder boxes;
        b->put_ExtensionsImg(B(u"png"_qs));
        EXPECT_EQ(E_FAIL, b->Save());
        EXPECT_TRUE(SaveRefusedForChange(b));
        EXPECT_EQ(bytes, testsupport::readFile(FileOf()));
        break;
    }
}

// Storage without record locks saves, locked by the lock file alone: an "E"
// line says so and why, no lock file stays, and another program's change
// still refuses the save.
TEST_F(ProjectFileTest, StorageWithoutLocksSavesAndSaysSo) {
    ProjectPtr p = NewProject();
    ASSERT_EQ(S_OK, p->Save());
    const NoRecordLocks noLocks;
    p->put_ExtensionsTxt(B(u"txt"_qs));
    testsupport::ModalRecorder boxes;
    ASSERT_EQ(S_OK, p->Save());
    EXPECT_TRUE(boxes.seen.empty());
    const QString file = QString::fromStdString(FileOf().string());
    EXPECT_TRUE(LogText().contains(u"\tCMBXProject::WriteXML_LockFileOnly\t"_qs + file +
                                   u": 保存先にレコードロックがないため、ロックファイルだけで他の保存と順番に保存しました（ファイルのロックを使用できません）\n"_qs));
    EXPECT_EQ(std::vector<std::string>{"sample.mbxproj"}, Entries());
    ProjectPtr read = NewProject();
    ASSERT_EQ(S_OK, read->Open());
    EXPECT_EQ(Describe(p), Describe(read));

    testsupport::writeFile(FileOf(), "<MBXPROJECTS/>");
    EXPECT_EQ(E_FAIL, p->Save());
    EXPECT_TRUE(SaveRefusedForChange(p));
    EXPECT_EQ("<MBXPROJECTS/>", testsupport::readFile(FileOf()));

    // A lock file whose holder runs (here: this process, as a reused process
    // id would) keeps the save out; the box names the lock file and its holder.
    ASSERT_EQ(S_OK, p->Open());
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const fs::path lock = dir_ / ".mbx-afca6a0b.lock";  // the lock file of sample.mbxproj
    testsupport::writeFile(lock, std::string(host) + ' ' + std::to_string(::getpid()) + '\n');
    EXPECT_EQ(E_FAIL, p->Save());
    ASSERT_EQ(1u, boxes.seen.size());
    EXPECT_EQ(QStringLiteral("Save Error: 80030021\n%1: このプロジェクトの別の保存が実行中のため保存していません。"
                             "ロックファイル（%2）によると、コンピュータ %3 のプロセス %4 が保存しています。"
                             "しばらくしてからもう一度保存してください。"
                             "そのプロセスがこのプロジェクトを保存していないときは、ロックファイルを削除してからもう一度保存してください。\n")
                  .arg(file, QString::fromStdString(lock.string()), QString::fromLocal8Bit(host))
                  .arg(::getpid()),
              boxes.seen[0].text);
}

}  // namespace
}  // namespace projecttest
