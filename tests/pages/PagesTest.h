// Fixture of the page tests: the library registered in the test's registry,
// a project folder, and a modal handler that records every box and picker
// and answers them from queues, and answers the project selection dialog.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "ComTest.h"
#include "MOBRIXApp.h"
#include "win/modal.h"

class CMOBRIXApp;
class CMOBRIXView;
class CSelectProjectDlg;

namespace pagestest {

using testsupport::Q;

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program on project `name` of dir_ (new when its file does
    // not exist) with the navigation view; the view.
    CMOBRIXView* Start(const QString& name);
    // The project's ExtensionsImg as its file holds it.
    QString StoredExtensionsImg(const QString& name) const;
    std::filesystem::path ProjectFile(const QString& name) const;
    void ChooseProject(const std::filesystem::path& folder, const QString& name);
    // Registers the recording stand-ins of the comparison and evidence classes.
    static void RegisterFakeRuns();
    // The calls the stand-ins recorded, one per line.
    static QStringList FakeCalls();

    // Boxes seen: "flags|text" in hex flags, in order.
    std::vector<QString> boxes;
    std::deque<int> answers;  // box answers; IDOK when empty
    // Pickers seen: their starting folders; answered from pickedFolders, else Cancel.
    std::vector<QString> pickerStarts;
    std::deque<QString> pickedFolders;
    std::function<int(CSelectProjectDlg&)> answerProjectDialog;

    std::filesystem::path dir_;
    std::unique_ptr<CMOBRIXApp> app_;

private:
    win::ModalHandler previous_;
};

}  // namespace pagestest
