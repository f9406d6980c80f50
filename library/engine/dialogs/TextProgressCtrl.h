// A progress bar that draws its text (the percentage) centred on itself; the
// text takes the bar's text colour over the bar and the window text colour
// over the background, so it changes colour where the bar ends.
#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class CTextProgressCtrl : public QFrame {
public:
    explicit CTextProgressCtrl(QWidget* parent = nullptr);

    // The range and position use the whole 32-bit values.
    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // Moves the bar, within the range; returns the previous position.
    int SetPos(int position);
    int GetPos() const { return m_nPos; }

    // The text drawn on the bar; a new text is drawn at once.
    void SetWindowText(const QString& text);
    QString GetWindowText() const { return m_strText; }

    // Return the previous colour.
    QColor SetBarColor(const QColor& color);
    QColor SetBkColor(const QColor& color);

    // The x coordinate, within the client area, where the bar ends.
    int BarEnd() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_crBar;         // the bar (highlight)
    QColor m_crBk;          // the background (button face)
    QColor m_crText;        // text over the background (window text)
    QColor m_crTextOnBar;   // text over the bar (highlighted text)
    int m_nTextFormat;      // centred both ways, single line
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
    QString m_strText;
};
