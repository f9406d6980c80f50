#include "engine/dialogs/MessageDlg.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QtMath>
#include <algorithm>
#include <iterator>

#include "common/Log.h"
#include "win/dialogunits.h"
#include "win/linebreaks.h"
#include "win/modal.h"

namespace {

// The static icon: the system's information icon, drawn to the control's size.
class InformationIcon : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this);
        QPainter painter(this);
        icon.paint(&painter, rect());
    }
};

// The window of template 4000. A line wider than its static widens the
// window, up to three quarters of the screen, and wraps beyond that (also
// inside a path); the window then grows down by the lines it wrapped, and OK
// keeps its place in the bottom right corner.
class MessageWindow : public QDialog {
public:
    explicit MessageWindow(const CMessageDlg& lines)
        : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
        setFont(win::DialogFont(QStringLiteral("MS UI Gothic"), 12));
        setWindowTitle(QStringLiteral("Message"));
        const win::DialogUnits units(font());
        const QSize templateSize = units.Map(0, 0, 172, 74).size();
        const int margin = units.Map(0, 0, 8, 0).width();  // right of the widest static
        const struct {
            int id;
            QRect rect;
            const QString& text;
        } statics[] = {{9001, units.Map(28, 7, 104, 8), lines.m_strMessage1},
                       {9002, units.Map(28, 16, 136, 8), lines.m_strMessage2},
                       {9003, units.Map(28, 26, 104, 8), lines.m_strMessage3}};

        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        int needed = templateSize.width();
        for (const auto& line : statics) needed = std::max(needed, line.rect.left() + OneLine(line.text) + margin);
        const int width = std::min(needed, std::max(templateSize.width(), ScreenArea().width() * 3 / 4));

        // Each static is as tall as its lines (a template static is a pixel
        // short of one line at this font); what reaches past the next static
        // or OK moves them down.
        const QRect okRect = units.Map(131, 53, 35, 14);
        int grown = 0;
        for (std::size_t i = 0; i < std::size(statics); ++i) {
            const auto& line = statics[i];
            auto* label = new win::WrappingLabel(line.text, this);
            label->setObjectName(QString::number(line.id));
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            QRect rect = line.rect.translated(0, grown);
            if (OneLine(line.text) > rect.width()) rect.setRight(width - margin - 1);
            rect.setHeight(std::max(rect.height(), label->heightForWidth(rect.width())));
            label->setGeometry(rect);
            const int next = (i + 1 < std::size(statics) ? statics[i + 1].rect.top() : okRect.top()) + grown;
            grown += std::max(0, rect.bottom() + 1 - next);
        }
        setFixedSize(width, templateSize.height() + grown);

        ok->setGeometry(okRect.translated(width - templateSize.width(), grown));
        auto* icon = new InformationIcon(this);
        icon->setObjectName(QStringLiteral("4001"));
        icon->setGeometry(units.Map(7, 8, 14, 16));
        WriteLog("F", "CMessageDlg::OnInitDialog");
    }

private:
    // The width of `text` on one line, whole pixels up.
    int OneLine(const QString& text) const { return qCeil(QFontMetricsF(font()).horizontalAdvance(text)); }
    // The screen the window opens on: its owner's.
    static QRect ScreenArea() {
        const QWidget* owner = win::modalOwner();
        const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect();
    }
};

}  // namespace

void CMessageDlg::SetMessages(const QString& line1, const QString& line2, const QString& line3) {
    m_strMessage1 = line1;
    m_strMessage2 = line2;
    m_strMessage3 = line3;
}

int CMessageDlg::DoModal() {
    if (!win::HaveWidgets())
        return MessageBoxW(nullptr, m_strMessage1 + u'\n' + m_strMessage2 + u'\n' + m_strMessage3,
                           QStringLiteral("Message"), MB_OK | MB_ICONINFORMATION);
    MessageWindow window(*this);
    return win::execModal(window);
}
