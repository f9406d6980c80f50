// Messages read whole: a label that wraps its lines breaks them where Qt's
// line breaking allows, which leaves a path without spaces ("/srv/a/b/...",
// "\\server\share\...") in one piece that a narrow label cuts at its edge.
// These pieces give such runs places to break, as zero-width spaces (U+200B)
// that show nothing.
#pragma once

#include <QLabel>
#include <QString>

namespace win {

// `text` with a zero-width space where a long run that Qt keeps on one line
// may break: after each '/' and '\' in it, and after each character of a
// piece between them that is still long. Short runs (words, numbers) and
// Japanese text, which Qt breaks between its characters, stay as they are.
QString WithLineBreaks(const QString& text);

// A plain-text label that wraps its lines, also inside paths
// (WithLineBreaks); text() stays the text as given.
class WrappingLabel : public QLabel {
public:
    explicit WrappingLabel(const QString& text, QWidget* parent = nullptr);

    // The height the text needs at `width`, every line shown.
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int Flags() const;
};

}  // namespace win
