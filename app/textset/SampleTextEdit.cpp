#include "textset/SampleTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

CSampleTextEdit::CSampleTextEdit(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    connect(document(), &QTextDocument::contentsChange, this, &CSampleTextEdit::FollowEdit);
}

void CSampleTextEdit::SetMarks(std::vector<Range> marks)
{
    m_marks = std::move(marks);
    viewport()->update();
}

QTextCharFormat CSampleTextEdit::MarkFormat()
{
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    format.setForeground(QColor(255, 0, 0));
    format.setBackground(QColor(255, 255, 153));
    return format;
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

// The characters of [position, position + removed) were replaced by `added` new ones:
// marks keep their characters, shifted; the part of a mark that was removed goes.
void CSampleTextEdit::FollowEdit(int position, int removed, int added)
{
    if (m_marks.empty())
        return;
    const qsizetype cutEnd = qsizetype(position) + removed, shift = qsizetype(added) - removed;
    std::vector<Range> kept;
    kept.reserve(m_marks.size());
    const auto keep = [&kept](qsizetype start, qsizetype end) {
        if (start < end)
            kept.emplace_back(start, end);
    };
    for (const auto& [start, end] : m_marks) {
        if (end <= position) {
            kept.emplace_back(start, end);
        } else if (start >= cutEnd) {
            kept.emplace_back(start + shift, end + shift);
        } else {  // the mark meets the replaced text: what lies before and after it stays
            keep(start, std::min<qsizetype>(end, position));
            keep(cutEnd + shift, end + shift);
        }
    }
    m_marks = std::move(kept);
}

void CSampleTextEdit::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    if (m_marks.empty())
        return;
    QPainter painter(viewport());
    PaintMarks(painter);
}

// Draws the marks in view over the text as laid out plain: each character of a mark in its
// own place, so that the caret, the selection and the mouse keep to the characters.
void CSampleTextEdit::PaintMarks(QPainter& painter) const
{
    const QTextBlock block = document()->firstBlock();
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return;
    const QTextLine line = layout->lineAt(0);
    const QPointF origin = layout->position() + QPointF(line.x(), line.y()) -
                           QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QString text = block.text();
    // The characters in view, one more on each side.
    const qsizetype first = std::max(0, line.xToCursor(-origin.x()) - 1);
    const qsizetype last = std::min<qsizetype>(text.size(), line.xToCursor(viewport()->width() - origin.x()) + 1);
    auto mark = std::upper_bound(m_marks.begin(), m_marks.end(), first,
                                 [](qsizetype at, const Range& r) { return at < r.second; });
    if (mark == m_marks.end() || mark->first >= last)
        return;

    // The characters in view laid out on their own, in the block's font, placed where the
    // block has them: their places within it cost no walk along the whole line.
    QTextLayout view(text.mid(first, last - first), document()->defaultFont());
    view.setCacheEnabled(true);
    view.beginLayout();
    QTextLine viewLine = view.createLine();
    view.endLayout();
    if (!viewLine.isValid())
        return;
    const qreal base = origin.x() + line.cursorToX(int(first));
    const auto xOf = [&](qsizetype at) { return base + viewLine.cursorToX(int(at - first)); };

    QFont bold = document()->defaultFont();
    bold.setWeight(QFont::Bold);
    const QTextCharFormat format = MarkFormat();
    const QTextCursor cursor = textCursor();
    const qsizetype selStart = cursor.selectionStart(), selEnd = cursor.selectionEnd();
    painter.setFont(bold);
    QRegion keep(viewport()->rect());
    keep -= cursorRect().adjusted(0, 0, cursorWidth(), 0);  // the caret as the edit drew it
    for (; mark != m_marks.end() && mark->first < last; ++mark) {
        const qsizetype start = std::max(mark->first, first), end = std::min(mark->second, last);
        for (qsizetype at = start; at < end;) {
            const qsizetype next =
                std::min<qsizetype>(end, first + view.nextCursorPosition(int(at - first), QTextLayout::SkipCharacters));
            if (next <= at)
                break;
            const bool selected = at >= selStart && at < selEnd;
            const QRectF place(xOf(at), origin.y(), xOf(next) - xOf(at), line.height());
            painter.setClipRegion(keep.intersected(place.toAlignedRect()));
            painter.fillRect(place, selected ? palette().highlight() : format.background());
            painter.setPen(selected ? palette().color(QPalette::HighlightedText) : format.foreground().color());
            painter.drawText(QPointF(place.x(), origin.y() + line.ascent()), text.mid(at, next - at));
            at = next;
        }
    }
}
