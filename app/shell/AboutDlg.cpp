#include "AboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "ToolbarIcons.h"
#include "win/dialogunits.h"
#include "win/strings.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setFont(win::DialogFont(QStringLiteral("MS Shell Dlg"), 8));
    setWindowTitle(QStringLiteral("バージョン情報 MO-BRIX"));
    const win::DialogUnits units(font());
    // The size comes from the mapped rectangle's size; its origin is unused.
    setFixedSize(units.Map(0, 0, 170, 62).size());

    auto* icon = new QLabel(this);
    // Reuses the toolbar's icon for the About command, drawn at 24 by 24 pixels.
    icon->setPixmap(ToolbarIcon(ID_APP_ABOUT).pixmap(24, 24));
    icon->setGeometry(units.Map(14, 14, 21, 20));
    auto* name = new QLabel(QStringLiteral("MO-BRIX、バージョン 1.0"), this);
    name->setGeometry(units.Map(42, 14, 114, 8));
    auto* copyright = new QLabel(QStringLiteral("Copyright (C) 2026 KORVANE"), this);
    copyright->setGeometry(units.Map(42, 26, 114, 8));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(units.Map(113, 41, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
