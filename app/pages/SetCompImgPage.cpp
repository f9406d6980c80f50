// The image settings page: its controls and its binding to the project.
#include "SetCompImgPage.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ComText.h"
#include "ShellLog.h"
#include "engine/image/ImageDecode.h"
#include "win/pickers.h"
#include "win/strings.h"
#include "win/waitcursor.h"

using VelmoraIMAGE::HaniList;
using VelmoraIMAGE::stSetHani;

namespace {

// The rectangles of a common or individual set, in list order.
template <class Set>
HaniList ReadHani(Set* set) {
    HaniList list;
    // The count is read once and each index from 0 to count-1 is fetched with its four edges and
    // its flag, so the list keeps the set's order and a count of 0 gives an empty list.
    const long count = set->GetCountSetHani();
    for (long i = 0; i < count; ++i) {
        LONG left = 0, top = 0, right = 0, bottom = 0;
        VARIANT_BOOL flag = 0;
        set->GetSetHani(i, &left, &top, &right, &bottom, &flag);
        list.push_back({qint32(flag), left, top, right, bottom});  // the flag widened with its sign
    }
    return list;
}

template <class Set>
void WriteHani(Set* set, const HaniList& list) {
    // Replaces rather than merges: every stored rectangle goes first and the list is appended in
    // order, so afterwards the set holds exactly the list, and an empty list leaves it with none.
    set->DeleteAllSetHani();
    // The flag is narrowed through qint16 before it becomes a VARIANT_BOOL, the reverse of
    // ReadHani's widening: VARIANT_TRUE read as -1 is stored again as -1, and 0 as 0.
    for (const stSetHani& h : list) set->AddSetHani(h.Left, h.Top, h.Right, h.Bottom, VARIANT_BOOL(qint16(h.Taisyo)));
}

template <class Set>
bool HaniDiffers(Set* set, const HaniList& list) {
    // Differing counts decide at once without reading any rectangle; equal counts read the whole
    // stored list and compare it index by index, so the same rectangles in another order count as
    // a change and two empty lists are equal.
    if (set->GetCountSetHani() != long(list.size())) return true;
    const HaniList stored = ReadHani(set);
    for (size_t i = 0; i < list.size(); ++i) {
        const stSetHani &a = stored[i], &b = list[i];
        if (a.Left != b.Left || a.Top != b.Top || a.Right != b.Right || a.Bottom != b.Bottom || a.Taisyo != b.Taisyo)
            return true;
    }
    return false;
}

QString Text(BSTR text) {
    // Takes ownership of `text`: it is copied by its length prefix rather than up to a null and
    // then freed, so the caller must not free it again; a null BSTR gives an empty QString.
    QString result = text ? QString::fromUtf16(text, SysStringLen(text)) : QString();
    SysFreeString(text);
    return result;
}

// The controls of the individual instance only.
constexpr int kIndividualControls[] = {1016, 1034, 1010, 1031, 1011, 1012, 1032, 1013, 1033, 1002};

}  // namespace

QString ImageFileFilter(const QString& extensionsImg) {
    QStringList patterns;
    for (const QString& entry : extensionsImg.split(u':', Qt::SkipEmptyParts)) patterns << QStringLiteral("*.") + entry;
    const QString pattern = patterns.isEmpty() ? QStringLiteral("*") : patterns.join(u' ');
    return QStringLiteral("画像ファイル (") + pattern + u')';
}

CSetCompImgPage::CSetCompImgPage() : CParentPage(315, 393, 358) {
    AddLabel(QStringLiteral("画像ファイル"), 0, Units(3, 6, 44, 8));
    m_edtImageFile = AddEdit(1030, Units(48, 3, 232, 14));
    QPushButton* select = AddButton(QStringLiteral("..."), 1003, Units(283, 3, 16, 14));
    QPushButton* show = AddButton(QStringLiteral("表示"), 1029, Units(302, 3, 30, 14));
    show->setDefault(true);
    AddLabel(QStringLiteral("設定ｺｰﾄﾞ"), 1016, Units(3, 23, 44, 8));
    m_edtCode = AddEdit(1034, Units(48, 20, 60, 14));
    m_edtCode->setReadOnly(true);
    AddLabel(QStringLiteral("設定名"), 1010, Units(116, 23, 28, 8));
    m_edtName = AddEdit(1031, Units(146, 20, 186, 14));
    AddLabel(QStringLiteral("画像説明文字"), 1011, Units(3, 40, 44, 8));
    AddLabel(QStringLiteral("第1"), 1012, Units(48, 40, 12, 8));
    m_edtEvidence1 = AddEdit(1032, Units(62, 37, 124, 14));
    AddLabel(QStringLiteral("第2"), 1013, Units(194, 40, 12, 8));
    m_edtEvidence2 = AddEdit(1033, Units(208, 37, 124, 14));
    AddLabel(QStringLiteral("比較範囲設定"), 0, Units(3, 61, 60, 8));
    m_chkCommon = new QCheckBox(QStringLiteral("共通設定適用"), this);
    // The check box and the picture frame are made directly, so they get their numeric object
    // names by hand; Control() finds widgets by these names, and ShowCtrl hides the check box as
    // id 1002.
    m_chkCommon->setObjectName(QStringLiteral("1002"));
    m_chkCommon->setGeometry(Units(72, 59, 80, 10));
    m_stcPicture = new QWidget(this);
    m_stcPicture->setObjectName(QStringLiteral("1000"));
    m_stcPicture->setGeometry(Units(3, 72, 322, 283));
    m_stcPicture->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_btnDeleteHani = AddButton(QStringLiteral("全対象範囲\n削除"), 1007, Units(329, 72, 56, 24));
    m_btnDeleteHanigai = AddButton(QStringLiteral("全対象外範囲\n削除"), 1009, Units(329, 100, 56, 24));
    m_btnSave = AddButton(QStringLiteral("保存"), 1015, Units(329, 323, 56, 14));
    m_btnDelete = AddButton(QStringLiteral("削除"), 1014, Units(329, 341, 56, 14));

    setMouseTracking(true);
    connect(select, &QPushButton::clicked, this, &CSetCompImgPage::OnBnClickedBtnSelectFile);
    connect(show, &QPushButton::clicked, this, &CSetCompImgPage::OnBnClickedBtnShowFile);
    connect(m_btnSave, &QPushButton::clicked, this, &CSetCompImgPage::OnBnClickedBtnSave);
    connect(m_btnDelete, &QPushButton::clicked, this, &CSetCompImgPage::OnBnClickedBtnDelete);
    connect(m_chkCommon, &QCheckBox::clicked, this, &CSetCompImgPage::OnBnClickedChkCommon);
    connect(m_btnDeleteHani, &QPushButton::clicked, this, &CSetCompImgPage::OnBnClickedBtnDeleteHani);
    connect(m_btnDeleteHanigai, &QPushButton::clicked, this, &CSetCompImgPage::OnBnClickedBtnDeleteHanigai);
    // Typing changes nothing by itself; the Save button follows.
    for (QLineEdit* e : {m_edtName, m_edtEvidence1, m_edtEvidence2})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateSaveStateLater(); });
    // The page filters its own events and those of every child existing at this point; a child
    // created after this loop would not be filtered, so the loop has to stay after the last
    // control is built.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

void CSetCompImgPage::DoDataExchange() {
    CParentPage::DoDataExchange();
    Trace("CSetCompImgPage::DoDataExchange");
}

// The id is matched as decimal text against object names; findChild gives null when nothing
// matches, so each id passed in must name an existing child.
QWidget* CSetCompImgPage::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

// The record key drops the folder: "C:/a/x.bmp" and "D:/b/x.bmp" both give "x.bmp" and so share
// one record, and an empty current path gives an empty key.
QString CSetCompImgPage::Key() const { return QFileInfo(m_strCurrentPath).fileName(); }

VelmoraLib::IImageIndividualSetsPtr CSetCompImgPage::ImageSets() const { return m_pProject->GetImageIndividualSets(); }

BOOL CSetCompImgPage::InitDialog() {
    return Guarded("CSetCompImgPage::InitDialog", [this]() -> BOOL {
        m_nSelect = -1;
        // The repaint area runs from the page's left edge to 5 pixels past the picture frame on
        // the other three sides: a frame at (10,120) sized 500×400 has right 509 and bottom 519,
        // giving the rectangle from (0,115) to (514,524).
        m_rcRepaint = QRect(QPoint(0, m_stcPicture->y() - 5),
                            QPoint(m_stcPicture->geometry().right() + 5, m_stcPicture->geometry().bottom() + 5));
        const BOOL result = CParentPage::InitDialog();
        if (!result) {
            Trace("CSetCompImgPage::InitDialog_InitFalse");
            return result;
        }
        ShowCtrl();
        m_bAddHani = m_bAddHanigai = FALSE;
        m_bDeleteEnable = FALSE;
        UpdateSaveStateLater();
        Trace("CSetCompImgPage::InitDialog");
        return result;
    }, FALSE);
}

void CSetCompImgPage::ShowCtrl() {
    Guarded("CSetCompImgPage::ShowCtrl", [this] {
        // Common mode hides every id in kIndividualControls, the check box 1002 included; the
        // individual mode shows them all.
        for (int id : kIndividualControls) Control(id)->setVisible(!m_bCommonMode);
        Trace("CSetCompImgPage::ShowCtrl");
        return true;
    }, false);
}

void CSetCompImgPage::OnBnClickedBtnSelectFile() {
    Guarded("CSetCompImgPage::OnBnClickedBtnSelectFile", [this] {
        const QString filter = ImageFileFilter(FromBstr(m_pProject->GetExtensionsImg()));
        QString chosen;
        if (!win::GetOpenFilePath(this, QString(), m_edtImageFile->text(), filter, chosen)) {
            Trace("CSetCompImgPage::OnBnClickedBtnSelectFile_NoIDOK");
            return true;
        }
        m_edtImageFile->setText(chosen);
        Trace("CSetCompImgPage::OnBnClickedBtnSelectFile");
        return true;
    }, false);
}

void CSetCompImgPage::OnBnClickedBtnShowFile() {
    Guarded("CSetCompImgPage::OnBnClickedBtnShowFile", [this] {
        const QString typed = m_edtImageFile->text();
        // An empty name shows a message and opens the picker, but even a picked file is not loaded
        // here: Show has to be clicked again.
        if (typed.isEmpty()) {
            win::AppMessageBox(QStringLiteral("ファイル名が入力されていません。"), MB_OK);
            Trace("CSetCompImgPage::OnBnClickedBtnShowFile_FileNameIsEmpty");
            OnBnClickedBtnSelectFile();
            return true;
        }
        // isFile is false for a folder as well as for a missing path, so both are refused with
        // message 117 and focus goes back to the edit.
        if (!QFileInfo(typed).isFile()) {
            win::AppMessageBox(117, MB_OK);
            m_edtImageFile->setFocus();
            Trace("CSetCompImgPage::OnBnClickedBtnShowFile_FileNameExists");
            return true;
        }
        // The common instance asks no save question; it reads the common rectangles only while no
        // file is current, so rectangles being edited stay in place when another image is shown.
        if (m_bCommonMode) {
            if (m_strCurrentPath.isEmpty()) SetDataToCtrl();
        } else {
            // The edit and the current path go back to the image on show before Save(TRUE), so its
            // change test and Key() judge the shown file's record, not the one just typed.
            if (!m_strShownPath.isEmpty()) {
                m_edtImageFile->setText(m_strShownPath);
                m_strCurrentPath = m_strShownPath;
            }
            const int answer = Save(TRUE);
            m_strCurrentPath = typed;
            // On cancel the typed text returns to the edit while the old image stays shown, so
            // IsCheckCtrlData refuses to save until the two names agree again.
            if (answer == IDCANCEL) {
                m_edtImageFile->setText(typed);
                Trace("CSetCompImgPage::OnEnKillfocusEdtImageFaile_Cancel");
                return true;
            }
            SetDataToCtrl();
        }
        LoadShownImage(typed);
        return true;
    }, false);
}

void CSetCompImgPage::LoadShownImage(const QString& path) {
    m_strCurrentPath = m_strShownPath = path;
    m_edtImageFile->setText(path);
    VelmoraIMAGE::ImageFileRead read;
    {
        // Decoding, composing and scaling a large image take a while; the
        // first paint is made here, under the wait cursor, not after it.
        CWaitCursor wait;
        read = ReadPicture(path);
        if (read.Result == VelmoraIMAGE::ImageReadResult::Ok) {
            m_bShowImage = TRUE;
            if (m_vecHani.empty()) {
                m_bAddHanigai = TRUE;
                m_bAddHani = FALSE;
            }
        }
        // Repaint also refreshes the buttons; QWidget::repaint() then paints at once rather than
        // queueing, so the frame is drawn before the wait cursor ends.
        Repaint();
        repaint();
    }
    if (read.Result != VelmoraIMAGE::ImageReadResult::Ok) {
        // Only an image over the size ceiling is said: it is an image, and
        // the empty frame alone would not tell why it is not shown.
        if (read.Result == VelmoraIMAGE::ImageReadResult::TooLarge)
            win::AppMessageBox(VelmoraIMAGE::ImageReadMessage(QStringLiteral("画像ファイル"), path, read),
                               MB_ICONEXCLAMATION);
        Trace("CSetCompImgPage::OnBnClickedBtnShowFile_ImageLoad");
        return;
    }
    Trace("CSetCompImgPage::OnBnClickedBtnShowFile");
}

VelmoraIMAGE::ImageFileRead CSetCompImgPage::ReadPicture(const QString& path) {
    // The old picture is released before decoding, so two large images are never held together,
    // and a failed read leaves the page with none.
    DropPicture();
    VelmoraIMAGE::ImageFileRead read = VelmoraIMAGE::ReadImageFile(path);
    if (read.Result == VelmoraIMAGE::ImageReadResult::Ok) {
        // The image is moved out of `read`, so after success the returned value no longer holds
        // it; callers use its Result and, on failure, the message details.
        m_Image = std::move(read.Image);
        m_picture.SetImage(m_Image);
        m_rcDisplay = imageset::FitImage(m_stcPicture->size(), m_Image.size());
    }
    return read;
}

void CSetCompImgPage::DropPicture() {
    m_Image = QImage();
    m_picture.SetImage(QImage());
    m_rcDisplay = {};
}

BOOL CSetCompImgPage::SetDataToCtrl() {
    return Guarded("CSetCompImgPage::SetDataToCtrl", [this]() -> BOOL {
        // The lists, the selection and Delete are reset first, so an early return below leaves an
        // empty page rather than the previous file's rectangles.
        m_vecCommonHani.clear();
        m_vecHani.clear();
        m_nSelect = -1;
        m_bDeleteEnable = FALSE;
        if (!m_pProject) return TRUE;
        const QString key = Key();
        m_vecCommonHani = ReadHani(m_pProject->GetImageCommonSet().GetInterfacePtr());
        if (m_bCommonMode) {
            m_vecHani = m_vecCommonHani;
            // Delete is offered in common mode only with a current file and at least one
            // rectangle: before any image is shown the key is empty, so Delete stays off even with
            // three common rectangles.
            m_bDeleteEnable = !key.isEmpty() && !m_vecHani.empty();
            Repaint();
            Trace("CSetCompImgPage::SetDataToCtrl_Com");
            return TRUE;
        }
        QString code, name, evidence1, evidence2;
        bool common = true;
        VelmoraLib::IFileIndividualSetPtr record;
        const HRESULT found =
            m_pProject->GetFileIndividualSets()->get_FileIndividualSetByFileName(ToBstr(key).GetBSTR(), &record);
        // A failed lookup ends here with FALSE; S_FALSE or a null record both mean no record and
        // keep the defaults: empty texts and the box ticked.
        if (FAILED(found)) {
            Trace("CSetCompImgPage::SetDataToCtrl_GetFileNameERR");
            return FALSE;
        }
        if (found == S_OK && record) {
            evidence1 = FromBstr(record->GetEvidenceString1());
            evidence2 = FromBstr(record->GetEvidenceString2());
            // Any flag but "2", an empty one included, reads as ticked; GetIndividualFromCtrl
            // writes "1" for ticked and "2" for unticked.
            common = FromBstr(record->GetImgComSetFlag()) != QStringLiteral("2");
            VelmoraLib::IImageIndividualSetPtr setting;
            const HRESULT hr = ImageSets()->get_ImageIndividualSetByCD(record->GetIndividualSetCD().GetBSTR(), &setting);
            if (FAILED(hr)) {
                Trace("CSetCompImgPage::SetDataToCtrl_GetCDERR");
                return FALSE;
            }
            // A record whose code names no setting still shows its two evidence texts, but code,
            // name and rectangles stay empty; Delete is offered either way.
            if (hr == S_OK && setting) {
                code = FromBstr(setting->GetCD());
                name = FromBstr(setting->GetName());
                m_vecHani = ReadHani(setting.GetInterfacePtr());
            }
            m_bDeleteEnable = TRUE;
        }
        m_edtCode->setText(code);
        m_edtName->setText(name);
        m_edtEvidence1->setText(evidence1);
        m_edtEvidence2->setText(evidence2);
        // setChecked does not emit clicked, so OnBnClickedChkCommon does not run; the Repaint
        // below covers what it would do.
        m_chkCommon->setChecked(common);
        Repaint();
        Trace("CSetCompImgPage::SetDataToCtrl_Individual");
        return TRUE;
    }, FALSE);
}

BOOL CSetCompImgPage::IsCheckCtrlData() {
    return Guarded("CSetCompImgPage::IsCheckCtrlData", [this]() -> BOOL {
        if (m_bDelete) {
            Trace("CSetCompImgPage::IsCheckCtrlData_DEL");
            return TRUE;
        }
        m_strCurrentPath = m_edtImageFile->text();
        if (!m_bCommonMode && m_strCurrentPath.isEmpty()) {
            win::AppMessageBox(113, MB_ICONEXCLAMATION);
            m_edtImageFile->setFocus();
            Trace("CSetCompImgPage::IsCheckCtrlData_IsEmpty");
            return FALSE;
        }
        // Only a shown image is compared: shown "a.bmp" with "b.bmp" typed is refused, while
        // before any image is shown any name passes, without the file being checked to exist.
        if (!m_strShownPath.isEmpty() && m_strShownPath != m_strCurrentPath) {
            win::AppMessageBox(QStringLiteral("表示されているファイルとファイル名が不一致です。"), MB_OK);
            m_edtImageFile->setFocus();
            Trace("CSetCompImgPage::IsCheckCtrlData_FileNameNotEqual");
            return FALSE;
        }
        Trace("CSetCompImgPage::IsCheckCtrlData");
        return TRUE;
    }, FALSE);
}

BOOL CSetCompImgPage::GetDataFromCtrl() {
    return Guarded("CSetCompImgPage::GetDataFromCtrl", [this]() -> BOOL {
        if (!CParentPage::GetDataFromCtrl()) {
            Trace("CSetCompImgPage::GetDataFromCtrl_CParentPage::GetDataFromCtrl_False");
            return FALSE;
        }
        if (m_bCommonMode) {
            VelmoraLib::IImageCommonSetPtr common = m_pProject->GetImageCommonSet();
            // In common mode a delete empties the whole common set through ClearData, while a save
            // replaces its rectangles with the page's list.
            if (m_bDelete) {
                common->ClearData();
                Trace("CSetCompImgPage::GetDataFromCtrl_Common_DEL");
            } else {
                WriteHani(common.GetInterfacePtr(), m_vecHani);
                Trace("CSetCompImgPage::GetDataFromCtrl_Common_UP");
            }
            Trace("CSetCompImgPage::GetDataFromCtrl");
            return TRUE;
        }
        if (m_bDelete) {
            if (!DeleteIndividual()) return FALSE;
            Trace("CSetCompImgPage::GetDataFromCtrl_Individual_DEL");
        } else if (!GetIndividualFromCtrl()) {
            return FALSE;
        }
        Trace("CSetCompImgPage::GetDataFromCtrl");
        return TRUE;
    }, FALSE);
}

bool CSetCompImgPage::DeleteIndividual() {
    // Removes the current key's record, then its setting only when no remaining record names the
    // same code: two files sharing code X keep setting X after one of them is deleted.
    const _bstr_t key = ToBstr(Key());
    VelmoraLib::IFileIndividualSetsPtr files = m_pProject->GetFileIndividualSets();
    VelmoraLib::IFileIndividualSetPtr record;
    if (FAILED(files->get_FileIndividualSetByFileName(key.GetBSTR(), &record))) return false;
    const QString code = record ? FromBstr(record->GetIndividualSetCD()) : QString();
    files->DeleteByFileName(key);
    if (!code.isEmpty() && files->FindDataByIndividualSetCD(ToBstr(code)) == -1) ImageSets()->DeleteByCD(ToBstr(code));
    return true;
}

bool CSetCompImgPage::GetIndividualFromCtrl() {
    const _bstr_t key = ToBstr(Key());
    QString code = m_edtCode->text();
    VelmoraLib::IFileIndividualSetsPtr files = m_pProject->GetFileIndividualSets();
    VelmoraLib::IImageIndividualSetsPtr images = ImageSets();
    VelmoraLib::IFileIndividualSetPtr record;
    if (FAILED(files->get_FileIndividualSetByFileName(key.GetBSTR(), &record))) {
        Trace("CSetCompImgPage::GetDataFromCtrl_Individual_UP_FAILED_getFile");
        return false;
    }
    // The code is settled before anything changes: the record's own code
    // when its setting exists (the code box is empty until the page
    // reloads), else a new one; none to be had leaves the project as it is.
    if (code.isEmpty() && record) {
        const _bstr_t stored = record->GetIndividualSetCD();
        VelmoraLib::IImageIndividualSetPtr setting;
        if (stored.length() > 0 && images->get_ImageIndividualSetByCD(stored.GetBSTR(), &setting) == S_OK && setting)
            code = FromBstr(stored);
    }
    if (code.isEmpty()) {
        BSTR made = nullptr;
        // raw_CreateCD returns the HRESULT rather than raising it; Text takes the BSTR and frees
        // it whether or not the call succeeded.
        const HRESULT hr = images->raw_CreateCD(&made);
        code = Text(made);
        if (hr != S_OK || code.isEmpty()) {
            Trace("CSetCompImgPage::GetDataFromCtrl_Individual_UP_FAILED_CreateCD");
            return false;
        }
    }
    if (!record) {
        if (FAILED(record.CreateInstance(__uuidof(VelmoraLib::FileIndividualSet)))) {
            Trace("CSetCompImgPage::GetDataFromCtrl_Individual_UP_FAILED_CreateFile");
            return false;
        }
        files->Add(record);
        record->PutFileName(key);
    }
    // These values are written over an existing record as well, so a record found by name whose
    // setting was missing ends up pointing at the newly created code.
    record->PutIndividualSetCD(ToBstr(code));
    record->PutEvidenceString1(ToBstr(m_edtEvidence1->text()));
    record->PutEvidenceString2(ToBstr(m_edtEvidence2->text()));
    record->PutImgComSetFlag(ToBstr(m_chkCommon->isChecked() ? QStringLiteral("1") : QStringLiteral("2")));
    VelmoraLib::IImageIndividualSetPtr setting;
    const HRESULT hr = images->get_ImageIndividualSetByCD(record->GetIndividualSetCD().GetBSTR(), &setting);
    if (FAILED(hr)) {
        Trace("CSetCompImgPage::GetDataFromCtrl_Individual_UP_FAILED_getImage");
        return false;
    }
    if (hr != S_OK || !setting) {
        if (FAILED(setting.CreateInstance(__uuidof(VelmoraLib::ImageIndividualSet)))) {
            Trace("CSetCompImgPage::GetDataFromCtrl_Individual_UP_FAILED_CreateImage");
            return false;
        }
        images->Add(setting);
        setting->PutCD(record->GetIndividualSetCD());
    }
    setting->PutName(ToBstr(m_edtName->text()));
    WriteHani(setting.GetInterfacePtr(), m_vecHani);
    return true;
}

BOOL CSetCompImgPage::IsChangeData() {
    return Guarded("CSetCompImgPage::IsChangeData", [this]() -> BOOL {
        if (!m_pProject) return FALSE;
        if (m_bDelete) {
            Trace("CSetCompImgPage::IsChangeData_DEL");
            return TRUE;
        }
        if (m_bCommonMode) {
            VelmoraLib::IImageCommonSetPtr common = m_pProject->GetImageCommonSet();
            if (common->GetCountSetHani() != long(m_vecHani.size())) {
                Trace("CSetCompImgPage::IsChangeData_ComCountChange");
                return TRUE;
            }
            if (HaniDiffers(common.GetInterfacePtr(), m_vecHani)) {
                Trace("CSetCompImgPage::IsChangeData_ComHanisizeChange");
                return TRUE;
            }
            Trace("CSetCompImgPage::IsChangeData");
            return FALSE;
        }
        if (m_strCurrentPath.isEmpty()) {
            Trace("CSetCompImgPage::IsChangeData_IsEmpty");
            return FALSE;
        }
        return IsIndividualChanged();
    }, FALSE);
}

bool CSetCompImgPage::IsIndividualChanged() {
    const QString name = m_edtName->text(), evidence1 = m_edtEvidence1->text(), evidence2 = m_edtEvidence2->text();
    const QString flag = m_chkCommon->isChecked() ? QStringLiteral("1") : QStringLiteral("2");
    VelmoraLib::IFileIndividualSetPtr record;
    const HRESULT found = m_pProject->GetFileIndividualSets()->get_FileIndividualSetByFileName(ToBstr(Key()).GetBSTR(), &record);
    if (FAILED(found)) {
        Trace("CSetCompImgPage::IsChangeData_GetfileSet_FAILED");
        return false;
    }
    // Without a record the page counts as changed as soon as it differs from a blank new file: a
    // typed name alone, the box unticked, or a single rectangle each make it changed.
    if (found != S_OK || !record) {
        const bool unchanged = name.isEmpty() && evidence1.isEmpty() && evidence2.isEmpty() &&
                               m_chkCommon->isChecked() && m_vecHani.empty();
        Trace(unchanged ? "CSetCompImgPage::IsChangeData_Newfile_NoChange" : "CSetCompImgPage::IsChangeData_Newfile_Change");
        return !unchanged;
    }
    VelmoraLib::IImageIndividualSetPtr setting;
    const HRESULT hr = ImageSets()->get_ImageIndividualSetByCD(record->GetIndividualSetCD().GetBSTR(), &setting);
    if (FAILED(hr)) {
        Trace("CSetCompImgPage::IsChangeData_GetImageSet_FAILED");
        return false;
    }
    if (hr != S_OK || !setting) {
        Trace("CSetCompImgPage::IsChangeData_NewImage");
        return true;
    }
    // The scalar fields and the rectangle count are compared first; only when all of them match
    // does HaniDiffers read every stored rectangle.
    if (name != FromBstr(setting->GetName()) || evidence1 != FromBstr(record->GetEvidenceString1()) ||
        evidence2 != FromBstr(record->GetEvidenceString2()) || flag != FromBstr(record->GetImgComSetFlag()) ||
        setting->GetCountSetHani() != long(m_vecHani.size())) {
        Trace("CSetCompImgPage::IsChangeData_ImageSet_Change");
        return true;
    }
    if (HaniDiffers(setting.GetInterfacePtr(), m_vecHani)) {
        Trace("CSetCompImgPage::IsChangeData_ImageHani_Change");
        return true;
    }
    Trace("CSetCompImgPage::IsChangeData");
    return false;
}

void CSetCompImgPage::OnBnClickedBtnSave() {
    Guarded("CSetCompImgPage::OnBnClickedBtnSave", [this] {
        // The delete flag is captured before SaveData, so the outcome of this save decides Delete,
        // whatever SaveData leaves in m_bDelete.
        const int deleting = m_bDelete;
        if (!SaveData()) return true;
        if (!deleting) m_bDeleteEnable = TRUE;
        // In common mode Delete is also off when the saved common set holds no rectangles: saving
        // an empty list leaves nothing to delete.
        if (m_bCommonMode && m_pProject->GetImageCommonSet()->GetCountSetHani() == 0) m_bDeleteEnable = FALSE;
        m_bAddHani = m_bAddHanigai = FALSE;
        UpdateSaveStateLater();
        UpdateCursor();
        Trace("CSetCompImgPage::OnBnClickedBtnSave");
        return true;
    }, false);
}

void CSetCompImgPage::OnBnClickedBtnDelete() {
    Guarded("CSetCompImgPage::OnBnClickedBtnDelete", [this] {
        if (win::AppMessageBox(QStringLiteral("設定情報を削除します。よろしいですか？"), MB_OKCANCEL) != IDOK)
            return true;
        if (!m_bCommonMode)
            for (QLineEdit* e : {m_edtCode, m_edtName, m_edtEvidence1, m_edtEvidence2}) e->clear();
        m_vecHani.clear();
        m_nSelect = -1;
        m_bShowImage = FALSE;
        m_bAddHani = m_bAddHanigai = FALSE;
        // Only page state changes here; the stored setting goes when Save runs GetDataFromCtrl
        // with m_bDelete set.
        m_bDelete = 1;
        m_bDeleteEnable = FALSE;
        Repaint(m_rcRepaint);
        Trace("CSetCompImgPage::OnBnClickedBtnDelete");
        return true;
    }, false);
}

void CSetCompImgPage::OnBnClickedChkCommon() { Repaint(); }
