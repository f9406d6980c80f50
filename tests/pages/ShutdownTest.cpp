// Shut-down with unsaved page changes: closing the main window as the window
// system asks for it and Ctrl+N (Yes saves, No drops, Cancel keeps the window,
// the project and the edits); and the chosen log level reaching the settings
// file when the program ends.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "MOBRIXApp.h"
#include "MOBRIXDoc.h"
#include "MOBRIXView.h"
#include "MainFrame.h"
#include "PagesTest.h"
#include "SetExtensionPage.h"
#include "SetMobrixDlg.h"
#include "WindowSystemQueue.h"
#include "win/strings.h"

namespace pagestest {
namespace {

const QString kAsk = QStringLiteral("33|更新されています。保存しますか？");

enum class Ending { CloseTheWindow, CtrlN };

struct EndCase {
    const char* name;
    Ending ending;
    int answer;
    QString stored;     // ExtensionsImg in the file afterwards
    bool frameOpen;     // the main window still shown
    bool sameProject;   // the document still holds the object it had
    QString listed;     // the image list afterwards (frame open only)
};
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class EndingWithUnsavedEdits : public PagesTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndingWithUnsavedEdits, AsksThePageAndEndsAsAnswered) {
    const EndCase& c = GetParam();
    CMOBRIXView* view = Start(QStringLiteral("p"));
    ASSERT_TRUE(view);
    CMainFrame* frame = app_->MainFrame();
    auto* page = static_cast<CSetExtensionPage*>(view->m_pgExtension);
    page->m_edtImg->setText(QStringLiteral("jpg"));
    page->OnBnClickedBtnImgAdd();
    VelmoraLib::IMBXProject* before = app_->Document()->m_pProject;
    answers = {c.answer};
    if (c.ending == Ending::CloseTheWindow) {
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(frame->windowHandle());
        QCoreApplication::eventDispatcher()->wakeUp();
        QCoreApplication::processEvents();
    } else {
        QApplication::setActiveWindow(frame);
        QTest::keyClick(frame, Qt::Key_N, Qt::ControlModifier);
    }
    EXPECT_EQ(boxes, std::vector<QString>{kAsk});
    EXPECT_EQ(StoredExtensionsImg(QStringLiteral("p")), c.stored);
    EXPECT_EQ(frame->isVisible(), c.frameOpen);
    EXPECT_EQ(static_cast<VelmoraLib::IMBXProject*>(app_->Document()->m_pProject) == before, c.sameProject);
    if (c.frameOpen) {
        QStringList listed;
        for (int i = 0; i < page->m_lstImg->count(); ++i) listed << page->m_lstImg->item(i)->text();
        EXPECT_EQ(listed.join(u':'), c.listed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndingWithUnsavedEdits,
    ::testing::Values(
        EndCase{"CloseYes", Ending::CloseTheWindow, IDYES, "bmp:jpg:png", false, true, ""},
        EndCase{"CloseNo", Ending::CloseTheWindow, IDNO, "bmp:png", false, true, ""},
        EndCase{"CloseCancel", Ending::CloseTheWindow, IDCANCEL, "bmp:png", true, true, "bmp:jpg:png"},
        // Ctrl+N reads the project again into a new object.
        EndCase{"CtrlNYes", Ending::CtrlN, IDYES, "bmp:jpg:png", true, false, "bmp:jpg:png"},
        EndCase{"CtrlNNo", Ending::CtrlN, IDNO, "bmp:png", true, false, "bmp:png"},
        EndCase{"CtrlNCancel", Ending::CtrlN, IDCANCEL, "bmp:png", true, true, "bmp:jpg:png"}),
    [](const auto& info) { return std::string(info.param.name); });

class ShutdownTest : public PagesTest {};

TEST_F(ShutdownTest, ChosenLogLevelReachesTheSettingsFileWhenTheProgramEnds) {
    ChooseProject(dir_, QStringLiteral("p"));
    app_ = std::make_unique<CMOBRIXApp>();
    app_->SetViewFactory(
        [](CMOBRIXDoc* document, QWidget* parent) -> CDocumentView* { return new CMOBRIXView(document, parent); });
    const win::ModalHandler pages = win::setModalHandler({});
    win::setModalHandler([&](const win::ModalRequest& request) {
        auto* settings = qobject_cast<CSetMobrixDlg*>(request.dialog);
        if (!settings) return pages(request);
        settings->show();
        settings->m_cmbLogLevel->setCurrentText(QStringLiteral("FLOW"));
        QTest::mouseClick(settings->findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
        settings->hide();
        return settings->result();
    });
    // Once the program runs: Ctrl+R, FLOW, 実行; then the main window is closed.
    QTimer::singleShot(0, [this] {
        CMainFrame* frame = app_->MainFrame();
        frame->Command(ID_MBX_SET)->trigger();
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(frame->windowHandle());
    });
    app_->Run();
    win::setModalHandler(pages);
    const std::string ini = testsupport::readFile(testsupport::dataFolder() / "MOBRIX.INI");
    EXPECT_NE(ini.find("[SetMOBRIX]\nLogLevel=FLOW\n"), std::string::npos) << ini;
}

}  // namespace
}  // namespace pagestest
