// Test entry of the shell: the program's own application class on the
// offscreen platform, so exceptions escaping event handlers are caught as
// in the program.
#include <gtest/gtest.h>

#include "ShellApplication.h"
#include "TestSupport.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    CShellApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testsupport::installFreshWorldPerTest();
    return RUN_ALL_TESTS();
}
