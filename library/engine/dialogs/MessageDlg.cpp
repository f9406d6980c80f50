#include "engine/dialogs/MessageDlg.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include "common/Log.h"
#include "win/dialogunits.h"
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

// The window of template 4000.
class MessageWindow : public QDialog {
public:
    explicit MessageWindow(const CMessageDlg& lines)
        : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
        setFont(win::DialogFont(QStringLiteral("MS UI Gothic"), 12));
        setWindowTitle(QStringLiteral("Message"));
        const win::DialogUnits units(font());
        setFixedSize(units.Map(0, 0, 172, 74).size());

        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setGeometry(units.Map(131, 53, 35, 14));
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        label(9001, units.Map(28, 7, 104, 8), lines.m_strMessage1);
        label(9002, units.Map(28, 16, 136, 8), lines.m_strMessage2);
        label(9003, units.Map(28, 26, 104, 8), lines.m_strMessage3);
        auto* icon = new InformationIcon(this);
        icon->setObjectName(QStringLiteral("4001"));
        icon->setGeometry(units.Map(7, 8, 14, 16));
        WriteLog("F", "CMessageDlg::OnInitDialog");
    }

private:
    void label(int id, const QRect& rect, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::number(id));
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(rect);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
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
