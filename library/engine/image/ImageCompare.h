// Pixel comparison of one source image with its compare image inside the
// rectangles that apply to it, and the result bitmap of a differing pair.
//
// The result bitmap is the compare image dimmed: compared pixels at 155/255,
// excluded ones at 80/255 (per byte, integer division); a compared pixel
// whose blue, green or red byte differs from the source's by 15 or more is
// red, with a red 5x5 square around it (clipped at the border); compared
// pixels beyond either image are red, without squares.
#pragma once

#include <QImage>
#include <QString>

#include "engine/image/ImageHani.h"

namespace VelmoraIMAGE {

// One pair of the image run.
struct ImageComparePair {
    QString SorPath;   // source image
    QString ComPath;   // compare image
    QImage Source;     // the source image already decoded (ReadImageFile), or null to decode SorPath
    QString DeferDir;  // result folder with its trailing separator (PrepareDeferFolder)
    int Number = 0;    // 1-based position of the image in the run's records
};

enum class ImageCompareResult {
    Equal,   // compared, no difference; no result bitmap
    Differ,  // compared, differs; the result bitmap is written, or ResultMissing says why not
    Failed,  // not compared (an image that cannot be read, an exception):
             // counted in neither number, shown as faulty
};

struct ImageCompareOutcome {
    ImageCompareResult Result = ImageCompareResult::Failed;
    qint64 DiffPoints = 0;     // compared pixels inside both images whose colours differ
    qint64 OutsidePoints = 0;  // compared pixels beyond one of the images
    QString ResultPath;        // the result bitmap; set only for Differ when it was written
    QString ResultMissing;     // for Differ: why the result bitmap could not be written
    QString Message;           // why the pair failed
};

// Compares the pair and writes "<Number>_<title>_result.bmp" into DeferDir
// when it differs. Traces "CMBXCompare::CompareImage_Diff" for a differing
// pair and "CMBXCompare::CompareImage" for every compared pair; a failure
// writes the "E" line "CMBXCompare::CompareImage\t<message>". A result bitmap
// that cannot be written leaves the pair differing: ResultMissing names the
// bitmap and the reason, also written as such an "E" line.
ImageCompareOutcome CompareImagePair(const ImageComparePair& pair, const ImageHaniSettings& settings);

// The pixel comparison alone: a and b as decoded, result receives the result
// bitmap's pixels (width and height the larger of the two, 32 bits per pixel).
// The plan must lie within the larger size (PlanHani of it). Returns Equal
// or Differ with the counts; writes no file and no trace.
ImageCompareOutcome CompareImages(const QImage& a, QImage b, const std::vector<HaniBand>& plan,
                                  QImage& result);

// "<deferDir><number>_<title of sorPath>_result.bmp".
QString ResultBitmapPath(const QString& deferDir, int number, const QString& sorPath);

// The result folder of a run: the folder of the evidence workbook followed
// by "Defer/", created (that one level) when missing.
struct DeferFolder {
    bool Ok = false;
    QString Path;     // with its trailing separator
    QString Message;  // for a run error: names the folder that could not be made
};
// On failure traces "CMBXCompare::CompareImageAll_CreateDirectoryERR".
DeferFolder PrepareDeferFolder(const QString& evidenceFile);

}  // namespace VelmoraIMAGE
