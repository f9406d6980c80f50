// The tester's sample text (rich edit 1088, single line): no wrapping, Enter
// adds no line (it goes to the dialog, whose default button takes it), and a
// paste inserts plain text up to its first line break.
#pragma once

#include <QTextEdit>

class CSampleTextEdit : public QTextEdit {
public:
    explicit CSampleTextEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
