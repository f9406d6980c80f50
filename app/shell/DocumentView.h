// The seam between the document and its view. The document asks its views
// whether the current page may be left (CloseCurrenPage); the frame asks the
// view which of the view's commands it handles and hands them over.
#pragma once

#include <QWidget>

#include "com/types.h"

class CMOBRIXDoc;

class CDocumentView : public QWidget {
    Q_OBJECT
public:
    CDocumentView(CMOBRIXDoc* document, QWidget* parent) : QWidget(parent), m_pDocument(document) {}

    CMOBRIXDoc* GetDocument() const { return m_pDocument; }

    // Runs after every successful OnNewDocument: binds the view to the
    // document's (new) project.
    virtual void OnInitialUpdate() = 0;
    // Lets the current page save; bAsk allows it to ask the user. Answers
    // IDYES, IDNO or IDCANCEL (IDCANCEL: stay where you are).
    virtual int CloseCurrenPage(BOOL bAsk) = 0;
    // Whether the view handles command `id` (32773 settings, 57601 project
    // selection); a command nobody handles shows disabled.
    virtual bool HandlesCommand(UINT id) const = 0;
    virtual void OnCommand(UINT id) = 0;

private:
    CMOBRIXDoc* m_pDocument;
};
