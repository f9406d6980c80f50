// Dialog templates give positions in dialog units: a quarter of the font's
// average character width across, an eighth of its height down. The Japanese
// Windows faces of the templates ("MS UI Gothic", "MS Shell Dlg") map to a
// Japanese Gothic that Debian ships, so no text shows as empty boxes.
#pragma once

#include <QFont>
#include <QRect>

namespace win {

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    // A template rectangle (x, y, width, height in dialog units) in pixels.
    QRect Map(int x, int y, int width, int height) const;

private:
    int m_nBaseX;  // average character width in pixels
    int m_nBaseY;  // character height in pixels
};

// The font of a dialog template: the face, then the Japanese Gothics this
// machine may have in its place (IPA Gothic, Noto Sans CJK JP).
QFont DialogFont(const QString& face, int pointSize);

// Whether widgets can be made: the process has a QApplication. The library
// never creates one, so a script using it runs without windows.
bool HaveWidgets();

}  // namespace win
