// Test entry without a QApplication: the modal seam then answers on stderr.
#include <gtest/gtest.h>

#include "TestSupport.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testsupport::installFreshWorldPerTest();
    return RUN_ALL_TESTS();
}
