/*
 * Builds the expression-tester dialog on the token-menu dialog's template layout, placing each
 * control by id and dialog-unit rectangle. IsValidRegex guards both OK and 強調表示. For 強調表示,
 * CollectMatches compiles the expression and walks the sample's raw text, and the resulting ranges
 * become the sample's marks and the count label's number.
 */
#include "textset/ExclusionHelpDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <utility>

#include "engine/textline/RegExp.h"
#include "textset/SampleTextEdit.h"

namespace {

QLabel* label(QWidget* parent, const CTemplateLayout& layout, const QString& text, int id, int x,
              int y, int width, int height)
{
    auto* l = layout.Place(new QLabel(text, parent), id, x, y, width, height);
    // Plain text, so label texts are never read as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

CExclusionHelpDlg::CExclusionHelpDlg(QWidget* parent)
    : CTokenMenuDialog(QStringLiteral("CExclusionHelpDlg"), false, QStringLiteral("正規表現エバリュエータ"),
                       237, 159, {7, 56, 203, 14}, {213, 56, 17, 14}, parent)
{
    const CTemplateLayout& t = Layout();
    QLabel* instruction = label(
        this, t,
        QStringLiteral("「強調表示」をクリックすると、「サンプルテキスト」ボックスに入力したテキスト内で、"
                       "指定した正規表現に一致する箇所がすべて強調表示されます。"),
        0, 7, 7, 223, 34);
    instruction->setWordWrap(true);
    label(this, t, QStringLiteral("正規表現"), 0, 7, 46, 100, 8);

    auto* show = t.Place(new QPushButton(QStringLiteral("強調表示"), this), 1086, 7, 76, 56, 14);
    // Keeps this button from becoming the default while focused, so Enter still goes to OK.
    show->setAutoDefault(false);
    connect(show, &QPushButton::clicked, this, [this] { OnBnClickedSearchShow(); });
    label(this, t, QStringLiteral("サンプルテキスト"), 0, 7, 96, 100, 8);
    m_pSample = t.Place(new CSampleTextEdit(this), 1088, 7, 106, 223, 14);
    m_pCount = label(this, t, QStringLiteral("一致数："), 1087, 7, 124, 120, 8);

    auto* ok = t.Place(new QPushButton(QStringLiteral("OK"), this), IDOK, 126, 138, 50, 14);
    ok->setDefault(true);
    auto* cancel = t.Place(new QPushButton(QStringLiteral("キャンセル"), this), IDCANCEL, 180, 138, 50, 14);
    // OK goes through OnOK, so the expression is validated before the dialog closes.
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

BOOL CExclusionHelpDlg::OnInitDialog()
{
    CTokenMenuDialog::OnInitDialog();
    // The edit is filled after the base initialisation, from what the caller put in m_strRegex.
    m_pRegexEdit->setText(m_strRegex);
    return TRUE;
}

BOOL CExclusionHelpDlg::IsValidRegex()
{
    const QString expression = m_pRegexEdit->text();
    if (expression.isEmpty()) {
        Message(QStringLiteral("正規表現を入力してください。"));
        m_pRegexEdit->setFocus();
        return FALSE;
    }
    ExcludeInfo::CRegExp regex;
    int code = 0;
    if (!ExcludeInfo::CompileRegExp(expression, regex, code)) {
        // The compiler's error code is shown in the message.
        Message(QStringLiteral("不正な正規表現です。(%1)").arg(code));
        m_pRegexEdit->setFocus();
        return FALSE;
    }
    return TRUE;
}

void CExclusionHelpDlg::OnOK()
{
    if (!IsValidRegex())
        return;
    // The expression is stored only after validation; Cancel leaves the caller's value untouched.
    m_strRegex = m_pRegexEdit->text();
    CTokenMenuDialog::OnOK();
}

std::vector<std::pair<qsizetype, qsizetype>> CExclusionHelpDlg::CollectMatches(const QString& expression,
                                                                               const QString& text)
{
    std::vector<std::pair<qsizetype, qsizetype>> matches;
    ExcludeInfo::CRegExp regex;
    int code = 0;
    // An expression that does not compile gives the same empty list as one without matches.
    if (!ExcludeInfo::CompileRegExp(expression, regex, code))
        return matches;
    qsizetype offset = 0;
    qsizetype start = 0;
    qsizetype end = 0;
    // An empty text gives no search at all. Every match that is kept ends past offset, so each
    // turn moves forward and the walk ends.
    while (offset < text.size() && regex.Search(text, offset, start, end)) {
        // For example, "x*" on "abc" matches empty at 0, so no text is marked at all.
        if (end == offset)
            return {};  // an empty match where the search began: no marks at all
        matches.emplace_back(start, end);
        offset = end;
    }
    return matches;
}

void CExclusionHelpDlg::OnBnClickedSearchShow()
{
    try {
        if (!IsValidRegex()) {
            // The marks and count of an earlier expression would pass for this one's.
            m_pSample->SetMarks({});
            m_pCount->setText(QStringLiteral("一致数："));
            return;
        }
        // The sample keeps its text plain; the matches are its marks, which replace the
        // old ones (none: the whole text shows plain again).
        auto matches = CollectMatches(m_pRegexEdit->text(), m_pSample->document()->toRawText());
        // The count is taken here because matches is moved away below.
        const qsizetype count = qsizetype(matches.size());
        // The caret behind the last mark (or at the end), no selection hiding that mark.
        QTextCursor cursor(m_pSample->document());
        cursor.movePosition(QTextCursor::End);
        // The int cast assumes that positions in the sample fit an int.
        if (count > 0)
            cursor.setPosition(static_cast<int>(matches.back().second));
        m_pSample->SetMarks(std::move(matches));
        // A fresh cursor carries no selection, so it cannot hide the last mark.
        m_pSample->setTextCursor(cursor);

        m_pCount->setText(QStringLiteral("一致数：%1個").arg(count));
        Trace("OnBnClickedSearchShow");
    } catch (const std::exception& e) {
        // A failure is logged, and the dialog stays open with its earlier marks.
        TraceError("OnBnClickedSearchShow", e);
    }
}
