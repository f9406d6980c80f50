// Fixture of the shell tests: the library registered in the test's own
// registry, a project folder, and a modal handler that records every box
// and answers the project selection dialog as the user would.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <functional>
#include <vector>

#include "ComTest.h"
#include "win/modal.h"

class CSelectProjectDlg;

namespace shelltest {

using testsupport::Q;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Boxes seen: "flags|text" each, in order.
    std::vector<QString> boxes;
    // Answers a box given its text; the default presses OK.
    std::function<int(const QString&)> answerBox;
    // Answers the project selection dialog; the default cancels it.
    std::function<int(CSelectProjectDlg&)> answerProjectDialog;
    // Answers every other dialog; the default accepts it.
    std::function<int(QDialog&)> answerDialog;
    // Answers a project dialog with this folder and name (IDOK).
    void ChooseProject(const std::filesystem::path& folder, const QString& name);

    // The settings file, and its text.
    static std::filesystem::path IniPath();
    static QString IniText();
    // The log file's text.
    static QString LogText();
    // The project file of name in dir_.
    std::filesystem::path ProjectFile(const QString& name) const;

    std::filesystem::path dir_;

private:
    win::ModalHandler previous_;
};

}  // namespace shelltest
