// The caption pages of the tree's group nodes: "比較設定" (318), "画像比較"
// (319) and "ファイル比較" (358), each one static text and no data.
#pragma once

#include "ParentPage.h"

class CCaptionPage : public CParentPage {
    Q_OBJECT
public:
    // Dialog `dialogId` of 316 x 182 units in "MS Shell Dlg" 8 point, the caption at (7, 7).
    CCaptionPage(UINT dialogId, const QString& caption);
};

class CSetCompDummyPage : public CCaptionPage {
    Q_OBJECT
public:
    CSetCompDummyPage();
};

class CImgCompDummyPage : public CCaptionPage {
    Q_OBJECT
public:
    CImgCompDummyPage();

protected:
    void DoDataExchange() override;
};

class CompDummyPage : public CCaptionPage {
    Q_OBJECT
public:
    CompDummyPage();
};

