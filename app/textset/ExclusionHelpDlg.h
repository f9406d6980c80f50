// Dialog 362 "正規表現エバリュエータ": tries an expression on a sample text.
// 強調表示 marks every match as the run finds it (each search starting where
// the last match ended) and counts them; OK hands the expression back.
#pragma once

#include <utility>
#include <vector>

#include "textset/TokenMenuDialog.h"

class CSampleTextEdit;
class QLabel;

class CExclusionHelpDlg : public CTokenMenuDialog {
public:
    explicit CExclusionHelpDlg(QWidget* parent = nullptr);

    QString m_strRegex;  // given by the caller; after OK the expression typed

    // Button 1086: marks the matches of the expression in the sample and
    // shows their count; an invalid or empty expression is refused and
    // clears the marks and the count.
    void OnBnClickedSearchShow();
    // The expression is given and compiles; else its message and the focus on 1070.
    BOOL IsValidRegex();

    // The matches of an expression in a text as the marking walks them: each
    // search takes the rest from the end of the last match as a text of its
    // own; an empty match where a search begins ends the walk with none.
    static std::vector<std::pair<qsizetype, qsizetype>> CollectMatches(const QString& expression,
                                                                       const QString& text);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CSampleTextEdit* m_pSample;  // 1088
    QLabel* m_pCount;            // 1087
};
