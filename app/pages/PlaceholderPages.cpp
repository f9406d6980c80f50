/*
 * Caption-only pages: a shared base builds a fixed-size page holding one label at (7, 7) dialog
 * units, and each subclass supplies only its dialog id and caption.
 */
#include "PlaceholderPages.h"

#include <QLabel>

#include "ShellLog.h"

CCaptionPage::CCaptionPage(UINT dialogId, const QString& caption)
    : CParentPage(dialogId, 316, 182, QStringLiteral("MS Shell Dlg"), 8) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(QStringLiteral("caption"));
    // Only the top-left corner of the unit rectangle is used, and adjustSize then fits the label
    // to its text.
    label->move(Units(7, 7, 0, 0).topLeft());
    label->adjustSize();
}

CSetCompDummyPage::CSetCompDummyPage() : CCaptionPage(318, QStringLiteral("比較設定")) {}

CImgCompDummyPage::CImgCompDummyPage() : CCaptionPage(319, QStringLiteral("画像比較")) {}

void CImgCompDummyPage::DoDataExchange() {
    CParentPage::DoDataExchange();
    Trace("CImgCompDummyPage::DoDataExchange");
}

CompDummyPage::CompDummyPage() : CCaptionPage(358, QStringLiteral("ファイル比較")) {}
