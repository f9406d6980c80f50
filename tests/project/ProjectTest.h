// Fixture of the project tests: registers libVelmora.so into the test's own
// registry, creates projects through CoCreateInstance and describes a whole
// project as text, so two projects compare in one assertion.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <filesystem>
#include <ostream>
#include <string>

#include "ComTest.h"
#include "VelmoraLib_h.h"

namespace projecttest {

using ProjectPtr = _com_ptr_t<IMBXProject>;

using testsupport::B;
using testsupport::Take;

// Every value of the project, its children included, one line each.
QStringList Describe(IMBXProject* project);

// Fills a project with every kind of setting: Japanese texts, characters
// only code page 932 has, one outside it, a rule with <>&" and multi-line text.
void Fill(IMBXProject* project);

// Text as code page 932 bytes (the form the Windows program writes).
std::string ToCp932(const QString& text);

// The log file's text.
QString LogText();

// Writes `bytes` over the file in place (same inode) and sets its times back
// to what they were, as a program that keeps a file's size and time would.
void RewriteKeepingItsTime(const std::filesystem::path& file, const std::string& bytes);

class ProjectTest : public testsupport::ComTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new project in the test's folder with that name.
    ProjectPtr NewProject(const QString& name = QStringLiteral("sample"));
    // Where NewProject(name) keeps its file.
    std::filesystem::path FileOf(const QString& name = QStringLiteral("sample")) const;

    std::filesystem::path dir_;
};

}  // namespace projecttest
