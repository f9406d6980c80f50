/*
 * Builds the comparison run page and passes its inputs to a new comparison object of the library.
 * The constructor lays out three folder fields with browse buttons, the level count, two setting
 * boxes and the workbook field, then wires the tab order and the buttons. InitDialog shows and
 * ticks the boxes only when m_nCompareMode is nonzero, so the mode must be set before it runs.
 * OnBnClickedBtnSubmit requires every field to be filled and each folder to pass
 * KillFocusSelectFolder. It then sets the object's properties and calls Execute or ExecuteText,
 * logging any std::exception through LogCaught.
 */
#include "ComparePage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <limits>
#include <optional>

#include "ComText.h"
#include "ShellLog.h"
#include "win/strings.h"
#include "win/waitcursor.h"

namespace {
// Field ids; the browse buttons 1024 to 1026 and the run button 1028 are tied to these fields in
// the layout and connect calls below.
constexpr int kSource = 1020, kCompare = 1021, kOutput = 1022, kBook = 1023, kLevels = 1005;
}

CComparePage::CComparePage() : CRunPage(310, 336, 322) {
    AddGroupFrame(7, 7, 322, 240);
    AddField(kSource, QStringLiteral("比較元フォルダ"), 26, 18, 270, true, 1024);
    AddField(kCompare, QStringLiteral("比較先フォルダ"), 26, 50, 270, true, 1025);
    QLineEdit* levels = AddField(kLevels, QStringLiteral("フォルダ可変値項目階層数"), 26, 82, 60, false);
    levels->setAlignment(Qt::AlignRight);
    // Only digits can be typed, and an empty field is allowed, so the field never holds a sign
    // even though DirHierarchyCountOf accepts one.
    levels->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), levels));
    levels->resize(Units(0, 0, 60, 14).size());
    auto* range = new QLabel(QStringLiteral("比較範囲設定の適用"), this);
    // InitDialog finds this label by this object name to show or hide it together with the boxes.
    range->setObjectName(QStringLiteral("1073"));
    range->setGeometry(Units(26, 114, 120, 10));
    m_chkCommon = new QCheckBox(QStringLiteral("共通設定"), this);
    m_chkCommon->setObjectName(QStringLiteral("1030"));
    m_chkCommon->setGeometry(Units(36, 126, 70, 10));
    m_chkIndividual = new QCheckBox(QStringLiteral("個別設定"), this);
    m_chkIndividual->setObjectName(QStringLiteral("1031"));
    m_chkIndividual->setGeometry(Units(110, 126, 70, 10));
    AddField(kOutput, QStringLiteral("出力フォルダ"), 26, 148, 270, true, 1026);
    AddField(kBook, QStringLiteral("結果出力EXCEL名"), 26, 180, 270, true);
    AddSubmit(279, 255);
    AddHiddenLog();

    const QList<QWidget*> order{Edit(kSource), Button(1024), Edit(kCompare), Button(1025), Edit(kLevels),
                                m_chkCommon,   m_chkIndividual, Edit(kOutput), Button(1026), Edit(kBook),
                                Button(1028)};
    // Chains the list pairwise, so Tab goes from each field to its browse button and on to the run
    // button.
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    connect(Button(1024), &QPushButton::clicked, this, &CComparePage::OnBnClickedBtnFolderA);
    connect(Button(1025), &QPushButton::clicked, this, &CComparePage::OnBnClickedBtnFolderB);
    connect(Button(1026), &QPushButton::clicked, this, &CComparePage::OnBnClickedBtnResultFolder);
    connect(Button(1028), &QPushButton::clicked, this, &CComparePage::OnBnClickedBtnSubmit);
}

BOOL CComparePage::InitDialog() {
    try {
        // When the base initialisation fails, the boxes are left as they were.
        if (!CParentPage::InitDialog()) return FALSE;
        const bool image = m_nCompareMode != 0;
        for (QWidget* widget : {static_cast<QWidget*>(findChild<QLabel*>(QStringLiteral("1073"))),
                                static_cast<QWidget*>(m_chkCommon), static_cast<QWidget*>(m_chkIndividual)})
            widget->setVisible(image);
        // Ticking follows visibility: in text mode both boxes are hidden and unticked, so the run
        // puts both flags off.
        m_chkCommon->setChecked(image);
        m_chkIndividual->setChecked(image);
        Trace("CComparePage::InitDialog");
        return TRUE;
    } catch (const std::exception& error) {
        LogCaught("CComparePage::InitDialog", error);
    }
    return FALSE;
}

void CComparePage::OnBnClickedBtnFolderA() {
    SelectFolder(kSource);
    Trace("CComparePage::OnBnClickedBtnFolderA");
}

void CComparePage::OnBnClickedBtnFolderB() {
    SelectFolder(kCompare);
    Trace("CComparePage::OnBnClickedBtnFolderB");
}

void CComparePage::OnBnClickedBtnResultFolder() {
    SelectFolder(kOutput);
    Trace("CComparePage::OnBnClickedBtnResultFolder");
}

BOOL CComparePage::SelectFolder(int editId) {
    try {
        PickFolder(editId);
        Trace("CComparePage::SelectFolder");
        return TRUE;
    } catch (const std::exception& error) {
        LogCaught("CComparePage::SelectFolder", error);
    }
    return FALSE;
}

BOOL CComparePage::KillFocusSelectFolder(int editId) {
    try {
        // A false from FolderExists blocks the run; the trace is written only for a filled field.
        if (!FolderExists(editId, Takes::AnyPath)) return FALSE;
        if (!Edit(editId)->text().isEmpty()) Trace("CComparePage::KillFocusSelectFolder");
        return TRUE;
    } catch (const std::exception& error) {
        LogCaught("CComparePage::KillFocusSelectFolder", error);
    }
    return FALSE;
}

short CComparePage::DirHierarchyCountOf(const QString& text) {
    // Leading blanks, a sign, then the digits; none gives 0.
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    // At most one sign is taken; a second sign stops the digit loop at once, so "+-5" gives 0.
    if (i < trimmed.size() && (trimmed[i] == u'+' || trimmed[i] == u'-')) negative = trimmed[i++] == u'-';
    long long value = 0;
    for (; i < trimmed.size() && trimmed[i] >= u'0' && trimmed[i] <= u'9'; ++i) {
        value = value * 10 + (trimmed[i].unicode() - u'0');
        // Stopping once past 32767 keeps value far from overflow: "99999" stops at 99999 and is
        // held at 32767, while "-40000" gives -40000, held at -32768.
        if (value > std::numeric_limits<short>::max()) break;  // held at the top below
    }
    if (negative) value = -value;
    // Text without leading digits gives 0: " 12ab" gives 12, "ab" gives 0.
    return short(std::clamp<long long>(value, std::numeric_limits<short>::min(), std::numeric_limits<short>::max()));
}

void CComparePage::OnBnClickedBtnSubmit() {
    try {
        // Empty fields are checked in form order and only the first is reported; an empty folder
        // opens its browse dialog straight away, an empty workbook name takes the focus.
        if (Edit(kSource)->text().isEmpty()) {
            win::AppMessageBox(QStringLiteral("比較元フォルダを入力してください。"), MB_OK);
            OnBnClickedBtnFolderA();
            return;
        }
        if (Edit(kCompare)->text().isEmpty()) {
            win::AppMessageBox(QStringLiteral("比較先フォルダを入力してください。"), MB_OK);
            OnBnClickedBtnFolderB();
            return;
        }
        if (Edit(kOutput)->text().isEmpty()) {
            win::AppMessageBox(QStringLiteral("出力フォルダを入力してください。"), MB_OK);
            OnBnClickedBtnResultFolder();
            return;
        }
        if (Edit(kBook)->text().isEmpty()) {
            win::AppMessageBox(QStringLiteral("結果出力EXCEL名を入力してください。"), MB_OK);
            Edit(kBook)->setFocus();
            return;
        }
        // The three folders are checked in that order, and the first one that fails stops the run
        // before any object is created.
        for (int id : {kSource, kCompare, kOutput})
            if (!KillFocusSelectFolder(id)) return;

        const short levels = DirHierarchyCountOf(Edit(kLevels)->text());
        // The box states become VARIANT_BOOL values for the flag properties.
        const VARIANT_BOOL common = m_chkCommon->isChecked() ? VARIANT_TRUE : VARIANT_FALSE;
        const VARIANT_BOOL individual = m_chkIndividual->isChecked() ? VARIANT_TRUE : VARIANT_FALSE;

        VelmoraLib::IMBXComparePtr compare;
        if (FAILED(compare.CreateInstance(__uuidof(VelmoraLib::MBXCompare), nullptr, CLSCTX_ALL))) {
            win::AppMessageBox(QStringLiteral("MBXCompare failed in CreateInstance"), MB_ICONEXCLAMATION);
            return;
        }
        // The #import wrappers throw _com_error for a failed HRESULT, so any failing property put
        // or run lands in this catch.
        try {
            compare->ClearData();
            compare->PutProject(m_pProject);
            compare->PutSourceDirectory(ToBstr(Edit(kSource)->text()));
            compare->PutCompareDirectory(ToBstr(Edit(kCompare)->text()));
            // The evidence file is the output folder and the workbook name joined with a slash.
            compare->PutEvidenceFile(ToBstr(Edit(kOutput)->text() + u'/' + Edit(kBook)->text()));
            compare->PutDirHierarchyCount(levels);
            compare->PutCommonEnableFlag(common);
            compare->PutIndividualEnableFlag(individual);
            {
                // The wait cursor lasts only for the run and its trace.
                CWaitCursor wait;
                // Mode 1, given to the image run page, calls Execute; mode 0 calls ExecuteText.
                if (m_nCompareMode != 0)
                    compare->Execute();
                else
                    compare->ExecuteText();
                Trace("CComparePage::OnBnClickedBtnSubmit");
            }
        } catch (const _com_error&) {
            win::AppMessageBox(QStringLiteral("比較処理でエラーが発生しております"), MB_OK);
            WriteLog(QStringLiteral("E"), QStringLiteral("CComparePage::OnBnClickedBtnSubmit_COMERROR"));
        }
        // Releases the object before the outer try ends.
        compare = nullptr;
    } catch (const std::exception& error) {
        LogCaught("CComparePage::OnBnClickedBtnSubmit", error);
    }
}
