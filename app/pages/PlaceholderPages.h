// The caption pages of the tree's group nodes: "比較設定" (318), "画像比較"
// (319) and "ファイル比較" (358), each one static text and no data. The
// settings pages not built yet (text 314, image 315, maintenance 311) stand
// as a caption page of their node's name until they come.
#pragma once

#include "ParentPage.h"

class CCaptionPage : public CParentPage {
    Q_OBJECT
public:
    CCaptionPage(UINT dialogId, const QString& caption, int width = 316, int height = 182,
                 const QString& face = QStringLiteral("MS Shell Dlg"), int pointSize = 8);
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

