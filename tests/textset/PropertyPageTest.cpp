// The wizard-page base: when a page initialises, how it answers the sheet, and
// that its wizard buttons reach the sheet only after the current handler.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "textset/PropertyPage.h"

namespace {

// A sheet that only records the buttons it is asked for.
class TestSheet : public IWizardSheet {
public:
    void SetWizardButtons(DWORD flags) override { buttons.push_back(flags); }
    CPropertyPage* GetPage(int) const override { return nullptr; }  // no page reads another here
    std::vector<DWORD> buttons;
};

class TestPage : public CPropertyPage {
public:
    TestPage() : CPropertyPage(QStringLiteral("page"), 100, 80) {}
    int inits = 0;
    int pushes = 0;       // members to the controls
    bool refuse = false;  // refuses the values it is asked to take

    bool OnSetActive() override
    {
        SetWizardButtons(PSWIZB_NEXT);
        return CPropertyPage::OnSetActive();
    }
    QWidget* control = nullptr;
    QWidget* hiddenControl = nullptr;

protected:
    BOOL OnInitDialog() override
    {
        control = new QWidget(this);
        hiddenControl = new QWidget(this);
        hiddenControl->hide();
        ++inits;
        return CPropertyPage::OnInitDialog();
    }
    bool DoDataExchange(bool saveAndValidate) override
    {
        if (!saveAndValidate)
            ++pushes;
        return !(saveAndValidate && refuse);
    }
};

}  // namespace

TEST(PropertyPage, InitialisesAtTheFirstActivationOnly)
{
    TestPage page;
    EXPECT_EQ(page.inits, 0);
    EXPECT_FALSE(page.IsInitialized());
    EXPECT_TRUE(page.Activate());
    EXPECT_EQ(page.inits, 1);
    EXPECT_EQ(page.pushes, 1);  // OnInitDialog's
    EXPECT_TRUE(page.Activate());
    EXPECT_EQ(page.inits, 1);
    EXPECT_EQ(page.pushes, 2);  // a later activation shows the members again
}

TEST(PropertyPage, AnswersTheSheet)
{
    TestPage page;
    EXPECT_EQ(page.OnWizardNext(), 0);
    EXPECT_EQ(page.OnWizardBack(), 0);
    EXPECT_TRUE(page.OnWizardFinish());
    EXPECT_TRUE(page.OnKillActive());
    page.refuse = true;
    EXPECT_FALSE(page.OnKillActive());
}

TEST(PropertyPage, WizardButtonsArriveAfterTheHandler)
{
    TestSheet sheet;
    TestPage page;
    page.SetSheet(&sheet);
    page.Activate();
    EXPECT_TRUE(sheet.buttons.empty());  // posted, not sent
    QApplication::processEvents();
    EXPECT_EQ(sheet.buttons, std::vector<DWORD>{PSWIZB_NEXT});

    // A page gone before its message is handled sends nothing.
    auto gone = std::make_unique<TestPage>();
    gone->SetSheet(&sheet);
    gone->Activate();
    gone.reset();
    QApplication::processEvents();
    EXPECT_EQ(sheet.buttons.size(), 1u);
}

TEST(PropertyPage, ControlsMadeOnAShownPageAppear)
{
    TestPage page;
    page.show();
    page.Activate();
    EXPECT_TRUE(page.control->isVisible());
    EXPECT_FALSE(page.hiddenControl->isVisible());
}
