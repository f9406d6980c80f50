// Test entry with a QApplication on the offscreen platform.
#include <QApplication>
#include <gtest/gtest.h>

#include "TestSupport.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testsupport::installFreshWorldPerTest();
    return RUN_ALL_TESTS();
}
