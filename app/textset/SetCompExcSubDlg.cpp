/*
 * Runs the exclusion condition dialog: a regular expression, a kind of range chosen by three radio
 * buttons, and a memo. The kinds are a position with start and length, a column number, or all.
 * The constructor builds the controls, and OnInitDialog copies the string members into the edits
 * and enables the fields of the checked kind. OK copies the edits back into the members and closes
 * only when CheckInputData accepts them. The helper tester edits only the expression, and the
 * other fields keep what was typed.
 */
#include "textset/SetCompExcSubDlg.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "common/IntegerValue.h"
#include "engine/textline/RegExp.h"
#include "textset/ExclusionHelpDlg.h"

namespace {

// Whether a positive whole number: digits only and a value of at least 1.
bool isPositiveNumber(const QString& text)
{
    // Both tests must hold, so a string of digits whose value is 0 is refused.
    return IsDigitsOnly(text) && IntegerValue(text) > 0;
}

}  // namespace

CSetCompExcSubDlg::CSetCompExcSubDlg(QWidget* parent)
    : CTokenMenuDialog(QStringLiteral("CSetCompExcSubDlg"), true, QStringLiteral("除外条件設定"), 260,
                       183, {7, 18, 224, 14}, {234, 18, 19, 14}, parent)
{
    const CTemplateLayout& t = Layout();
    t.Label(this, QStringLiteral("行の指定<正規表現>"), 7, 7, 150);

    // In the template's tab order: each radio button, then its fields.
    m_grpType = new QButtonGroup(this);
    // Each button's index becomes its id in the group and matches m_nSetType: 0 position, 1
    // column, 2 all.
    const char16_t* const types[] = {u"位置指定", u"列指定", u"全て"};
    const auto radio = [&](int index) {
        auto* button = t.Place(new QRadioButton(QString::fromUtf16(types[index]), this), 1067 + index,
                               7, 42 + 20 * index, 52, 12);
        m_grpType->addButton(button, index);
        connect(button, &QRadioButton::clicked, this, [this] { OnBnClickedRdoType(); });
    };
    // Qt's default tab order follows creation order, so each radio button is made just before its
    // own fields.
    radio(0);
    m_edtStartNo = t.Place(new QLineEdit(this), 1071, 62, 41, 34, 14);
    t.Label(this, QStringLiteral("文字目から"), 99, 44, 44);
    m_edtLen = t.Place(new QLineEdit(this), 1072, 146, 41, 34, 14);
    t.Label(this, QStringLiteral("文字"), 183, 44, 24);
    radio(1);
    m_edtColNo = t.Place(new QLineEdit(this), 1073, 62, 61, 34, 14);
    t.Label(this, QStringLiteral("列目"), 99, 64, 24);
    radio(2);

    t.Label(this, QStringLiteral("設定メモ"), 7, 106, 80);
    m_edtMemo = t.Place(new QLineEdit(this), 1074, 7, 117, 246, 14);

    auto* ok = t.Place(new QPushButton(QStringLiteral("OK"), this), IDOK, 149, 160, 50, 14);
    ok->setDefault(true);
    auto* cancel = t.Place(new QPushButton(QStringLiteral("キャンセル"), this), IDCANCEL, 203, 160, 50, 14);
    connect(ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

BOOL CSetCompExcSubDlg::OnInitDialog()
{
    CTokenMenuDialog::OnInitDialog();
    m_pRegexEdit->setText(m_csReg);
    m_edtStartNo->setText(m_csStartNo);
    m_edtLen->setText(m_csLen);
    m_edtColNo->setText(m_csColNo);
    m_edtMemo->setText(m_csMemo);
    // OnBnClickedRdoType first reads m_nSetType back from the group, so the fields follow
    // whichever button is checked at this point.
    OnBnClickedRdoType();
    return TRUE;
}

bool CSetCompExcSubDlg::DoDataExchange(bool saveAndValidate)
{
    // The radio group's value: the index of the checked button, -1 for none.
    if (saveAndValidate) {
        // With no button checked, the value is -1 and OnBnClickedRdoType changes no field.
        m_nSetType = m_grpType->checkedId();
    } else if (QAbstractButton* button = m_grpType->button(m_nSetType)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = m_grpType->checkedButton()) {
        m_grpType->setExclusive(false);
        checked->setChecked(false);
        m_grpType->setExclusive(true);
    }
    return true;
}

void CSetCompExcSubDlg::OnBnClickedRdoType()
{
    UpdateData(true);
    switch (m_nSetType) {
    case 0:
        m_edtStartNo->setEnabled(true);
        m_edtLen->setEnabled(true);
        m_edtColNo->setEnabled(false);
        break;
    case 1:
        m_edtStartNo->setEnabled(false);
        m_edtLen->setEnabled(false);
        m_edtColNo->setEnabled(true);
        break;
    case 2:
        m_edtStartNo->setEnabled(false);
        m_edtLen->setEnabled(false);
        m_edtColNo->setEnabled(false);
        break;
    // Any other value, such as -1, leaves the fields as they are.
    default:
        break;
    }
}

void CSetCompExcSubDlg::OnBnClickedOk()
{
    // The members take the edits before the check, so after a refused OK they still hold what was
    // typed.
    m_csReg = m_pRegexEdit->text();
    m_csStartNo = m_edtStartNo->text();
    m_csLen = m_edtLen->text();
    m_csColNo = m_edtColNo->text();
    m_csMemo = m_edtMemo->text();
    if (CheckInputData())
        OnOK();
}

BOOL CSetCompExcSubDlg::CheckInputData()
{
    ExcludeInfo::CRegExp regex;
    int code = 0;
    // The expression is compiled only to test it; code is the number shown in the message when
    // compiling fails.
    if (!ExcludeInfo::CompileRegExp(m_csReg, regex, code)) {
        Message(QStringLiteral("不正な正規表現です。(%1)").arg(code));
        m_pRegexEdit->setFocus();
        return FALSE;
    }
    // The check of one number field: its two messages and its edit.
    const auto refuse = [](const QString& text, const char16_t* empty, const char16_t* notPositive,
                           QLineEdit* edit) {
        if (text.isEmpty()) {
            Message(QString::fromUtf16(empty));
        } else if (!isPositiveNumber(text)) {
            Message(QString::fromUtf16(notPositive));
        } else {
            return false;
        }
        edit->setFocus();
        return true;
    };
    // Only the fields of the chosen kind are checked. Start "0" with length "5" is refused at the
    // start, and kind 2 or no kind needs only a valid expression.
    if (m_nSetType == 0) {
        if (refuse(m_csStartNo, u"位置指定の開始文字数を入力してください",
                   u"位置指定の開始文字数は正数値を入力してください", m_edtStartNo))
            return FALSE;
        if (refuse(m_csLen, u"位置指定の指定文字数を入力してください",
                   u"位置指定の指定文字数は正数値を入力してください", m_edtLen))
            return FALSE;
    } else if (m_nSetType == 1) {
        if (refuse(m_csColNo, u"指定列を入力してください", u"指定列は正数値を入力してください",
                   m_edtColNo))
            return FALSE;
    }
    return TRUE;
}

void CSetCompExcSubDlg::OnExclusionHelpEvaluator()
{
    const QString reg = m_pRegexEdit->text();
    const QString startNo = m_edtStartNo->text();
    const QString len = m_edtLen->text();
    const QString colNo = m_edtColNo->text();
    const QString memo = m_edtMemo->text();

    // The tester gets only the expression; on OK its edited expression replaces the edit's text,
    // otherwise the text read before the call is put back.
    CExclusionHelpDlg tester(this);
    tester.m_strRegex = reg;
    m_pRegexEdit->setText(tester.DoModal() == IDOK ? tester.m_strRegex : reg);
    // The other four edits get back the texts read before the tester ran.
    m_edtStartNo->setText(startNo);
    m_edtLen->setText(len);
    m_edtColNo->setText(colNo);
    m_edtMemo->setText(memo);
}
