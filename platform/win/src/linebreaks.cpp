#include "win/linebreaks.h"

#include <QPainter>
#include <QStyle>
#include <QTextBoundaryFinder>

namespace {

constexpr QChar kBreak(0x200B);
// A run or piece up to this many characters fits any line of a box.
constexpr qsizetype kShort = 16;

bool IsSeparator(QChar c) { return c == u'/' || c == u'\\'; }

// Appends `piece` with a break after each of its characters (whole
// characters: a surrogate pair or a mark stays with its base).
void AppendBrokenAnywhere(QStringView piece, QString& out) {
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, piece.data(), piece.size());
    qsizetype from = 0;
    for (qsizetype to = characters.toNextBoundary(); to > 0; to = characters.toNextBoundary()) {
        out += piece.sliced(from, to - from);
        if (to < piece.size()) out += kBreak;
        from = to;
    }
}

// Appends a long run: a break after each separator inside it, and long
// pieces between separators broken anywhere.
void AppendBrokenRun(QStringView run, QString& out) {
    qsizetype from = 0;
    while (from < run.size()) {
        qsizetype to = from;
        while (to < run.size() && !IsSeparator(run[to])) ++to;
        if (to < run.size()) ++to;  // the separator ends its piece
        const QStringView piece = run.sliced(from, to - from);
        if (piece.size() > kShort)
            AppendBrokenAnywhere(piece, out);
        else
            out += piece;
        if (to < run.size() && IsSeparator(run[to - 1])) out += kBreak;
        from = to;
    }
}

}  // namespace

namespace win {

QString WithLineBreaks(const QString& text) {
    QString out;
    out.reserve(text.size());
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype to = breaks.toNextBoundary();
        if (to < 0) to = text.size();
        const QStringView run = QStringView(text).sliced(from, to - from);
        if (run.size() > kShort)
            AppendBrokenRun(run, out);
        else
            out += run;
        from = to;
    }
    return out;
}

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

int WrappingLabel::Flags() const { return int(alignment()) | Qt::TextWordWrap; }

int WrappingLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const QRect room(0, 0, std::max(1, width - margins.left() - margins.right()), QWIDGETSIZE_MAX);
    return fontMetrics().boundingRect(room, Flags(), WithLineBreaks(text())).height() + margins.top() +
           margins.bottom();
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), Flags(), palette(), isEnabled(), WithLineBreaks(text()),
                          foregroundRole());
}

}  // namespace win
