// Shared fixture of the image-run and evidence-file tests: both servers
// registered in the test's registry, a saved project, test images, the
// result dialog's lines and the workbook read back by openpyxl.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <filesystem>

#include "ComTest.h"
#include "VelmoraLib_h.h"

namespace imagerun {

namespace fs = std::filesystem;

using testsupport::B;
using testsupport::logMessages;
using testsupport::Q;
using testsupport::Take;

// One picture on a sheet: its anchor cell (0-based), offsets and size in EMU,
// and its embedded file.
struct Picture {
    int col, row;
    qint64 colOff, rowOff, cx, cy;
    QByteArray data;
};

// A workbook read back by openpyxl.
struct Workbook {
    QJsonObject root;
    QJsonObject Sheet(int index = 0) const;
    QStringList Names() const;
    QJsonObject Cell(const QString& address, int sheet = 0) const;
    QString Text(const QString& address, int sheet = 0) const;
    bool RedBold(const QString& address) const;
    bool Bold(const QString& address) const;
    bool Filled(const QString& address) const;  // the header fill, red 197, green 217, blue 241
    std::vector<Picture> Pictures(int sheet = 0) const;
};
Workbook ReadBack(const fs::path& file);

// The image reader's test files.
inline const fs::path kImageFixtures = fs::path(MOBRIX_SOURCE_DIR) / "tests/image/fixtures";

// Points as a picture's size is stored.
constexpr qint64 Emu(double points) { return qint64(points * 12700 + 0.5); }

// Writes a width x height image filled with `fill`; pixel (x, y) set to `dot`
// when x >= 0. The format follows the extension.
void WriteImage(const fs::path& path, int width, int height, QColor fill, int x = -1, int y = -1,
                QColor dot = Qt::black);

class ImageRunFixture : public testsupport::ComTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A project in `dir` named "sample" whose images end in ".bmp" or ".png".
    _com_ptr_t<IMBXProject> Project();
    // Gives the file its per-file setting: image setting code, evidence texts, ImgComSetFlag.
    void AssignFileSetting(IMBXProject* project, const QString& fileName, const QString& code, const QString& text1,
                           const QString& text2, const QString& imgComSetFlag = QStringLiteral("1"));
    // The three lines of the last result dialog.
    QStringList ResultLines() { return modal.resultLines(); }

    testsupport::ModalRecorder modal;
    fs::path dir, src, com;
};

QStringList Abnormal(const QString& message);

}  // namespace imagerun
