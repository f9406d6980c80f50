// A shown window holding a line edit, the grid and another line edit (so
// that Tab has somewhere to go), with the grid's model watched by
// QAbstractItemModelTester, and a record of the grid's events.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>

#include "grid/GridControl.h"
#include "grid/GridModel.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{';
    for (const QString& text : texts) *out << " \"" << text.toStdString() << '"';
    *out << " }";
}

// Lets queued work run: the item delegate ends an edit on Return by a queued call.
inline void settle() { QCoreApplication::processEvents(); }

class GridFixture : public ::testing::Test {
public:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        grid = new GridControl(&window);
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(grid);
        layout->addWidget(after);
        tester = std::make_unique<QAbstractItemModelTester>(
            grid->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
        QObject::connect(grid, &GridControl::BeforeEdit, [this](int row, int col, bool& cancel) {
            events << QStringLiteral("BeforeEdit ") + cellName(row, col);
            if (onBeforeEdit) onBeforeEdit(row, col, cancel);
        });
        QObject::connect(grid, &GridControl::ValidateEdit, [this](int row, int col, bool& cancel) {
            events << QStringLiteral("ValidateEdit ") + cellName(row, col) + QStringLiteral(" cell=") +
                          grid->GetTextMatrix(row, col) + QStringLiteral(" edit=") + grid->GetEditText();
            cancel = refuseValidate;
        });
        QObject::connect(grid, &GridControl::AfterEdit, [this](int row, int col) {
            events << QStringLiteral("AfterEdit ") + cellName(row, col) + QStringLiteral(" cell=") +
                          grid->GetTextMatrix(row, col);
        });
    }

    // A grid of one header row and `rows` data rows of `cols` columns,
    // editable, cell (r, c) holding "rc".
    void fill(int rows, int cols) {
        grid->PutCols(cols);
        grid->PutRows(rows + 1);
        for (int r = 1; r <= rows; ++r)
            for (int c = 0; c < cols; ++c) grid->PutTextMatrix(r, c, QString::number(r) + QString::number(c));
        grid->PutEditable(true);
    }

    static QString cellName(int row, int col) { return QString::number(row) + QLatin1Char(' ') + QString::number(col); }

    QWidget* editor() const {
        return grid->indexWidget(grid->gridModel()->index(grid->GetRow(), grid->GetCol()));
    }

    // The record outlives the window, whose grid may still raise events as it goes.
    QStringList events;
    std::function<void(int, int, bool&)> onBeforeEdit;
    bool refuseValidate = false;
    QWidget window;
    QLineEdit* before = nullptr;
    GridControl* grid = nullptr;
    QLineEdit* after = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};
