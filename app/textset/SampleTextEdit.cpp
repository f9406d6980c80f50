#include "textset/SampleTextEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <algorithm>

CSampleTextEdit::CSampleTextEdit(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

void CSampleTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool CSampleTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText();
}

void CSampleTextEdit::insertFromMimeData(const QMimeData* source)
{
    QString text = source->text();
    const auto lineEnd = std::find_if(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
    text.truncate(lineEnd - text.cbegin());
    textCursor().insertText(text);
}
