// The reader's verdict kept for a file: never for a file whose last change
// its times cannot yet tell from the next one.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "TestSupport.h"
#include "picture/ReadRecord.h"

namespace {

namespace fs = std::filesystem;

// Where file times are whole seconds, a picture read within the second of
// its last change leaves no verdict: broken bytes of the same size written
// in place within that second keep its size and times, and must be read.
TEST(RememberedRead, NoVerdictWithinTheSecondOfAChangeWhereTimesAreWholeSeconds) {
    const testsupport::WholeSecondFolder folder;
    if (folder.path().empty()) GTEST_SKIP() << "needs root and a loop device for an ext4 of whole seconds";
    const fs::path file = folder.path() / "p.png";
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    for (int attempt = 0;; ++attempt) {
        testsupport::waitForTheNextSecond();
        ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
        struct stat saved {}, changed {};
        ::stat(file.c_str(), &saved);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // past the kernel's tick
        const QString path = QString::fromStdString(file.string());
        ASSERT_EQ(picture::ImageReadResult::Ok, picture::ReadImageFileRemembered(path).Result);
        std::string bytes = testsupport::readFile(file);
        std::fill(bytes.begin() + 40, bytes.end(), '\0');
        const int fd = ::open(file.c_str(), O_WRONLY);
        ASSERT_EQ(ssize_t(bytes.size()), ::pwrite(fd, bytes.data(), bytes.size(), 0));
        ::close(fd);
        ::stat(file.c_str(), &changed);
        if (saved.st_ctim.tv_sec != changed.st_ctim.tv_sec) {  // the second passed: try again
            ASSERT_LT(attempt, 5);
            continue;
        }
        ASSERT_EQ(0, changed.st_ctim.tv_nsec) << "times of whole seconds";
        const auto stamp = picture::StampOfFile(path);
        ASSERT_TRUE(stamp);
        EXPECT_FALSE(picture::RememberedVerdict(*stamp)) << "a verdict on the picture before the change";
        break;
    }
}

}  // namespace
