// The image settings page on a real project: the file filter, loading and
// saving the common rectangles and one file's settings (codes, records,
// deletion, the mismatch and save questions, a collection that makes no
// code), the editor driven by mouse and key events, and a real image run
// steered by rectangles saved here.
#include <QCheckBox>
#include <QGuiApplication>
#include <map>
#include <optional>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "ComText.h"
#include "ComparePage.h"
#include "HaniCursors.h"
#include "MOBRIXDoc.h"
#include "MOBRIXView.h"
#include "MainFrame.h"
#include "PagesTest.h"
#include "SetCompImgPage.h"
#include "common/InitData.h"
#include "engine/image/ImageDecode.h"

namespace VelmoraIMAGE {
// Compares all five fields, so EXPECT_EQ can compare whole HaniList values.
inline bool operator==(const stSetHani& a, const stSetHani& b) {
    return a.Taisyo == b.Taisyo && a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}
// Lets googletest print a failing element as {Taisyo, Left, Top, Right, Bottom}.
inline void PrintTo(const stSetHani& h, std::ostream* out) {
    *out << '{' << h.Taisyo << ", " << h.Left << ", " << h.Top << ", " << h.Right << ", " << h.Bottom << '}';
}
}  // namespace VelmoraIMAGE

namespace pagestest {
namespace {

using VelmoraIMAGE::HaniList;
using VelmoraIMAGE::stSetHani;

// The page whose image settings collection can be replaced, and which notes
// the cursor its paints with a picture were made under.
class TestImagePage : public CSetCompImgPage {
public:
    // When set, the page saves codes and settings through this collection instead of the
    // project's.
    VelmoraLib::IImageIndividualSetsPtr m_pSets;
    // Per paint with a picture: the image's key and the override cursor (the arrow without one).
    std::vector<std::pair<qint64, Qt::CursorShape>> m_pictureCursors;

protected:
    // Falls back to the page's own collection when no replacement is set.
    VelmoraLib::IImageIndividualSetsPtr ImageSets() const override {
        return m_pSets ? m_pSets : CSetCompImgPage::ImageSets();
    }
    // Notes the cursor before the base paint, only when an image is loaded and shown. The entry is
    // keyed by the image's cacheKey, so a test can find the first paint of a given picture.
    void paintEvent(QPaintEvent* event) override {
        if (HasImage() && m_bShowImage) {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            m_pictureCursors.emplace_back(m_Image.cacheKey(), cursor ? cursor->shape() : Qt::ArrowCursor);
        }
        CSetCompImgPage::paintEvent(event);
    }
};

// A collection that passes every call on to the project's, but makes no
// code. It lives on the test's stack; its count only guards against misuse.
class CNoCodeSets : public VelmoraLib::IImageIndividualSets {
public:
    // Every call but CreateCD goes to the real collection, so reads and writes reach the project.
    // m_nRef starts at 0.
    explicit CNoCodeSets(VelmoraLib::IImageIndividualSetsPtr real) : m_pReal(std::move(real)) {}
    // All references must be given back before the stack object goes away.
    ~CNoCodeSets() { EXPECT_EQ(m_nRef, 0); }

    // Answers IUnknown, IDispatch and the collection interface with this same object and adds a
    // reference; any other interface gets null and E_NOINTERFACE.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown && riid != IID_IDispatch && riid != __uuidof(VelmoraLib::IImageIndividualSets)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = this;
        AddRef();
        return S_OK;
    }
    // Counts only: reaching 0 frees nothing, since the object is on the stack.
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++m_nRef); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--m_nRef); }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP get_Count(LONG* v) override { return m_pReal->get_Count(v); }
    STDMETHODIMP get_ImageIndividualSet(LONG i, VelmoraLib::IImageIndividualSet** v) override {
        return m_pReal->get_ImageIndividualSet(i, v);
    }
    STDMETHODIMP put_ImageIndividualSet(LONG i, VelmoraLib::IImageIndividualSet* v) override {
        return m_pReal->put_ImageIndividualSet(i, v);
    }
    STDMETHODIMP get_ImageIndividualSetByCD(BSTR c, VelmoraLib::IImageIndividualSet** v) override {
        return m_pReal->get_ImageIndividualSetByCD(c, v);
    }
    STDMETHODIMP put_ImageIndividualSetByCD(BSTR c, VelmoraLib::IImageIndividualSet* v) override {
        return m_pReal->put_ImageIndividualSetByCD(c, v);
    }
    STDMETHODIMP get_ImageIndividualSetByName(BSTR n, VelmoraLib::IImageIndividualSet** v) override {
        return m_pReal->get_ImageIndividualSetByName(n, v);
    }
    STDMETHODIMP put_ImageIndividualSetByName(BSTR n, VelmoraLib::IImageIndividualSet* v) override {
        return m_pReal->put_ImageIndividualSetByName(n, v);
    }
    STDMETHODIMP raw_ClearData() override { return m_pReal->raw_ClearData(); }
    STDMETHODIMP raw_CopyData(VelmoraLib::IImageIndividualSets* v) override { return m_pReal->raw_CopyData(v); }
    STDMETHODIMP raw_Add(VelmoraLib::IImageIndividualSet* v) override { return m_pReal->raw_Add(v); }
    STDMETHODIMP raw_Delete(LONG i) override { return m_pReal->raw_Delete(i); }
    STDMETHODIMP raw_DeleteByCD(BSTR c) override { return m_pReal->raw_DeleteByCD(c); }
    STDMETHODIMP raw_DeleteAll() override { return m_pReal->raw_DeleteAll(); }
    // No code: a null out value with S_FALSE. The save test expects this to end in the failure box
    // with nothing stored.
    STDMETHODIMP raw_CreateCD(BSTR* v) override {
        *v = nullptr;
        return S_FALSE;
    }

private:
    VelmoraLib::IImageIndividualSetsPtr m_pReal;
    long m_nRef = 0;
};

// Fixture over a real project opened from dir_ as p. Init builds the page in one mode, and Stored,
// RecordOf and SettingOf read back what was written to disk.
class ImagePageTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        // Trace lines of this test only, whatever log level an earlier test of the process left.
        testsupport::clearLog();
        // FLOW level, so the trace lines the tests compare are written.
        theInitData.m_strLogLevel = QStringLiteral("FLOW");
        ASSERT_EQ(S_OK, document_.m_pProject.CreateInstance(__uuidof(VelmoraLib::MBXProject)));
        ASSERT_TRUE(document_.OpenProject(Q(dir_), QStringLiteral("p")));
        // A fresh images folder per test for the pictures written by WriteImage.
        images_ = testsupport::freshDir("images");
    }
    void TearDown() override {
        // Drops the page's and the document's pointers before the base tear-down runs.
        page_.m_pSets = nullptr;
        page_.m_pProject = nullptr;
        document_.m_pProject = nullptr;
        PagesTest::TearDown();
    }
    // The page in one mode with its picture frame at (10, 80) of the given size.
    void Init(int commonMode, QSize frame = QSize(200, 200)) {
        // The mode is set before Create, and the frame is placed before Bind and InitDialog. The
        // editor tests' page points assume the frame at (10, 80).
        page_.m_bCommonMode = commonMode;
        page_.Create(nullptr);
        page_.m_stcPicture->setGeometry(QRect(QPoint(10, 80), frame));
        page_.Bind(&document_);
        page_.InitDialog();
        // Boxes raised while the page loads are not counted by the tests.
        boxes.clear();
    }
    // A white png of the given size in `folder` below the images folder.
    QString WriteImage(const QString& name, QSize size, const std::string& folder = "") {
        // folder lets two images share a name in different subfolders.
        const std::filesystem::path dir = images_ / folder;
        std::filesystem::create_directories(dir);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QString path = Q(dir / name.toStdString());
        EXPECT_TRUE(image.save(path));
        return path;
    }
    void Show(const QString& path) {
        page_.m_edtImageFile->setText(path);
        // Same as typing the path and pressing the show button. The path shown this way is what a
        // save is later checked against.
        page_.OnBnClickedBtnShowFile();
    }
    VelmoraLib::IMBXProject* Project() { return document_.m_pProject; }
    // The project as its file holds it.
    VelmoraLib::IMBXProjectPtr Stored() {
        // A separate project object opened from the same directory and name, so checks see what
        // the save wrote to the file rather than the in-memory project.
        VelmoraLib::IMBXProjectPtr project;
        EXPECT_EQ(S_OK, project.CreateInstance(__uuidof(VelmoraLib::MBXProject)));
        project->PutProjectDirectory(ToBstr(Q(dir_)));
        project->PutProjectName(ToBstr(QStringLiteral("p")));
        EXPECT_EQ(S_OK, project->Open());
        return project;
    }
    struct Record {
        QString code, evidence1, evidence2, flag;
        bool operator==(const Record&) const = default;
    };
    // Looks the record up by file name alone; any answer but S_OK counts as missing.
    static std::optional<Record> RecordOf(VelmoraLib::IMBXProject* project, const QString& key) {
        VelmoraLib::IFileIndividualSetPtr record;
        if (project->GetFileIndividualSets()->get_FileIndividualSetByFileName(ToBstr(key).GetBSTR(), &record) != S_OK)
            return std::nullopt;
        return Record{FromBstr(record->GetIndividualSetCD()), FromBstr(record->GetEvidenceString1()),
                      FromBstr(record->GetEvidenceString2()), FromBstr(record->GetImgComSetFlag())};
    }
    // The setting of a code: its name and rectangles; none when missing.
    static std::optional<std::pair<QString, HaniList>> SettingOf(VelmoraLib::IMBXProject* project, const QString& code) {
        // Reads each rectangle in index order as {flag, left, top, right, bottom}, the order in
        // which stSetHani's fields compare.
        VelmoraLib::IImageIndividualSetPtr setting;
        if (project->GetImageIndividualSets()->get_ImageIndividualSetByCD(ToBstr(code).GetBSTR(), &setting) != S_OK)
            return std::nullopt;
        HaniList list;
        for (long i = 0; i < setting->GetCountSetHani(); ++i) {
            LONG l, t, r, b;
            VARIANT_BOOL f;
            setting->GetSetHani(i, &l, &t, &r, &b, &f);
            list.push_back({f, l, t, r, b});
        }
        return std::pair{FromBstr(setting->GetName()), list};
    }

    CMOBRIXDoc document_;
    TestImagePage page_;
    std::filesystem::path images_;
};

// The box that ends every refused or failed save in these tests.
const QString kSaveFailed = QStringLiteral("30|保存に失敗しました");

TEST(ImageFileFilter, FromTheProjectsImageExtensions) {
    // Extensions are split at ':' with empty parts skipped, so ':png::' leaves only png; with none
    // left the filter is '*'.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("bmp:png"), QStringLiteral("画像ファイル (*.bmp *.png)")},
        {QStringLiteral(":png::"), QStringLiteral("画像ファイル (*.png)")},
        {QString(), QStringLiteral("画像ファイル (*)")},
        {QStringLiteral(":"), QStringLiteral("画像ファイル (*)")},
    };
    for (const auto& [extensions, filter] : cases) EXPECT_EQ(ImageFileFilter(extensions), filter) << extensions.toStdString();
}

TEST_F(ImagePageTest, UnconfiguredFileIsUnchangedUntilEditedAndSavesUnderItsName) {
    Init(0);
    const QString path = WriteImage(QStringLiteral("a.png"), QSize(40, 40));
    // A file with no record: no code yet, the common box checked, and m_bAddHanigai set.
    Show(path);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(page_.m_edtCode->text().isEmpty());
    EXPECT_TRUE(page_.m_chkCommon->isChecked());
    EXPECT_TRUE(page_.m_bAddHanigai);
    EXPECT_FALSE(page_.IsChangeData());

    struct Edit {
        const char* name;
        std::function<void(CSetCompImgPage&)> apply;
    };
    const Edit edits[] = {
        {"name", [](CSetCompImgPage& p) { p.m_edtName->setText(QStringLiteral("n")); }},
        {"evidence 2", [](CSetCompImgPage& p) { p.m_edtEvidence2->setText(QStringLiteral("e")); }},
        {"box unchecked", [](CSetCompImgPage& p) { p.m_chkCommon->setChecked(false); }},
        {"rectangle", [](CSetCompImgPage& p) { p.m_vecHani.push_back({0, 1, 2, 3, 4}); }},
    };
    // Each edit alone counts as a change. SetDataToCtrl then reloads the file's stored state,
    // undoing the edit before the next one.
    for (const Edit& edit : edits) {
        edit.apply(page_);
        EXPECT_TRUE(page_.IsChangeData()) << edit.name;
        page_.SetDataToCtrl();
        EXPECT_FALSE(page_.IsChangeData()) << edit.name;
    }

    page_.m_edtName->setText(QStringLiteral("名前"));
    page_.m_edtEvidence1->setText(QStringLiteral("%s"));
    page_.m_chkCommon->setChecked(false);
    page_.m_vecHani = {{0, 1, 2, 30, 40}};
    // The first save makes code IMG00001 and writes both the record and the setting; with the box
    // unchecked, the record's flag is 2.
    page_.OnBnClickedBtnSave();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(RecordOf(Stored(), QStringLiteral("a.png")),
              (Record{QStringLiteral("IMG00001"), QStringLiteral("%s"), QString(), QStringLiteral("2")}));
    EXPECT_EQ(SettingOf(Stored(), QStringLiteral("IMG00001")),
              std::pair(QStringLiteral("名前"), HaniList{{0, 1, 2, 30, 40}}));
    // The code box stays empty until the page reloads; a second save keeps the code.
    EXPECT_TRUE(page_.m_edtCode->text().isEmpty());
    page_.m_vecHani.push_back({1, 5, 5, 10, 10});
    page_.m_chkCommon->setChecked(true);
    page_.OnBnClickedBtnSave();
    // Still one setting: the second save reuses IMG00001 instead of making a new code, and the
    // checked box turns the flag to 1.
    EXPECT_EQ(Stored()->GetImageIndividualSets()->GetCount(), 1);
    EXPECT_EQ(RecordOf(Stored(), QStringLiteral("a.png"))->flag, QStringLiteral("1"));
    EXPECT_EQ(SettingOf(Stored(), QStringLiteral("IMG00001"))->second, (HaniList{{0, 1, 2, 30, 40}, {1, 5, 5, 10, 10}}));
    page_.SetDataToCtrl();
    EXPECT_EQ(page_.m_edtCode->text(), QStringLiteral("IMG00001"));
}

TEST_F(ImagePageTest, RecordWithoutSettingCountsAsChangedAndGetsANewSetting) {
    VelmoraLib::IFileIndividualSetPtr record;
    ASSERT_EQ(S_OK, record.CreateInstance(__uuidof(VelmoraLib::FileIndividualSet)));
    record->PutFileName(ToBstr(QStringLiteral("a.png")));
    // A record that points at IMG00007, for which no setting exists.
    record->PutIndividualSetCD(ToBstr(QStringLiteral("IMG00007")));
    record->PutEvidenceString1(ToBstr(QStringLiteral("only evidence")));
    Project()->GetFileIndividualSets()->Add(record);
    Init(0);
    Show(WriteImage(QStringLiteral("a.png"), QSize(40, 40)));
    EXPECT_EQ(page_.m_edtEvidence1->text(), QStringLiteral("only evidence"));
    // A record without its setting counts as changed even before any edit.
    EXPECT_TRUE(page_.IsChangeData());
    page_.OnBnClickedBtnSave();
    // The save makes a new code instead of reusing IMG00007; the collection is empty, so that code
    // is IMG00001.
    const QString code = RecordOf(Stored(), QStringLiteral("a.png"))->code;
    EXPECT_EQ(code, QStringLiteral("IMG00001"));
    EXPECT_TRUE(SettingOf(Stored(), code));
    EXPECT_FALSE(page_.IsChangeData());
}

// Records are matched by file name, not full path: the picture in folder two loads the record
// saved for folder one without a question.
TEST_F(ImagePageTest, SameNameInTwoFoldersEditsOneRecord) {
    Init(0);
    Show(WriteImage(QStringLiteral("a.png"), QSize(40, 40), "one"));
    page_.m_edtName->setText(QStringLiteral("shared"));
    page_.OnBnClickedBtnSave();
    Show(WriteImage(QStringLiteral("a.png"), QSize(40, 40), "two"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(page_.m_edtName->text(), QStringLiteral("shared"));
    EXPECT_EQ(page_.m_edtCode->text(), QStringLiteral("IMG00001"));
}

TEST_F(ImagePageTest, DeleteKeepsASettingAnotherFileUsesAndRemovesTheLastUsersSetting) {
    Init(0);
    Show(WriteImage(QStringLiteral("a.png"), QSize(40, 40)));
    page_.m_edtName->setText(QStringLiteral("n"));
    page_.OnBnClickedBtnSave();
    // b.png is given a record that shares IMG00001 with a.png.
    VelmoraLib::IFileIndividualSetPtr other;
    ASSERT_EQ(S_OK, other.CreateInstance(__uuidof(VelmoraLib::FileIndividualSet)));
    other->PutFileName(ToBstr(QStringLiteral("b.png")));
    other->PutIndividualSetCD(ToBstr(QStringLiteral("IMG00001")));
    Project()->GetFileIndividualSets()->Add(other);

    struct Step {
        QString file;
        bool settingKept;
    };
    // a.png is deleted first, while b.png still uses the setting. Then b.png, the last user, is
    // deleted, which removes the setting too.
    for (const Step& step : {Step{QStringLiteral("a.png"), true}, Step{QStringLiteral("b.png"), false}}) {
        Show(WriteImage(step.file, QSize(40, 40)));
        page_.OnBnClickedBtnDelete();
        // Delete only marks the page and clears the picture; the project changes at the save.
        EXPECT_TRUE(page_.m_bDelete);
        EXPECT_FALSE(page_.m_bShowImage);
        EXPECT_TRUE(page_.IsChangeData());
        page_.OnBnClickedBtnSave();
        EXPECT_FALSE(RecordOf(Stored(), step.file)) << step.file.toStdString();
        EXPECT_EQ(bool(SettingOf(Stored(), QStringLiteral("IMG00001"))), step.settingKept) << step.file.toStdString();
    }
    EXPECT_EQ(boxes, (std::vector<QString>{QStringLiteral("1|設定情報を削除します。よろしいですか？"),
                                           QStringLiteral("1|設定情報を削除します。よろしいですか？")}));
}

TEST_F(ImagePageTest, TypedPathWithoutShowIsRefusedAndCancelAtTheQuestionKeepsTheImage) {
    Init(0);
    const QString a = WriteImage(QStringLiteral("a.png"), QSize(40, 40));
    const QString b = WriteImage(QStringLiteral("b.png"), QSize(20, 20));
    Show(a);
    page_.m_vecHani = {{0, 1, 1, 5, 5}};
    // The edit box now names b while a is shown, so the save is refused with the mismatch box and
    // then the failure box.
    page_.m_edtImageFile->setText(b);
    page_.OnBnClickedBtnSave();
    EXPECT_EQ(boxes, (std::vector<QString>{QStringLiteral("0|表示されているファイルとファイル名が不一致です。"), kSaveFailed}));
    EXPECT_FALSE(RecordOf(Stored(), QStringLiteral("a.png")));

    boxes.clear();
    answers = {IDCANCEL};
    // Unsaved rectangles make the show ask to save first. Cancel keeps picture a, its rectangles
    // and its shown path, though the edit box keeps b's path.
    Show(b);
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("33|更新されています。保存しますか？")});
    EXPECT_EQ(page_.m_edtImageFile->text(), b);
    EXPECT_EQ(page_.m_Image.size(), QSize(40, 40));
    EXPECT_EQ(page_.m_vecHani, (HaniList{{0, 1, 1, 5, 5}}));
    EXPECT_EQ(page_.m_strShownPath, a);
}

TEST_F(ImagePageTest, FileDialogOffersTheImageExtensionsAndOnlyFillsThePath) {
    Init(0);
    const QString path = WriteImage(QStringLiteral("a.png"), QSize(4, 4));
    QString filters;
    // Passing nullptr hands back the current handler; the wrapper forwards every request except
    // the file picker to it.
    const win::ModalHandler pages = win::setModalHandler(nullptr);
    win::setModalHandler([&](const win::ModalRequest& request) {
        if (request.kind != win::ModalRequest::Kind::OpenFilePicker) return pages(request);
        filters = request.filters;
        *request.chosen = path;
        return IDOK;
    });
    page_.OnBnClickedBtnSelectFile();
    win::setModalHandler(pages);
    EXPECT_EQ(filters, QStringLiteral("画像ファイル (*.bmp *.png)"));
    EXPECT_EQ(page_.m_edtImageFile->text(), path);
    // Choosing a file only fills the path; nothing is read until the show button is pressed.
    EXPECT_TRUE(page_.m_Image.isNull());
}

TEST_F(ImagePageTest, MissingOrEmptyPathTellsWhy) {
    testsupport::enableTracing();
    CMBXInitData::LoadFile();  // the program's own trace lines too
    Init(0);
    Show(QString());
    // An empty path and a missing file each get their own box, and the image stays unloaded.
    Show(Q(images_ / "none.png"));
    EXPECT_EQ(boxes, (std::vector<QString>{QStringLiteral("0|ファイル名が入力されていません。"),
                                           QStringLiteral("0|ファイルが見つかりません")}));
    // The file dialog follows the empty name.
    EXPECT_EQ(testsupport::logMessages(QStringLiteral("CSetCompImgPage::OnBnClickedBtnSelectFile")),
              QStringList{QStringLiteral("F CSetCompImgPage::OnBnClickedBtnSelectFile_NoIDOK")});
    EXPECT_TRUE(page_.m_Image.isNull());
}

// 表示 clicked: decoding, fitting and the first paint happen under the wait
// cursor, which is gone before any box. A picture cut short leaves the frame
// empty without a word, as one that does not decode; one over the size
// ceiling says so with its size.
TEST_F(ImagePageTest, ImagesThatCannotBeReadLeaveTheFrameEmptyAndATooLargeOneSaysWhy) {
    // Common mode, shown and exposed, so real paints happen during the click.
    Init(1);
    page_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page_));
    const QString whole = WriteImage(QStringLiteral("a.bmp"), QSize(300, 200));
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bmp = file.readAll();
    const QString cut = Q(images_ / "cut.bmp");
    // The first half of a valid bmp's bytes: a file that starts right but is cut short.
    testsupport::writeFile(images_ / "cut.bmp", bmp.left(bmp.size() / 2).toStdString());
    const QString big = Q(images_ / "big.png");
    testsupport::writeFile(images_ / "big.png", testsupport::pngOfSizeOnly(20000, 20000).toStdString());

    std::vector<const QCursor*> cursorsAtBoxes;
    // An empty handler returns the current one. The wrapper notes the override cursor at each box
    // before passing the request on.
    const win::ModalHandler pages = win::setModalHandler({});
    win::setModalHandler([&](const win::ModalRequest& request) {
        cursorsAtBoxes.push_back(QGuiApplication::overrideCursor());
        return pages(request);
    });
    // The show button, found by its object name and clicked with the mouse so the real handler
    // path runs.
    auto* show = page_.findChild<QPushButton*>(QStringLiteral("1029"));
    // Per file: whether a picture ends up loaded, and the boxes expected. Only the oversized file
    // raises a box, giving its path, its size and the ceiling in whole megapixels.
    const struct {
        QString path;
        bool shown;
        std::vector<QString> boxes;
    } cases[] = {
        {whole, true, {}},
        {cut, false, {}},
        {big, false,
         {QStringLiteral("30|画像ファイル(%1)は大きすぎて読み込めません(20000×20000ピクセル、上限%2メガピクセル)")
              .arg(big)
              .arg(VelmoraIMAGE::ImagePixelCeiling() / 1'000'000)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        boxes.clear();
        page_.m_pictureCursors.clear();
        page_.m_edtImageFile->setText(c.path);
        QTest::mouseClick(show, Qt::LeftButton);
        EXPECT_EQ(!page_.m_Image.isNull(), c.shown);
        EXPECT_EQ(boxes, c.boxes);
        // No wait cursor is left behind after any case.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        if (c.shown) {
            // Paints of other pictures are skipped by matching the cacheKey of the loaded image.
            const auto first = std::find_if(page_.m_pictureCursors.begin(), page_.m_pictureCursors.end(),
                                            [&](const auto& paint) { return paint.first == page_.m_Image.cacheKey(); });
            ASSERT_NE(first, page_.m_pictureCursors.end());
            EXPECT_EQ(first->second, Qt::WaitCursor) << "the first paint of the picture";
        }
    }
    // Exactly one box was shown in all, the oversized picture's, and at that moment no override
    // cursor was set.
    EXPECT_EQ(cursorsAtBoxes, std::vector<const QCursor*>{nullptr});
    win::setModalHandler(pages);
    EXPECT_EQ(testsupport::logMessages(QStringLiteral("CSetCompImgPage::OnBnClickedBtnShowFile")),
              (QStringList{QStringLiteral("F CSetCompImgPage::OnBnClickedBtnShowFile"),
                           QStringLiteral("F CSetCompImgPage::OnBnClickedBtnShowFile_ImageLoad"),
                           QStringLiteral("F CSetCompImgPage::OnBnClickedBtnShowFile_ImageLoad")}));
}

// Leaving the page gives the picture's memory back; coming back reads it
// again and paints it first under the wait cursor.
TEST_F(ImagePageTest, PictureIsGivenBackWhenThePageIsLeftAndReadAgainOnReturn) {
    // Common mode again, this time inside a parent window, so hiding the page still leaves a
    // window up.
    Init(1);
    // A page of the program is a child of a window that stays up while it is left.
    QWidget window;
    window.resize(800, 700);
    page_.setParent(&window);
    page_.show();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString path = WriteImage(QStringLiteral("a.png"), QSize(300, 200));
    Show(path);
    ASSERT_FALSE(page_.m_Image.isNull());
    // Kept to check that coming back fits the picture into the same display rectangle.
    const imageset::EdgeRect display = page_.m_rcDisplay;

    page_.hide();
    EXPECT_TRUE(page_.m_Image.isNull()) << "the picture is given back";
    page_.m_pictureCursors.clear();
    page_.show();
    // Lets the show and paint events run, so the picture is read again.
    QCoreApplication::processEvents();
    EXPECT_EQ(page_.m_Image.size(), QSize(300, 200));
    EXPECT_EQ(page_.m_rcDisplay.toQRect(), display.toQRect());
    ASSERT_FALSE(page_.m_pictureCursors.empty());
    EXPECT_EQ(page_.m_pictureCursors.front().second, Qt::WaitCursor) << "read and composed under the wait cursor";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(page_.m_edtImageFile->text(), path);

    // A file gone by then leaves the frame empty.
    page_.hide();
    // The file is removed while the page is hidden, so the return finds nothing to read.
    QFile::remove(path);
    page_.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(page_.m_Image.isNull());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    page_.hide();
    page_.setParent(nullptr);  // the fixture owns it
}

TEST_F(ImagePageTest, CommonRectanglesSaveAndDeleteEmptiesTheCommonSet) {
    Init(1);
    // Common mode: delete stays disabled while the common set has no rectangles.
    Show(WriteImage(QStringLiteral("a.png"), QSize(40, 40)));
    EXPECT_FALSE(page_.m_bDeleteEnable);
    // Two rectangles with flags 0 and -1; both are stored.
    page_.m_vecHani = {{0, 1, 2, 3, 4}, {-1, 5, 6, 7, 8}};
    EXPECT_TRUE(page_.IsChangeData());
    page_.OnBnClickedBtnSave();
    EXPECT_TRUE(page_.m_bDeleteEnable);
    EXPECT_EQ(Stored()->GetImageCommonSet()->GetCountSetHani(), 2);
    page_.SetDataToCtrl();
    EXPECT_FALSE(page_.IsChangeData());

    // Delete then save empties the common set, disables delete again and clears the delete mark.
    page_.OnBnClickedBtnDelete();
    page_.OnBnClickedBtnSave();
    EXPECT_EQ(Stored()->GetImageCommonSet()->GetCountSetHani(), 0);
    EXPECT_FALSE(page_.m_bDeleteEnable);
    EXPECT_FALSE(page_.m_bDelete);
}

TEST_F(ImagePageTest, CollectionMakingNoCodeFailsTheSaveAndLeavesTheProjectAlone) {
    Init(0);
    // The wrapper forwards every call to the project's collection except CreateCD.
    CNoCodeSets sets(Project()->GetImageIndividualSets());
    page_.m_pSets = &sets;
    Show(WriteImage(QStringLiteral("a.png"), QSize(40, 40)));
    page_.m_edtName->setText(QStringLiteral("n"));
    page_.OnBnClickedBtnSave();
    EXPECT_EQ(boxes, std::vector<QString>{kSaveFailed});
    // The save stops before writing anything: neither the record nor a setting is stored.
    EXPECT_EQ(Project()->GetFileIndividualSets()->GetCount(), 0);
    EXPECT_EQ(Project()->GetImageIndividualSets()->GetCount(), 0);
    // Drops the page's reference before sets leaves scope, so its destructor sees a count of 0.
    page_.m_pSets = nullptr;
}

// The editor: a shown page with a W x H image in its frame at (10, 80).
class ImageEditorTest : public ImagePageTest {
protected:
    // Clears the shown and current paths and the rectangles, so each case in a loop starts like a
    // first use. The list is set only after Show, and both add modes are cleared so the editor
    // starts idle.
    void Open(QSize image, QSize frame, const HaniList& list = {}, int commonMode = 0) {
        page_.m_strShownPath.clear();
        page_.m_strCurrentPath.clear();
        page_.m_vecHani.clear();
        Init(commonMode, frame);
        page_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page_));
        Show(WriteImage(QStringLiteral("a.png"), image));
        page_.m_vecHani = list;
        page_.m_bAddHani = page_.m_bAddHanigai = FALSE;
        boxes.clear();
    }
    // Press, one move, and release at the end point; Click is a drag that never moves.
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(&page_, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&page_, to);
        QTest::mouseRelease(&page_, Qt::LeftButton, Qt::NoModifier, to);
    }
    void Click(QPoint at) { Drag(at, at); }
    // Actions of the context menu after a right click at a page point, by id.
    std::map<int, bool> MenuAt(QPoint at) {
        // A right press opens the context menu, found by its object name; no menu gives an empty
        // map. Actions are keyed by their numeric object names, and the menu is deleted so the
        // next call finds a new one.
        QTest::mousePress(&page_, Qt::RightButton, Qt::NoModifier, at);
        std::map<int, bool> enabled;
        auto* menu = page_.findChild<QMenu*>(QStringLiteral("374"));
        if (!menu) return enabled;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) enabled[action->objectName().toInt()] = action->isEnabled();
        delete menu;
        return enabled;
    }
};

TEST_F(ImageEditorTest, BandAddsAnAreaOfTheModeSelectsItAndEndsTheMode) {
    struct Case {
        const char* name;
        void (CSetCompImgPage::*mode)();
        QPoint from, to;
        HaniList expected;
    };
    // Scale 2: page (30, 100) is image pixel (10, 10).
    const Case cases[] = {
        {"excluded", &CSetCompImgPage::OnSetHanig, {30, 100}, {70, 140}, {{0, 10, 10, 30, 30}}},
        {"compared, dragged up and left", &CSetCompImgPage::OnSetHani, {70, 140}, {30, 100}, {{1, 10, 10, 30, 30}}},
        {"sticking out is shifted inside", &CSetCompImgPage::OnSetHani, {170, 100}, {250, 120}, {{1, 60, 10, 100, 20}}},
        {"empty band", &CSetCompImgPage::OnSetHani, {30, 100}, {30, 100}, {}},
        {"press outside the image", &CSetCompImgPage::OnSetHani, {5, 100}, {50, 120}, {}},
    };
    // Worked row: with the frame at (10, 80) and scale 2, page (170, 100) is image (80, 10) and
    // (250, 120) is (120, 20). The 40-wide area would end past 100, so it is shifted to 60..100.
    for (const Case& c : cases) {
        Open(QSize(100, 100), QSize(200, 200));
        (page_.*c.mode)();
        Drag(c.from, c.to);
        EXPECT_EQ(page_.m_vecHani, c.expected) << c.name;
        // The new element is the last one and is selected. An empty band, or one pressed outside
        // the image, adds nothing and leaves the mode on.
        EXPECT_EQ(page_.m_nSelect, int(c.expected.size()) - 1) << c.name;
        EXPECT_EQ(bool(page_.m_bAddHani || page_.m_bAddHanigai), c.expected.empty()) << c.name;
    }
}

TEST_F(ImageEditorTest, AnAddedBandIsClampedAndConvertedByTheTracedSteps) {
    testsupport::enableTracing();
    CMBXInitData::LoadFile();
    Open(QSize(100, 100), QSize(200, 200));
    page_.OnSetHani();
    Drag({30, 100}, {70, 140});
    const QStringList lines = testsupport::logMessages(QStringLiteral("CSetCompImgPage::"));
    // The last OnLButtonDown line must come right after the clamp line and the conversion line, in
    // that order.
    const qsizetype added = lines.lastIndexOf(QStringLiteral("F CSetCompImgPage::OnLButtonDown"));
    ASSERT_GE(added, 2) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.mid(added - 2, 3), (QStringList{QStringLiteral("F CSetCompImgPage::MoveSetRectToImg"),
                                                    QStringLiteral("F CSetCompImgPage::ChangeSizeDisplayToImage"),
                                                    QStringLiteral("F CSetCompImgPage::OnLButtonDown")}));
}

TEST_F(ImageEditorTest, CursorOverThePictureFollowsTheMode) {
    Open(QSize(100, 100), QSize(200, 200));
    // Cursors are compared by pixmap cacheKey against the page's own HaniCursor for each id.
    auto shows = [this](int id) { return page_.cursor().pixmap().cacheKey() == HaniCursor(id).pixmap().cacheKey(); };
    QTest::mouseMove(&page_, {50, 120});
    EXPECT_TRUE(shows(371));
    page_.OnSetHani();
    EXPECT_TRUE(shows(105));
    page_.OnSetHanig();
    EXPECT_TRUE(shows(373));
    // Escape ends the add mode and the plain picture cursor returns; outside the picture the
    // cursor is the arrow.
    QTest::keyClick(&page_, Qt::Key_Escape);
    EXPECT_TRUE(shows(371));
    QTest::mouseMove(&page_, {5, 300});
    EXPECT_EQ(page_.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ImageEditorTest, StripImageKeepsARowToDrawIn) {
    // 2000 x 1 in 200 x 200: shown 200 x 1, scale 0.1 across and 1 down.
    Open(QSize(2000, 1), QSize(200, 200));
    EXPECT_EQ(page_.m_rcDisplay, (imageset::EdgeRect{0, 0, 200, 1}));
    page_.OnSetHani();
    // Display x 0..100 is image 0..1000 at scale 0.1. Display y 0..10 lies past the 1-pixel row
    // and is clamped to 0..1.
    Drag({10, 80}, {110, 90});
    EXPECT_EQ(page_.m_vecHani, (HaniList{{1, 0, 0, 1000, 1}}));
}

TEST_F(ImageEditorTest, DragsMoveAndResizeAndEscCancels) {
    struct Case {
        const char* name;
        QPoint from, to;
        bool escape;
        stSetHani expected;
    };
    // Scale 2; the element shows at (30, 100)-(70, 140).
    const Case cases[] = {
        {"move", {50, 120}, {60, 130}, false, {0, 15, 15, 35, 35}},
        {"top-left handle past the right edge", {32, 102}, {92, 102}, false, {0, 30, 10, 40, 30}},
        {"Esc", {50, 120}, {60, 130}, true, {0, 10, 10, 30, 30}},
    };
    // Move: a drag of 10 page pixels is 5 image pixels at scale 2, so 10..30 becomes 15..35.
    // Dragging the top-left handle past the right edge swaps the edges, leaving 30..40 across.
    for (const Case& c : cases) {
        Open(QSize(100, 100), QSize(200, 200), {{0, 10, 10, 30, 30}});
        // A click inside the element selects it first; the drags below then act on that selection.
        Click({50, 120});
        ASSERT_EQ(page_.m_nSelect, 0) << c.name;
        QTest::mousePress(&page_, Qt::LeftButton, Qt::NoModifier, c.from);
        QTest::mouseMove(&page_, c.to);
        // Escape during the drag restores the element before the release.
        if (c.escape) QTest::keyClick(&page_, Qt::Key_Escape);
        QTest::mouseRelease(&page_, Qt::LeftButton, Qt::NoModifier, c.to);
        EXPECT_EQ(page_.m_vecHani, HaniList{c.expected}) << c.name;
    }
}

TEST_F(ImageEditorTest, ClickAndResizeAtSmallScaleKeepTheUntouchedEdges) {
    // 2000 x 1000 in 240 x 240: scale 0.12; the element shows at (22, 104)-(131, 141).
    Open(QSize(2000, 1000), QSize(240, 240), {{0, 101, 203, 1007, 509}});
    // A click selects without changing the values, even though the display rounds them.
    Click({70, 120});
    EXPECT_EQ(page_.m_nSelect, 0);
    EXPECT_EQ(page_.m_vecHani, (HaniList{{0, 101, 203, 1007, 509}}));
    // Only the right edge is rebuilt: its display x moves 12 from 131 to 143, and (143 - 10) /
    // 0.12 gives 1108. Left, top and bottom keep 101, 203 and 509 exactly.
    Drag({128, 122}, {140, 122});
    EXPECT_EQ(page_.m_vecHani, (HaniList{{0, 101, 203, 1108, 509}}));
}

TEST_F(ImageEditorTest, FrontElementWinsTheClickAndTheOrderCommandsChangeIt) {
    Open(QSize(100, 100), QSize(200, 200), {{0, 0, 0, 20, 20}, {1, 10, 10, 30, 30}});
    const QPoint overlap(40, 110);  // image (15, 15)
    // The later element is drawn in front and wins the click: index 1.
    Click(overlap);
    EXPECT_EQ(page_.m_nSelect, 1);
    // The selected element goes to index 0, and the selection follows it.
    page_.OnMoveBackmost();
    EXPECT_EQ(page_.m_vecHani, (HaniList{{1, 10, 10, 30, 30}, {0, 0, 0, 20, 20}}));
    EXPECT_EQ(page_.m_nSelect, 0);
    Click(overlap);
    EXPECT_EQ(page_.m_nSelect, 1);
    // The click picked index 1, now {0, 0, 0, 20, 20}; moving it back one step puts it first.
    page_.OnMoveBack();
    EXPECT_EQ(page_.m_nSelect, 0);
    EXPECT_EQ(page_.m_vecHani.front().Taisyo, 0);
    Click({150, 250});  // empty space clears the selection
    EXPECT_EQ(page_.m_nSelect, -1);
}

TEST_F(ImageEditorTest, ContextMenuGreysWhatCannotBeDone) {
    Open(QSize(100, 100), QSize(200, 200), {{0, 0, 0, 10, 10}, {1, 20, 20, 30, 30}, {0, 40, 40, 50, 50}});
    using M = CSetCompImgPage;
    struct Case {
        const char* name;
        QPoint at;
        std::map<int, bool> enabled;
    };
    // Page (20, 90) is image (5, 5) in the first element, (60, 130) is (25, 25) in the second,
    // (100, 170) is (45, 45) in the third, and (180, 250) is (85, 85), in none. The first element
    // cannot move back and the last cannot move front.
    const Case cases[] = {
        {"nothing", {180, 250}, {{M::ID_SET_HANIGAI, true}, {M::ID_SET_HANI, true}, {M::ID_DELETE_HANI, false},
                                 {M::ID_MOVE_FRONTMOST, false}, {M::ID_MOVE_FRONT, false},
                                 {M::ID_MOVE_BACKMOST, false}, {M::ID_MOVE_BACK, false}}},
        {"first", {20, 90}, {{M::ID_SET_HANIGAI, true}, {M::ID_SET_HANI, true}, {M::ID_DELETE_HANI, true},
                             {M::ID_MOVE_FRONTMOST, true}, {M::ID_MOVE_FRONT, true},
                             {M::ID_MOVE_BACKMOST, false}, {M::ID_MOVE_BACK, false}}},
        {"middle", {60, 130}, {{M::ID_SET_HANIGAI, true}, {M::ID_SET_HANI, true}, {M::ID_DELETE_HANI, true},
                               {M::ID_MOVE_FRONTMOST, true}, {M::ID_MOVE_FRONT, true},
                               {M::ID_MOVE_BACKMOST, true}, {M::ID_MOVE_BACK, true}}},
        {"last", {100, 170}, {{M::ID_SET_HANIGAI, true}, {M::ID_SET_HANI, true}, {M::ID_DELETE_HANI, true},
                              {M::ID_MOVE_FRONTMOST, false}, {M::ID_MOVE_FRONT, false},
                              {M::ID_MOVE_BACKMOST, true}, {M::ID_MOVE_BACK, true}}},
    };
    for (const Case& c : cases) EXPECT_EQ(MenuAt(c.at), c.enabled) << c.name;
    // Outside the frame no menu opens.
    EXPECT_TRUE(MenuAt({5, 5}).empty());
}

TEST_F(ImageEditorTest, DeleteAllOfAKindAsksAndTheSelectionFollowsItsElement) {
    struct Case {
        const char* name;
        void (CSetCompImgPage::*button)();
        QString box;
        int selected, selectedAfter;
        HaniList left;
    };
    // The list alternates flags 0 and 1; index 3 is selected before each deletion.
    const HaniList list{{0, 0, 0, 5, 5}, {1, 0, 0, 6, 6}, {0, 0, 0, 7, 7}, {1, 0, 0, 8, 8}};
    const Case cases[] = {
        {"excluded", &CSetCompImgPage::OnBnClickedBtnDeleteHanigai,
         QStringLiteral("1|設定した比較対象該範囲をすべて削除します\nよろしいでしょうか？"), 3, 1,
         {{1, 0, 0, 6, 6}, {1, 0, 0, 8, 8}}},
        {"compared", &CSetCompImgPage::OnBnClickedBtnDeleteHani,
         QStringLiteral("1|設定した比較対象範囲をすべて削除します\nよろしいでしょうか？"), 3, -1,
         {{0, 0, 0, 5, 5}, {0, 0, 0, 7, 7}}},
    };
    for (const Case& c : cases) {
        Open(QSize(100, 100), QSize(200, 200), list);
        page_.m_nSelect = c.selected;
        // The first question is cancelled and changes nothing; the second is answered by the
        // recorder's default and deletes.
        answers = {IDCANCEL};
        (page_.*c.button)();
        EXPECT_EQ(page_.m_vecHani, list) << c.name;
        (page_.*c.button)();
        EXPECT_EQ(boxes, (std::vector<QString>{c.box, c.box})) << c.name;
        EXPECT_EQ(page_.m_vecHani, c.left) << c.name;
        // Deleting the flag-0 elements moves the selected {1, 0, 0, 8, 8} from index 3 to 1.
        // Deleting the flag-1 elements removes it, leaving no selection.
        EXPECT_EQ(page_.m_nSelect, c.selectedAfter) << c.name;
    }
}

TEST_F(ImageEditorTest, ArrowKeysMoveOneDisplayPixel) {
    struct Case {
        const char* name;
        int imageSide, frameSide;
        Qt::Key key;
        stSetHani before, after;
    };
    // One display pixel in image pixels is 2 at scale 0.5, and at scale 3 it rounds to no move. At
    // the image's left or right edge the element stays put, including the 0.12 case, where one
    // step would be about 8 pixels.
    const Case cases[] = {
        {"scale 0.5", 400, 200, Qt::Key_Right, {0, 100, 100, 200, 200}, {0, 102, 100, 202, 200}},
        {"scale 0.5 up", 400, 200, Qt::Key_Up, {0, 100, 100, 200, 200}, {0, 100, 98, 200, 198}},
        {"scale 3", 50, 150, Qt::Key_Down, {0, 10, 10, 20, 20}, {0, 10, 10, 20, 20}},
        {"at the edge", 100, 100, Qt::Key_Left, {1, 0, 0, 10, 10}, {1, 0, 0, 10, 10}},
        {"at the edge, scale 0.12", 2000, 240, Qt::Key_Left, {0, 0, 203, 1007, 509}, {0, 0, 203, 1007, 509}},
        {"at the right edge, scale 0.12: not rounded", 2000, 240, Qt::Key_Right, {0, 1601, 203, 2000, 509},
         {0, 1601, 203, 2000, 509}},
    };
    for (const Case& c : cases) {
        Open(QSize(c.imageSide, c.imageSide), QSize(c.frameSide, c.frameSide), {c.before});
        page_.m_nSelect = 0;
        // The key goes to the name box, yet it moves the selected rectangle.
        QTest::keyClick(page_.m_edtName, c.key);
        EXPECT_EQ(page_.m_vecHani, HaniList{c.after}) << c.name;
    }
}

TEST_F(ImageEditorTest, DeleteTypedInTheNameAsksForTheRectangleAndKeepsTheText) {
    Open(QSize(100, 100), QSize(200, 200), {{0, 10, 10, 30, 30}});
    page_.m_nSelect = 0;
    page_.m_edtName->setText(QStringLiteral("abc"));
    page_.m_edtName->setCursorPosition(0);
    answers = {IDCANCEL};
    // Both presses ask to delete the rectangle instead of a character. The first is cancelled; the
    // second is answered by the default and deletes it.
    QTest::keyClick(page_.m_edtName, Qt::Key_Delete);
    QTest::keyClick(page_.m_edtName, Qt::Key_Delete);
    EXPECT_EQ(page_.m_edtName->text(), QStringLiteral("abc"));
    const QString question = QStringLiteral("1|選択した範囲を削除します。よろしいでしょうか？");
    EXPECT_EQ(boxes, (std::vector<QString>{question, question}));
    EXPECT_TRUE(page_.m_vecHani.empty());
    EXPECT_EQ(page_.m_nSelect, -1);
}

TEST_F(ImageEditorTest, CommonOutlinesShowOnlyInTheIndividualPageWithTheBoxChecked) {
    // A common rectangle from (10, 10) to (30, 30) with flag VARIANT_FALSE.
    Project()->GetImageCommonSet()->AddSetHani(10, 10, 30, 30, VARIANT_FALSE);
    struct Case {
        const char* name;
        int commonMode;
        bool checked;
        QRgb leftOfEdge, onEdge;  // columns 9 and 10 of image row 20
    };
    // A 100-pixel image in a 100-pixel frame is scale 1, so image pixel (x, y) is page (10 + x, 80
    // + y).
    const QRgb blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    const Case cases[] = {
        {"individual, checked: pen 3", 0, true, blue, blue},
        {"individual, unchecked", 0, false, white, white},
        {"common page: pen 1", 1, true, white, blue},
    };
    for (const Case& c : cases) {
        Open(QSize(100, 100), QSize(100, 100), {}, c.commonMode);
        if (c.commonMode) page_.SetDataToCtrl();
        page_.m_chkCommon->setChecked(c.checked);
        // grab renders the page with its outlines.
        const QImage shot = page_.grab().toImage();
        // Column 10 is the outline's left edge; column 9 is coloured only by a pen wider than one
        // pixel.
        EXPECT_EQ(shot.pixel(10 + 9, 80 + 20) & 0xffffff, c.leftOfEdge & 0xffffff) << c.name;
        EXPECT_EQ(shot.pixel(10 + 10, 80 + 20) & 0xffffff, c.onEdge & 0xffffff) << c.name;
    }
}

TEST_F(ImagePageTest, RectanglesSavedHereSteerTheImageRun) {
    // The real server library is registered so the run can write its result file.
    ASSERT_EQ(S_OK, testsupport::registerServer("libExcelServer.so"));
    const std::filesystem::path source = testsupport::freshDir("a"), compare = testsupport::freshDir("b"),
                                out = testsupport::freshDir("out");
    // Two 20 x 20 white images that differ only at pixel (5, 5).
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(Q(source / "x.png")));
    image.setPixel(5, 5, qRgb(0, 0, 0));
    ASSERT_TRUE(image.save(Q(compare / "x.png")));
    QStringList results;
    const win::ModalHandler pages = win::setModalHandler(nullptr);
    win::setModalHandler([&](const win::ModalRequest& request) {
        // The result dialog's third line counts the differing pairs.
        if (request.kind == win::ModalRequest::Kind::Dialog && request.caption == QStringLiteral("Message")) {
            QStringList labels;
            for (QLabel* label : request.dialog->findChildren<QLabel*>()) labels << label->text();
            results << labels.value(2);
        }
        return pages(request);
    });
    Init(0);
    Show(Q(source / "x.png"));
    struct Case {
        int taisyo;
        QString result;
    };
    // The 0..10 rectangle covers (5, 5). With flag 0 the run counts 0 of 1 pairs as differing;
    // with flag 1 it counts 1 of 1.
    for (const Case& c : {Case{0, QStringLiteral("  0/  1")}, Case{1, QStringLiteral("  1/  1")}}) {
        page_.m_vecHani = {{c.taisyo, 0, 0, 10, 10}};
        // Each round saves the rectangle, then a fresh compare page runs over the two folders.
        page_.OnBnClickedBtnSave();
        CComparePage run;
        run.m_nCompareMode = 1;
        run.Create(nullptr);
        run.Bind(&document_);
        run.InitDialog();
        run.Edit(1020)->setText(Q(source));
        run.Edit(1021)->setText(Q(compare));
        run.Edit(1022)->setText(Q(out));
        // A different output name for each round.
        run.Edit(1023)->setText(QStringLiteral("image%1.xlsx").arg(c.taisyo));
        run.OnBnClickedBtnSubmit();
        ASSERT_FALSE(results.isEmpty());
        // takeLast ties each round's check to its own result dialog.
        EXPECT_EQ(results.takeLast(), c.result) << c.taisyo;
    }
    win::setModalHandler(pages);
}

TEST_F(PagesTest, ViewHoldsBothInstancesAndTheStatusBarFollowsTheMouse) {
    CMOBRIXView* view = Start(QStringLiteral("p"));
    ASSERT_TRUE(view);
    // The view builds two pages of the same class, one per mode; only the individual one shows the
    // name box.
    auto* common = static_cast<CSetCompImgPage*>(view->m_pgImageCommon);
    auto* individual = static_cast<CSetCompImgPage*>(view->m_pgImageIndividual);
    EXPECT_EQ(common->m_bCommonMode, 1);
    EXPECT_EQ(individual->m_bCommonMode, 0);
    EXPECT_TRUE(common->m_edtName->isHidden());
    EXPECT_FALSE(individual->m_edtName->isHidden());

    // Selecting this node makes the individual page visible.
    view->m_ctrlTree->setCurrentItem(view->NodeItem(5));
    ASSERT_TRUE(individual->isVisible());
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString path = Q(testsupport::freshDir("img") / "a.png");
    ASSERT_TRUE(image.save(path));
    individual->m_stcPicture->resize(300, 600);  // scale 0.75
    individual->m_edtImageFile->setText(path);
    individual->OnBnClickedBtnShowFile();
    const QPoint frame = individual->m_stcPicture->pos();
    // 400 x 300 in 300 x 600 fits by width at scale 0.75. Offset 75 is pixel 100, and offset 300
    // is pixel 400, the last one shown; 301 is past the picture and blanks the pane.
    const std::pair<QPoint, QString> cases[] = {
        {{75, 75}, QStringLiteral(" X : 100 Y: 100")},
        {{300, 0}, QStringLiteral(" X : 400 Y: 0")},
        {{301, 0}, QStringLiteral(" ")},
    };
    for (const auto& [offset, text] : cases) {
        individual->OnMouseMove(frame + offset);
        EXPECT_EQ(app_->MainFrame()->PaneText(), text) << text.toStdString();
    }

    // Leaving the page (a click on another node) leaves no position behind.
    QTest::mouseMove(individual, frame + QPoint(75, 75));
    EXPECT_EQ(app_->MainFrame()->PaneText(), QStringLiteral(" X : 100 Y: 100"));
    QTreeWidget* tree = view->m_ctrlTree;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(view->NodeItem(4)).center());
    ASSERT_TRUE(common->isVisible());
    EXPECT_EQ(app_->MainFrame()->PaneText(), QStringLiteral(" "));
}

}  // namespace
}  // namespace pagestest
