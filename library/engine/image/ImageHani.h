// Which pixels of an image are compared: the common and the individual
// rectangles, their switches, and the plan that unrolls them into column
// runs per band of rows before the pixel loop, so the loop does no lookups.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace VelmoraIMAGE {

// One rectangle: it holds the pixels Left <= x < Right, Top <= y < Bottom
// (right and bottom edges are outside). Taisyo is the flag as GetSetHani
// hands it out: compared when its low 16 bits are non-zero, left out when 0.
struct stSetHani {
    qint32 Taisyo = -1;
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;
};

// A set's rectangles in list order; the last one that holds a pixel decides.
using HaniList = std::vector<stSetHani>;

// Index of the last rectangle of the list holding (x, y), -1 for none: the
// rectangle that decides for the pixel, and the one a click there selects.
int LastHaniHolding(const HaniList& set, qint64 x, qint64 y);

// The rectangle marks a compared area (the low 16 bits of its flag are not 0).
bool IsTaisyo(const stSetHani& r);

// The rectangles and switches that apply to one image, read once per image.
struct ImageHaniSettings {
    HaniList CommonHani;               // the project's common rectangles
    qint16 CommonEnableFlag = -1;      // run option: any non-zero value uses the common rectangles
    qint16 IndividualEnableFlag = -1;  // run option: only -1 (VARIANT_TRUE) uses the individual rectangles
    bool HasFileSet = false;           // a per-file setting exists for the source image
    QString ImgComSetFlag;             // that setting's flag: "2" leaves the common rectangles out
    std::optional<HaniList> IndividualHani;  // the image setting it names; none when no such setting exists
};

// The three switches of one image, derived from ImageHaniSettings.
struct HaniSwitches {
    bool UseIndividual = false;  // per-file setting exists and IndividualEnableFlag is -1
    bool CommonOn = true;        // CommonEnableFlag is not 0
    bool ApplyCommon = true;     // no per-file setting, or its ImgComSetFlag is not "2"
};
HaniSwitches GetHaniSwitches(const ImageHaniSettings& settings);

// The last rectangle of an individual set holding (x, y) gives its flag and
// clears notFound; none holds it, or there is no set: TRUE, notFound TRUE.
bool PtInRectByIndivSet(const HaniList* set, qint64 x, qint64 y, bool& notFound);
// The last common rectangle holding (x, y) gives its flag; none: TRUE.
bool PtInRectByCommSet(const HaniList& set, qint64 x, qint64 y);
// The last common rectangle holding (x, y) gives its flag; none: FALSE.
bool PtInRectByCommHaniSet(const HaniList& set, qint64 x, qint64 y);

// The decision for one point: an individual compared area always compares;
// an individual excluded area compares only inside a compared common area;
// elsewhere only an excluded common area excludes. Writes no log line.
bool IsPointCompared(const ImageHaniSettings& settings, qint64 x, qint64 y);

// Columns X0 <= x < X1 of every row of a band are compared or left out.
struct HaniRun {
    int X0 = 0;
    int X1 = 0;
    bool Compared = true;
};
// Rows Y0 <= y < Y1; its runs cover 0 <= x < width in order.
struct HaniBand {
    int Y0 = 0;
    int Y1 = 0;
    std::vector<HaniRun> Runs;
};

// The decision of IsPointCompared for every pixel of a width x height image,
// as bands covering 0 <= y < height in order. When the individual rectangles
// are in use but the image setting does not exist, traces
// "CMBXCompare::PtInRectByIndivSet_nullptr" once.
std::vector<HaniBand> PlanHani(const ImageHaniSettings& settings, int width, int height);

}  // namespace VelmoraIMAGE
