// An exception escaping an event handler becomes an "E" line and one box;
// the program goes on delivering events.
#include <QApplication>
#include <QEvent>
#include <stdexcept>

#include "ShellTest.h"

namespace shelltest {
namespace {

class Throwing : public QObject {
public:
    int delivered = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) return QObject::event(event);
        ++delivered;
        if (delivered == 1) throw std::runtime_error("handler failed");
        return true;
    }
};

class NotifyTest : public ShellTest {};

TEST_F(NotifyTest, EscapedExceptionIsLoggedAndShownOnceAndEventsGoOn) {
    Throwing target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(target.delivered, 2);
    EXPECT_EQ(boxes, std::vector<QString>{u"30|handler failed"_qs});
    EXPECT_EQ(testsupport::logMessages(u"CMOBRIXApp::"_qs),
              QStringList{u"E CMOBRIXApp::ProcessWndProcException"_qs});
    EXPECT_TRUE(LogText().contains(u"\tCMOBRIXApp::ProcessWndProcException\thandler failed\n"_qs));
}

}  // namespace
}  // namespace shelltest
