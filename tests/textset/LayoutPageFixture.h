// A layout page shown in a host window on a test sheet, with every message
// box recorded and answered from a queue (OK when it is empty).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "DialogDriver.h"
#include "TestSupport.h"
#include "grid/GridControl.h"
#include "textset/PropertyPage.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

class TestSheet : public IWizardSheet {
public:
    void SetWizardButtons(DWORD flags) override { buttons.push_back(flags); }
    CPropertyPage* GetPage(int) const override { return nullptr; }  // no page reads another here
    std::vector<DWORD> buttons;
};

template <class Page>
class LayoutPageFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        testsupport::enableTracing();
        page = new Page(&host);
        auto* layout = new QVBoxLayout(&host);
        layout->addWidget(page);
        page->SetSheet(&sheet);
    }
    void TearDown() override { page->SetSheet(nullptr); }

    // Shows the host and activates the page; the host becomes the active window.
    bool Activate()
    {
        if (!host.isVisible()) {
            host.show();
            host.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
        }
        const bool accepted = page->Activate();
        QApplication::processEvents();
        return accepted;
    }
    template <class Control>
    Control* control(int id) const { return item<Control>(*page, id); }
    GridControl* grid(int id) const { return control<GridControl>(id); }
    QLineEdit* edit(int id) const { return control<QLineEdit>(id); }
    // The texts of a grid row, cell by cell.
    static QStringList rowTexts(const GridControl& grid, int row)
    {
        QStringList texts;
        for (int c = 0; c < grid.GetCols(); ++c)
            texts << grid.GetTextMatrix(row, c);
        return texts;
    }

    QWidget host;
    Page* page = nullptr;
    TestSheet sheet;
    testsupport::ModalRecorder boxes;
};
