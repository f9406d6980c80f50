/*
 * Edits the text-compare setting of one sample file and binds it to the project. The page shows
 * the chosen file's lines in a read-only view. Two wizards, fixed-length and CSV, each followed by
 * an exclusion-rule page, build a layout in the page's members. SetDataToCtrl loads those members
 * from the file's record, keyed by the file name without folder, and from the text setting that
 * record's code names; WriteSetting and DeleteSetting write them back, and IsChangeData compares
 * them field by field with what is stored. m_csShowFileName holds the file shown, m_bWizardResult
 * marks a finished wizard not yet saved, and m_bDelete a delete waiting for Save.
 */
#include "SetCompTxtPage.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ComText.h"
#include "PageIcons.h"
#include "ShellLog.h"
#include "common/IntegerValue.h"
#include "common/PathHelpers.h"
#include "engine/textline/TextFile.h"
#include "textset/ChangePropertySheetFont.h"
#include "textset/SetCompCsvDlg.h"
#include "textset/SetCompFileDlg.h"
#include "win/pickers.h"
#include "win/shell.h"
#include "win/strings.h"

namespace {

// Asked when the wizard of the other file type is opened over a held layout; OK discards the held
// setting, while Cancel keeps it and opens nothing.
const QString kCsvQuestion = QStringLiteral("CSVファイルとして設定されています。\n設定情報を廃棄しでもよろしいでしょうか？");
const QString kFixedQuestion =
    QStringLiteral("固定長ファイルとして設定されています。\n設定情報を廃棄しでもよろしいでしょうか？");

// One filter of the class library's form ("name|pattern") in Qt's form:
// the patterns in parentheses, "*.*" as "*" so names without a dot show.
QString QtFilter(const QString& name, const QString& pattern) {
    QStringList patterns = pattern.split(u';', Qt::SkipEmptyParts);
    for (QString& entry : patterns)
        if (entry == QStringLiteral("*.*")) entry = QStringLiteral("*");
    QString label = name;
    // A trailing parenthesised part of the label is dropped before Qt's patterns are added:
    // "すべてのファイル (*.*)" with "*.*" gives "すべてのファイル (*)"; a "(" at the very start is kept.
    const qsizetype open = label.lastIndexOf(u'(');
    if (open > 0) label = label.left(open).trimmed();
    return label + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

QString FileNameOf(const QString& path) { return VelmoraCOMMON::GetFileName(path); }

int Message(const QString& text, UINT type = MB_OK) { return win::AppMessageBox(text, type); }

// The two lookups the page tests itself: S_OK, S_FALSE (none) or a failure.
HRESULT FindRecord(VelmoraLib::IFileIndividualSets* records, const QString& fileName,
                   VelmoraLib::IFileIndividualSetPtr& record) {
    _bstr_t name = ToBstr(fileName);
    return records->get_FileIndividualSetByFileName(name.GetBSTR(), &record);
}

HRESULT FindSetting(VelmoraLib::ITextSets* settings, const _bstr_t& code, VelmoraLib::ITextSetPtr& setting) {
    // The code is copied because GetBSTR is a non-const member of _bstr_t.
    _bstr_t copy = code;
    return settings->get_TextSetByCD(copy.GetBSTR(), &setting);
}

}  // namespace

CSetCompTxtPage::CSetCompTxtPage() : CParentPage(314, 374, 360) {
    auto label = [this](const QString& text, int x, int y, int width) { AddLabel(text, 0, Units(x, y, width, 10)); };
    auto edit = [this](int id, int x, int y, int width) { return AddEdit(id, Units(x, y, width, 14)); };
    auto button = [this](const QString& text, int id, int x, int y, int width) {
        return AddButton(text, id, Units(x, y, width, 14));
    };
    label(QStringLiteral("ファイル名"), 19, 10, 40);
    auto* mark = new QLabel(this);
    mark->setPixmap(RequiredMark());
    mark->setGeometry(Units(7, 9, 10, 10));
    m_edtFileName = edit(1046, 62, 8, 240);
    QPushButton* select = button(QStringLiteral("..."), 1003, 305, 8, 18);
    QPushButton* show = button(QStringLiteral("表示"), 1029, 327, 8, 40);
    label(QStringLiteral("設定ｺｰﾄﾞ"), 19, 30, 40);
    m_edtCode = edit(1034, 62, 28, 60);
    m_edtCode->setReadOnly(true);
    m_edtCode->setAlignment(Qt::AlignCenter);
    label(QStringLiteral("設定名"), 134, 30, 30);
    m_edtName = edit(1031, 166, 28, 201);
    m_edtView = new QPlainTextEdit(this);
    m_edtView->setObjectName(QStringLiteral("1049"));
    m_edtView->setReadOnly(true);
    // Lines never wrap, so each sample line keeps one row and the columns of a fixed-length file
    // line up.
    m_edtView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edtView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edtView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edtView->setGeometry(Units(7, 50, 360, 280));
    QPushButton* fixed = button(QStringLiteral("編集（固定長）"), 1050, 7, 338, 70);
    QPushButton* csv = button(QStringLiteral("編集（CSV）"), 1032, 81, 338, 70);
    m_btnSave = button(QStringLiteral("保存"), 1033, 263, 338, 50);
    m_btnDelete = button(QStringLiteral("削除"), 1035, 317, 338, 50);

    const QList<QWidget*> order{m_edtFileName, select, show, m_edtName, m_edtView, fixed, csv, m_btnSave, m_btnDelete};
    // Tab order is chained pair by pair along this list; the read-only code edit is left out of
    // the chain.
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    connect(select, &QPushButton::clicked, this, &CSetCompTxtPage::OnBnClickedBtnSelectFile);
    connect(show, &QPushButton::clicked, this, &CSetCompTxtPage::OnBnClickedBtnShowFile);
    connect(fixed, &QPushButton::clicked, this, &CSetCompTxtPage::OnBnClickedBtnSetFile);
    connect(csv, &QPushButton::clicked, this, &CSetCompTxtPage::OnBnClickedBtnSetCsv);
    connect(m_btnSave, &QPushButton::clicked, this, &CSetCompTxtPage::OnBnClickedBtnSave);
    connect(m_btnDelete, &QPushButton::clicked, this, &CSetCompTxtPage::OnBnClickedBtnDelete);
    // Each keystroke in the name re-runs the change test, which reads the project, to set Save.
    connect(m_edtName, &QLineEdit::textChanged, this, &CSetCompTxtPage::OnEnChangeEdtName);
}

void CSetCompTxtPage::DoDataExchange() { CParentPage::DoDataExchange(); }

BOOL CSetCompTxtPage::OnInitDialog() {
    CParentPage::OnInitDialog();
    // No wizard result is pending on entry, and Save and Delete stay off until a file is shown or
    // changed.
    m_bWizardResult = 0;
    m_btnSave->setEnabled(false);
    m_btnDelete->setEnabled(false);
    if (!InitDialog()) {
        Trace("CSetCompTxtPage::OnInitDialog_InitFalse");
        return FALSE;
    }
    return TRUE;
}

// Extensions are joined with semicolons and then converted by QtFilter: "txt:csv" gives "テキストファイル
// (*.txt *.csv)". With ExtensionsTxtNone set, an all-files filter follows after ";;", or stands
// alone when the list is empty; without it, an empty list gives "テキストファイル (*)".
QString CSetCompTxtPage::SampleFileFilter(const QString& extensionsTxt, bool extensionsTxtNone) {
    QString pattern;
    for (const QString& entry : extensionsTxt.split(u':', Qt::SkipEmptyParts))
        pattern += (pattern.isEmpty() ? QStringLiteral("*.") : QStringLiteral(";*.")) + entry;
    const QString all = QtFilter(QStringLiteral("すべてのファイル (*.*)"), QStringLiteral("*.*"));
    const QString text = QStringLiteral("テキストファイル");
    if (extensionsTxtNone)
        return pattern.isEmpty() ? all : QtFilter(text, pattern) + QStringLiteral(";;") + all;
    return QtFilter(text, pattern.isEmpty() ? QStringLiteral("*.*") : pattern);
}

void CSetCompTxtPage::OnBnClickedBtnSelectFile() {
    try {
        // A finished but unsaved wizard skips the save question; otherwise a pending change is
        // offered for saving first, and Cancel stops the pick.
        if (!m_bWizardResult && Save(TRUE) == IDCANCEL) {
            Trace("CSetCompTxtPage::OnBnClickedBtnSelectFile_Cancel");
            return;
        }
        const QString filter =
            SampleFileFilter(FromBstr(m_pProject->GetExtensionsTxt()), m_pProject->GetExtensionsTxtNone() != VARIANT_FALSE);
        // No name given: it opens where it was last used, as the system's picker does,
        // else in the folder of the path in the file edit.
        QString start = win::LastOpenFileFolder();
        // Without a remembered folder, the picker starts in the folder of the typed path; a picked
        // file only fills the edit, and Show loads it.
        if (start.isEmpty() && !m_edtFileName->text().isEmpty()) start = QFileInfo(m_edtFileName->text()).absolutePath();
        QString chosen;
        if (win::GetOpenFilePath(this, QStringLiteral("開く"), start, filter, chosen)) {
            m_edtFileName->setText(chosen);
            Trace("CSetCompTxtPage::OnBnClickedBtnSelectFile");
        } else {
            Trace("CSetCompTxtPage::OnBnClickedBtnSelectFile_NoIDOK");
        }
    } catch (const std::exception& error) {
        LogCaught("CSetCompTxtPage::OnBnClickedBtnSelectFile", error);
    } catch (const _com_error& error) {
        LogCaught("CSetCompTxtPage::OnBnClickedBtnSelectFile", error);
    }
}

void CSetCompTxtPage::OnBnClickedBtnShowFile() {
    try {
        // The save question is about the file shown, not the one typed since.
        const QString typed = m_edtFileName->text();
        // The shown name goes back into the edit and into m_csFileName before Save(TRUE), so its
        // change test judges the shown file's setting.
        if (!m_csShowFileName.isEmpty()) {
            m_edtFileName->setText(m_csShowFileName);
            m_csFileName = m_csShowFileName;
        }
        const int answer = Save(TRUE);
        // The typed name returns to the edit whatever the answer, so a cancel keeps it there while
        // the old file stays shown.
        m_edtFileName->setText(typed);
        if (answer == IDCANCEL) {
            Trace("CSetCompTxtPage::OnBnClickedBtnShowFile_Cancel");
            return;
        }
        // The shown name takes the typed text before the check, so the mismatch test passes and
        // only an empty name or a missing file can refuse here.
        m_csShowFileName = m_edtFileName->text();
        if (!IsCheckCtrlData()) return;
        // SetDataToCtrl keys its lookup from m_csFileName, which IsCheckCtrlData has just set from
        // the edit; Delete then follows whether a record was found.
        SetDataToCtrl();
        ReadSampleFile(m_csShowFileName);
        m_btnDelete->setEnabled(m_bSettingExists);
        Trace("CSetCompTxtPage::OnBnClickedBtnShowFile");
    } catch (const std::exception& error) {
        LogCaught("CSetCompTxtPage::OnBnClickedBtnShowFile", error);
    } catch (const _com_error& error) {
        LogCaught("CSetCompTxtPage::OnBnClickedBtnShowFile", error);
    }
}

void CSetCompTxtPage::ReadSampleFile(const QString& path) {
    // The previous lines are dropped first, so nothing of the previous file stays in the list.
    m_arrSampleLines.clear();
    // Decoded as the text run decodes the file, so the layout fits its lines.
    std::vector<QString> lines;
    TextFile::ReadTextLines(path, lines);
    m_arrSampleLines.reserve(static_cast<qsizetype>(lines.size()));
    for (QString& line : lines) m_arrSampleLines.append(std::move(line));
    // One paragraph per line: the widget's own line break, not CR LF.
    m_edtView->setPlainText(m_arrSampleLines.join(u'\n'));
}

void CSetCompTxtPage::PrepareRulePage(CSetCompExclusionDlg& rules, int fileType) const {
    rules.m_csFileName = m_csFileName;
    // The rule page gets the same file name and lines as the first page; held exclusion rules go
    // only when a layout is held, so a new layout starts with none.
    rules.m_arrSampleLines = m_arrSampleLines;
    rules.m_bLayoutPresent = HoldsLayout();
    rules.m_nFileType = fileType;
    if (HoldsLayout()) rules.m_arrExclusion = m_arrExclusion;
}

bool CSetCompTxtPage::RunWizard(CPropertyPage& first, CSetCompExclusionDlg& rules) {
    // The sheet takes both pages by address; they live in the caller's frame, and DoModal returns
    // before they are destroyed. Only Finish counts as done; cancel or close gives false.
    CChangePropertySheetFont sheet(QStringLiteral("テキスト比較設定"), this);
    sheet.AddPage(&first);
    sheet.AddPage(&rules);
    return sheet.DoModal() == ID_WIZFINISH;
}

void CSetCompTxtPage::OnBnClickedBtnSetFile() {
    try {
        if (!IsCheckCtrlData()) return;
        // With nothing shown yet, Show runs first so the sample lines and the stored layout are
        // loaded for the wizard.
        if (m_csShowFileName.isEmpty()) OnBnClickedBtnShowFile();
        // A held CSV layout (type 1) must be given up with OK first; both flags are cleared before
        // the pages are filled, while the held values stay in the members.
        if (HoldsLayout() && m_nFileType == 1) {
            if (Message(kCsvQuestion, MB_OKCANCEL) == IDCANCEL) return;
            m_bSettingExists = false;
            m_bWizardResult = 0;
        }
        CSetCompFileDlg first;
        CSetCompExclusionDlg rules;
        first.m_csFileName = m_csFileName;
        first.m_arrSampleLines = m_arrSampleLines;
        first.m_bLayoutPresent = HoldsLayout();
        // The sample row defaults to "1"; a held layout's own sample row replaces it only when it
        // is not empty.
        first.m_csSampleRow = QStringLiteral("1");
        if (HoldsLayout()) {
            first.m_csTitleRow = m_csTitleRow;
            if (!m_csSampleRow.isEmpty()) first.m_csSampleRow = m_csSampleRow;
            first.m_arrLongs = m_arrLongs;
        }
        PrepareRulePage(rules, 0);
        // The type changes with a finished wizard only: a cancelled one
        // leaves the layout held as it was.
        if (RunWizard(first, rules)) {
            // Finishing cancels a pending delete, sets the type to fixed (0), copies the pages'
            // values into the members and enables Save; nothing reaches the project until Save.
            m_bDelete = 0;
            m_bWizardResult = 1;
            m_nFileType = 0;
            m_csTitleRow = first.m_csTitleRow;
            m_csSampleRow = first.m_csSampleRow;
            m_arrLongs = first.m_arrLongs;
            m_arrExclusion = rules.m_arrExclusion;
            m_btnSave->setEnabled(true);
        }
        Trace("CSetCompTxtPage::OnBnClickedBtnSetFile");
    } catch (const std::exception& error) {
        LogCaught("CSetCompTxtPage::OnBnClickedBtnSetFile", error);
    } catch (const _com_error& error) {
        LogCaught("CSetCompTxtPage::OnBnClickedBtnSetFile", error);
    }
}

void CSetCompTxtPage::OnBnClickedBtnSetCsv() {
    try {
        if (!IsCheckCtrlData()) return;
        if (m_csShowFileName.isEmpty()) OnBnClickedBtnShowFile();
        CSetCompCsvDlg first;
        CSetCompExclusionDlg rules;
        // A held fixed layout (type 0) must be given up with OK before the CSV wizard opens.
        if (HoldsLayout() && m_nFileType == 0) {
            if (Message(kFixedQuestion, MB_OKCANCEL) == IDCANCEL) return;
            m_bSettingExists = false;
            m_bWizardResult = 0;
        }
        first.m_csFileName = m_csFileName;
        first.m_arrSampleLines = m_arrSampleLines;
        first.m_bLayoutPresent = HoldsLayout();
        if (HoldsLayout()) {
            first.m_csTitleRow = m_csTitleRow;
            first.m_nQuotationMK = m_nQuotationMK;
            first.m_nDelimiterID = m_nDelimiterID;
            first.m_csDelimiter = m_csDelimiter;
        }
        PrepareRulePage(rules, 1);
        if (RunWizard(first, rules)) {
            m_bDelete = 0;
            m_bWizardResult = 1;
            // The CSV wizard sets type 1 and takes the title row, quotation, delimiter and rules;
            // the fixed widths and the sample row keep what was held.
            m_nFileType = 1;
            m_csTitleRow = first.m_csTitleRow;
            m_nQuotationMK = first.m_nQuotationMK;
            m_nDelimiterID = first.m_nDelimiterID;
            m_csDelimiter = first.m_csDelimiter;
            m_arrExclusion = rules.m_arrExclusion;
            m_btnSave->setEnabled(true);
        }
        Trace("CSetCompTxtPage::OnBnClickedBtnSetCsv");
    } catch (const std::exception& error) {
        LogCaught("CSetCompTxtPage::OnBnClickedBtnSetCsv", error);
    } catch (const _com_error& error) {
        LogCaught("CSetCompTxtPage::OnBnClickedBtnSetCsv", error);
    }
}

BOOL CSetCompTxtPage::SetDataToCtrl() {
    try {
        // Every layout member is reset first, so a file without a record, or a failed lookup,
        // starts from an empty layout rather than the previous file's.
        m_arrLongs.clear();
        m_arrExclusion.clear();
        m_csDelimiter.clear();
        m_csSampleRow.clear();
        m_csTitleRow.clear();
        m_bWizardResult = 0;
        m_bSettingExists = false;
        // A file without setting starts from no layout, not the last file's.
        m_nFileType = 0;
        m_nQuotationMK = 0;
        m_nDelimiterID = 0;
        QString code;
        QString name;
        if (m_pProject) {
            VelmoraLib::IFileIndividualSetPtr record;
            const HRESULT found = FindRecord(m_pProject->GetFileIndividualSets(), FileNameOf(m_csFileName), record);
            if (FAILED(found)) {
                Trace("CSetCompTxtPage::SetDataToCtrl_GetFileNameERR");
                return FALSE;
            }
            if (found == S_OK && record) {
                // m_bSettingExists follows the record, even when the setting it names is missing.
                m_bSettingExists = true;
                VelmoraLib::ITextSetPtr setting;
                const HRESULT hr = FindSetting(m_pProject->GetTextSets(), record->GetIndividualSetCD(), setting);
                if (FAILED(hr)) {
                    Trace("CSetCompTxtPage::SetDataToCtrl_GetCDERR");
                    return FALSE;
                }
                if (hr == S_OK && setting) {
                    code = FromBstr(setting->GetCD());
                    name = FromBstr(setting->GetName());
                    m_nFileType = IntegerValue(FromBstr(setting->GetFileType()));
                    m_csSampleRow = FromBstr(setting->GetSampleRow());
                    m_csTitleRow = FromBstr(setting->GetTitleRow());
                    m_nQuotationMK = IntegerValue(FromBstr(setting->GetQuotationMK()));
                    m_nDelimiterID = IntegerValue(FromBstr(setting->GetDelimiterID()));
                    m_csDelimiter = FromBstr(setting->GetDelimiter());
                    const LONG widths = setting->GetCountFix();
                    for (LONG i = 0; i < widths; ++i) {
                        LONG width = 0;
                        setting->GetFix(i, &width);
                        m_arrLongs.push_back(width);
                    }
                    const LONG rules = setting->GetCountExc();
                    for (LONG i = 0; i < rules; ++i) {
                        stTextExclusionSet rule;
                        BSTR reg = nullptr;
                        BSTR memo = nullptr;
                        setting->GetExc(i, &reg, &rule.SetType, &rule.StartNo, &rule.Len, &rule.ColNo, &memo);
                        // Each BSTR from GetExc is attached with _bstr_t(..., false), which takes
                        // ownership without copying and frees it with the temporary.
                        rule.Reg = FromBstr(_bstr_t(reg, false));
                        rule.Memo = FromBstr(_bstr_t(memo, false));
                        m_arrExclusion.push_back(rule);
                    }
                }
            }
        }
        m_edtCode->setText(code);
        // SetName also re-runs the change test, so Save is set for the state just loaded.
        SetName(name);
        update();
        Trace("CSetCompTxtPage::SetDataToCtrl_Individual");
        return TRUE;
    } catch (const std::exception& error) {
        LogCaught("CSetCompTxtPage::SetDataToCtrl", error);
    } catch (const _com_error& error) {
        LogCaught("CSetCompTxtPage::SetDataToCtrl", error);
    }
    return FALSE;
}

BOOL CSetCompTxtPage::IsCheckCtrlData() {
    try {
        if (m_bDelete) {
            Trace("CSetCompTxtPage::IsCheckCtrlData_DEL");
            return TRUE;
        }
        // Validation also copies the edit into m_csFileName, which the save and change tests key
        // from.
        m_csFileName = m_edtFileName->text();
        // An empty name shows a message and opens the picker, and the method returns FALSE even if
        // a file is picked.
        if (m_csFileName.isEmpty()) {
            Message(QStringLiteral("ファイル名が入力されていません。"));
            OnBnClickedBtnSelectFile();
            Trace("CSetCompTxtPage::IsCheckCtrlData_FileNameIsEmpty");
            return FALSE;
        }
        if (!PathFileExistsW(m_csFileName)) {
            Message(win::LoadResourceString(117));
            m_edtFileName->setFocus();
            Trace("CSetCompTxtPage::IsCheckCtrlData_FileNameExists");
            return FALSE;
        }
        // No file shown yet, or the shown one typed again, passes; for example, shown "a.txt" with
        // "b.txt" typed is refused and focus goes back to the edit.
        if (m_csShowFileName.isEmpty() || m_csShowFileName == m_csFileName) return TRUE;
        Message(QStringLiteral("表示されているファイルとファイル名が不一致です。"));
        m_edtFileName->setFocus();
        Trace("CSetCompTxtPage::IsCheckCtrlData_FileNameNotEqual");
        return FALSE;
    } catch (const std::exception& error) {
        LogCaught("CSetCompTxtPage::IsCheckCtrlData", error);
    } catch (const _com_error& error) {
        LogCaught("CSetCompTxtPage::IsCheckCtrlData", error);
    }
    return FALSE;
}

BOOL CSetCompTxtPage::GetDataFromCtrl() {
    try {
        if (!CParentPage::GetDataFromCtrl()) {
            Trace("CSetCompTxtPage::GetDataFromCtrl_CParentPage::GetDataFromCtrl_False");
            return FALSE;
        }
        const QString fileName = FileNameOf(m_csFileName);
        const BOOL written = m_bDelete ? DeleteSetting(fileName) : WriteSetting(fileName);
        if (written) Trace("CSetCompTxtPage::GetDataFromCtrl");
        return written;
    } catch (const std::exception& error) {
        LogCaught("CSetCompTxtPage::GetDataFromCtrl", error);
    } catch (const _com_error& error) {
        LogCaught("CSetCompTxtPage::GetDataFromCtrl", error);
    }
    return FALSE;
}

BOOL CSetCompTxtPage::DeleteSetting(const QString& fileName) {
    VelmoraLib::IFileIndividualSetsPtr records = m_pProject->GetFileIndividualSets();
    QString code;
    VelmoraLib::IFileIndividualSetPtr record;
    // A failed lookup or a missing record leaves the code empty; the record removal below still
    // runs.
    if (FindRecord(records, fileName, record) == S_OK && record)
        code = FromBstr(record->GetIndividualSetCD());
    // The record reference is released before the record is removed from the collection.
    record = nullptr;
    records->DeleteByFileName(ToBstr(fileName));
    // The text setting is removed only when no remaining record names its code, so files sharing
    // one setting keep it; the method reports success in every case.
    if (!code.isEmpty() && records->FindDataByIndividualSetCD(ToBstr(code)) < 0)
        m_pProject->GetTextSets()->DeleteByCD(ToBstr(code));
    Trace("CSetCompTxtPage::GetDataFromCtrl_Individual_DEL");
    return TRUE;
}

BOOL CSetCompTxtPage::WriteSetting(const QString& fileName) {
    VelmoraLib::IFileIndividualSetsPtr records = m_pProject->GetFileIndividualSets();
    VelmoraLib::ITextSetsPtr settings = m_pProject->GetTextSets();
    VelmoraLib::IFileIndividualSetPtr record;
    const HRESULT found = FindRecord(records, fileName, record);
    if (FAILED(found)) {
        Trace("CSetCompTxtPage::GetDataFromCtrl_Individual_UP_FAILED_getFile");
        return FALSE;
    }
    // The code: the one shown, else the record's when its setting exists (a
    // second Save keeps the first setting), else a new one. Without a code
    // nothing is written.
    QString code = m_edtCode->text();
    if (code.isEmpty() && found == S_OK && record) {
        const QString stored = FromBstr(record->GetIndividualSetCD());
        VelmoraLib::ITextSetPtr existing;
        if (!stored.isEmpty() && FindSetting(settings, ToBstr(stored), existing) == S_OK && existing)
            code = stored;
    }
    if (code.isEmpty()) {
        BSTR created = nullptr;
        // Only an empty code counts as failure here; CreateCD's string is attached with
        // _bstr_t(..., false) and freed with it.
        settings->CreateCD(&created);
        code = FromBstr(_bstr_t(created, false));
        if (code.isEmpty()) {
            Trace("CSetCompTxtPage::GetDataFromCtrl_Individual_UP_FAILED_CreateCD");
            return FALSE;
        }
    }
    // A new record gets the common-image flag "0"; the image page writes "1" or "2" and reads
    // anything but "2" as ticked.
    if (found != S_OK || !record) {
        if (FAILED(record.CreateInstance(__uuidof(VelmoraLib::FileIndividualSet)))) {
            Trace("CSetCompTxtPage::GetDataFromCtrl_Individual_UP_FAILED_CreateFile");
            return FALSE;
        }
        records->Add(record);
        record->PutFileName(ToBstr(fileName));
        record->PutImgComSetFlag(ToBstr(QStringLiteral("0")));
    }
    record->PutIndividualSetCD(ToBstr(code));

    VelmoraLib::ITextSetPtr setting;
    // The setting is looked up by the code read back from the record, the one just stored.
    const HRESULT hr = FindSetting(settings, record->GetIndividualSetCD(), setting);
    if (FAILED(hr)) {
        Trace("CSetCompTxtPage::GetDataFromCtrl_Individual_UP_FAILED_getImage");
        return FALSE;
    }
    // A code that names no setting gets a fresh setting carrying that code.
    if (hr != S_OK || !setting) {
        if (FAILED(setting.CreateInstance(__uuidof(VelmoraLib::TextSet)))) {
            Trace("CSetCompTxtPage::GetDataFromCtrl_Individual_UP_FAILED_CreateImage");
            return FALSE;
        }
        settings->Add(setting);
        setting->PutCD(record->GetIndividualSetCD());
    }
    setting->PutName(ToBstr(m_edtName->text()));
    // Numbers are stored as decimal strings, for example type 1 as "1", and SetDataToCtrl reads
    // them back through IntegerValue.
    setting->PutFileType(ToBstr(QString::number(m_nFileType)));
    setting->PutTitleRow(ToBstr(m_csTitleRow));
    setting->PutSampleRow(ToBstr(m_csSampleRow));
    setting->PutQuotationMK(ToBstr(QString::number(m_nQuotationMK)));
    setting->PutDelimiterID(ToBstr(QString::number(m_nDelimiterID)));
    setting->PutDelimiter(ToBstr(m_csDelimiter));
    // Widths and rules are replaced whole and in list order, so IsChangeData's index-by-index
    // comparison lines up with them.
    setting->DeleteAllFix();
    for (const int32_t width : m_arrLongs) setting->AddFix(width);
    setting->DeleteAllExc();
    for (const stTextExclusionSet& rule : m_arrExclusion)
        setting->AddExc(ToBstr(rule.Reg), rule.SetType, rule.StartNo, rule.Len, rule.ColNo, ToBstr(rule.Memo));
    return TRUE;
}

BOOL CSetCompTxtPage::IsChangeData() {
    try {
        // Before any file is shown nothing counts as changed, a pending delete included, because
        // this test comes first.
        if (m_csShowFileName.isEmpty()) {
            Trace("CSetCompTxtPage::m_csShowFileName_Empty");
            return FALSE;
        }
        if (m_bDelete) {
            Trace("CSetCompTxtPage::IsChangeData_DEL");
            return TRUE;
        }
        if (m_csFileName.isEmpty()) {
            Trace("CSetCompTxtPage::IsChangeData_IsEmpty");
            return FALSE;
        }
        const QString name = m_edtName->text();
        VelmoraLib::IFileIndividualSetPtr record;
        const HRESULT found = FindRecord(m_pProject->GetFileIndividualSets(), FileNameOf(m_csFileName), record);
        if (FAILED(found)) {
            Trace("CSetCompTxtPage::IsChangeData_GetfileSet_FAILED");
            return FALSE;
        }
        // Without a record, a typed name or a finished wizard makes the page changed; a blank name
        // with no wizard does not.
        if (found != S_OK || !record) {
            const bool changed = !name.isEmpty() || m_bWizardResult;
            Trace(changed ? "CSetCompTxtPage::IsChangeData_Newfile_Change" : "CSetCompTxtPage::IsChangeData_Newfile_NoChange");
            return changed;
        }
        VelmoraLib::ITextSetPtr setting;
        const HRESULT hr = FindSetting(m_pProject->GetTextSets(), record->GetIndividualSetCD(), setting);
        if (FAILED(hr)) {
            Trace("CSetCompTxtPage::IsChangeData_GetImageSet_FAILED");
            return FALSE;
        }
        // A record whose setting is missing counts as changed, so saving will create the setting.
        if (hr != S_OK || !setting) {
            Trace("CSetCompTxtPage::IsChangeData_NewImage");
            return TRUE;
        }
        // The file type counts too: a layout of the other type is a change.
        if (name != FromBstr(setting->GetName()) || m_csTitleRow != FromBstr(setting->GetTitleRow()) ||
            m_csSampleRow != FromBstr(setting->GetSampleRow()) ||
            static_cast<LONG>(m_arrLongs.size()) != setting->GetCountFix() ||
            m_nDelimiterID != IntegerValue(FromBstr(setting->GetDelimiterID())) ||
            m_csDelimiter != FromBstr(setting->GetDelimiter()) ||
            m_nQuotationMK != IntegerValue(FromBstr(setting->GetQuotationMK())) ||
            static_cast<LONG>(m_arrExclusion.size()) != setting->GetCountExc() ||
            m_nFileType != IntegerValue(FromBstr(setting->GetFileType()))) {
            Trace("CSetCompTxtPage::IsChangeData_ImageSet_Change");
            return TRUE;
        }
        // The counts already matched above, so this index-by-index comparison stays within the
        // stored widths.
        for (std::size_t i = 0; i < m_arrLongs.size(); ++i) {
            LONG width = 0;
            setting->GetFix(static_cast<LONG>(i), &width);
            if (width != m_arrLongs[i]) {
                Trace("CSetCompTxtPage::IsChangeData_m_arrLongs_Change");
                return TRUE;
            }
        }
        // Each rule is compared field by field with the stored one at the same index, and the
        // first difference decides.
        for (std::size_t i = 0; i < m_arrExclusion.size(); ++i) {
            stTextExclusionSet stored;
            BSTR reg = nullptr;
            BSTR memo = nullptr;
            setting->GetExc(static_cast<LONG>(i), &reg, &stored.SetType, &stored.StartNo, &stored.Len, &stored.ColNo,
                            &memo);
            const stTextExclusionSet& rule = m_arrExclusion[i];
            if (rule.Memo != FromBstr(_bstr_t(memo, false)) || rule.Reg != FromBstr(_bstr_t(reg, false)) ||
                rule.ColNo != stored.ColNo || rule.Len != stored.Len || rule.StartNo != stored.StartNo ||
                rule.SetType != stored.SetType) {
                Trace("CSetCompTxtPage::IsChangeData_m_arrExclusion_Change");
                return TRUE;
            }
        }
        Trace("CSetCompTxtPage::IsChangeData");
        return FALSE;
    } catch (const std::exception& error) {
        LogCaught("CSetCompTxtPage::IsChangeData", error);
    } catch (const _com_error& error) {
        LogCaught("CSetCompTxtPage::IsChangeData", error);
    }
    return FALSE;
}

void CSetCompTxtPage::OnBnClickedBtnSave() {
    try {
        // The delete flag is captured before the save, so Delete can be set from what this save
        // did.
        const bool deleting = m_bDelete != 0;
        // The file checks run again before saving; a refusal or a failed save changes no button.
        if (!IsCheckCtrlData() || !SaveData()) return;
        m_bSettingExists = true;
        m_bWizardResult = 0;
        m_btnSave->setEnabled(false);
        // Save goes off; Delete comes back after a saved setting and stays off after a saved
        // delete.
        m_btnDelete->setEnabled(!deleting);
        Trace("CSetCompTxtPage::OnBnClickedBtnSave");
    } catch (const std::exception& error) {
        LogCaught("CSetCompTxtPage::OnBnClickedBtnSave", error);
    } catch (const _com_error& error) {
        LogCaught("CSetCompTxtPage::OnBnClickedBtnSave", error);
    }
}

void CSetCompTxtPage::OnBnClickedBtnDelete() {
    // Only the confirmation and the file checks happen now; the record and setting go when Save
    // runs with m_bDelete set.
    if (Message(QStringLiteral("設定情報を削除します。よろしいですか？"), MB_OKCANCEL) == IDCANCEL) return;
    if (!IsCheckCtrlData()) return;
    m_bWizardResult = 0;
    m_bDelete = 1;
    // m_bDelete is set before SetName, so the change test it runs sees the pending delete; Save is
    // then enabled regardless, even when no file has been shown.
    SetName(QString());
    m_edtCode->clear();
    m_bSettingExists = false;
    m_btnDelete->setEnabled(false);
    m_btnSave->setEnabled(true);
}

void CSetCompTxtPage::OnEnChangeEdtName() { m_btnSave->setEnabled(IsChangeData()); }

void CSetCompTxtPage::SetName(const QString& name) {
    // A name put in counts as an edit also when it is the same text.
    {
        // The blocker keeps setText from calling OnEnChangeEdtName; the call after the block then
        // runs it once, also when the text was the same and textChanged would not have fired.
        const QSignalBlocker quiet(m_edtName);
        m_edtName->setText(name);
    }
    OnEnChangeEdtName();
}
