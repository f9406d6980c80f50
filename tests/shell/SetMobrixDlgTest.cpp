// The application settings dialog: a different level announces the restart
// and is kept for the next start; the level in force never changes.
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "MOBRIXApp.h"
#include "SetMobrixDlg.h"
#include "ShellTest.h"
#include "common/InitData.h"
#include "common/Log.h"

namespace shelltest {
namespace {

const QString kRestart = u"0|ログレベル設定を有効にするには、MO-BRIXを再起動してください。"_qs;

struct LevelCase {
    const char* name;
    QString inForce;     // the settings file's level, read at start
    int choose;          // entry to select (-2: leave as opened)
    bool cancel;
    QString opened;      // the entry selected when the dialog opens
    QString next;        // m_strLogLevel afterwards
    bool restartBox;
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.name; }

class SetMobrixDlgTest : public ShellTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(SetMobrixDlgTest, ChoosesTheLevelForTheNextStart) {
    const LevelCase& c = GetParam();
    CMOBRIXApp app;
    theInitData.m_strLogLevel = c.inForce;
    app.m_strLogLevel = c.inForce;
    CSetMobrixDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), u"MO-BRIX設定"_qs);
    EXPECT_EQ(dialog.m_cmbLogLevel->geometry().topLeft(), QPoint(165, 65));
    EXPECT_EQ(dialog.m_cmbLogLevel->width(), 200);
    EXPECT_EQ(dialog.m_cmbLogLevel->currentIndex() < 0 ? u"<none>"_qs : dialog.m_cmbLogLevel->currentText(),
              c.opened);
    if (c.choose >= -1) dialog.m_cmbLogLevel->setCurrentIndex(c.choose);
    QTest::mouseClick(dialog.findChild<QPushButton*>(c.cancel ? u"IDCANCEL"_qs : u"IDOK"_qs), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), c.cancel ? IDCANCEL : IDOK);
    EXPECT_EQ(app.m_strLogLevel, c.next);
    EXPECT_EQ(GetLogLevel(), c.inForce);
    EXPECT_EQ(boxes, c.restartBox ? std::vector<QString>{kRestart} : std::vector<QString>{});
}

INSTANTIATE_TEST_SUITE_P(
    Levels, SetMobrixDlgTest,
    ::testing::Values(LevelCase{"ErrorToFlow", u"ERROR"_qs, 1, false, u"ERROR"_qs, u"FLOW"_qs, true},
                      LevelCase{"SameLevel", u"FLOW"_qs, -2, false, u"FLOW"_qs, u"FLOW"_qs, false},
                      LevelCase{"LowerCaseLevelSelects", u"flow"_qs, -2, false, u"FLOW"_qs, u"FLOW"_qs, true},
                      LevelCase{"Cancel", u"ERROR"_qs, 1, true, u"ERROR"_qs, u"ERROR"_qs, false},
                      LevelCase{"EmptyLevel", QString(), -2, false, u"<none>"_qs, QString(), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shelltest
