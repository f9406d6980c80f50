// The view until the navigation view takes its place: an empty client area
// that lets every page be left (IDNO) and handles no command.
#pragma once

#include "DocumentView.h"
#include "win/modal.h"

class CPlaceholderView : public CDocumentView {
    Q_OBJECT
public:
    using CDocumentView::CDocumentView;

    void OnInitialUpdate() override {}
    int CloseCurrenPage(BOOL) override { return IDNO; }
    bool HandlesCommand(UINT) const override { return false; }
    void OnCommand(UINT) override {}
};
