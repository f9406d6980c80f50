// Which points are compared: the precedence of the two rectangle lists and
// their switches, and the row plan against the point-by-point decision.
#include <gtest/gtest.h>

#include <random>

#include "engine/image/ImageHani.h"

using namespace VelmoraIMAGE;

namespace {

// A rectangle flag of -1 marks its points as compared, and 0 marks them as excluded.
constexpr qint32 IN = -1;  // compared area
constexpr qint32 EX = 0;   // excluded area

stSetHani Hani(qint32 taisyo, qint32 l, qint32 t, qint32 r, qint32 b)
{
    return {taisyo, l, t, r, b};
}

// One row of the precedence table: the settings that are fed in, one point, and whether that point
// is expected to be compared.
struct Case {
    const char* name;
    HaniList common;
    // When fileSet is false, the table expects this list to be ignored even if it is present.
    std::optional<HaniList> indiv;  // with a per-file setting; nullopt: its image setting is missing
    bool fileSet;
    // -1 is the default in nearly every case; 0 drops the common list and 1 keeps it.
    qint16 commonEnable;
    // In this table only -1 lets the individual list act; both 0 and 1 leave it unused.
    qint16 indivEnable;
    // With a per-file setting, "2" drops the common list and "1" keeps it.
    const char* imgComSetFlag;
    int x, y;
    bool compared;
};

// Rectangles are half-open, with the left and top edges inside and the right and bottom edges
// outside, so this one covers x and y from 0 to 9.
const stSetHani kAll = Hani(EX, 0, 0, 10, 10);  // excluded over the whole test area
const stSetHani kAllIn = Hani(IN, 0, 0, 10, 10);

// Within one list, the last rectangle holding the point decides. An individual "in" overrides a
// common "ex", but an individual "ex" yields to a common "in" that is still switched on.
const Case kCases[] = {
    {"nothing: compared", {}, std::nullopt, false, -1, -1, "", 5, 5, true},
    {"excluded common", {kAll}, std::nullopt, false, -1, -1, "", 5, 5, false},
    {"common switched off by 0", {kAll}, std::nullopt, false, 0, -1, "", 5, 5, true},
    {"common switched on by 1", {kAll}, std::nullopt, false, 1, -1, "", 5, 5, false},
    {"ImgComSetFlag 2 leaves common out", {kAll}, HaniList{}, true, -1, -1, "2", 5, 5, true},
    {"ImgComSetFlag 1 keeps common", {kAll}, HaniList{}, true, -1, -1, "1", 5, 5, false},
    {"right edge is outside", {Hani(EX, 0, 0, 5, 10)}, std::nullopt, false, -1, -1, "", 5, 3, true},
    {"bottom edge is outside", {Hani(EX, 0, 0, 10, 5)}, std::nullopt, false, -1, -1, "", 3, 5, true},
    {"left and top edges are inside", {Hani(EX, 5, 5, 6, 6)}, std::nullopt, false, -1, -1, "", 5, 5, false},
    {"last common wins: in", {kAll, kAllIn}, std::nullopt, false, -1, -1, "", 5, 5, true},
    {"last common wins: ex", {kAllIn, kAll}, std::nullopt, false, -1, -1, "", 5, 5, false},
    {"flag 1 counts as compared", {Hani(1, 0, 0, 10, 10)}, std::nullopt, false, -1, -1, "", 5, 5, true},
    {"individual in beats common ex", {kAll}, HaniList{kAllIn}, true, -1, -1, "1", 5, 5, true},
    {"individual ex alone", {}, HaniList{kAll}, true, -1, -1, "1", 5, 5, false},
    {"individual ex inside common in", {kAllIn}, HaniList{kAll}, true, -1, -1, "1", 5, 5, true},
    {"individual ex, common in off by flag 2", {kAllIn}, HaniList{kAll}, true, -1, -1, "2", 5, 5, false},
    {"individual ex, common in off by 0", {kAllIn}, HaniList{kAll}, true, 0, -1, "1", 5, 5, false},
    {"individual ex, common ex", {kAll}, HaniList{kAll}, true, -1, -1, "1", 5, 5, false},
    {"IndividualEnableFlag 1 does not switch on", {}, HaniList{kAll}, true, -1, 1, "1", 5, 5, true},
    {"IndividualEnableFlag 0", {}, HaniList{kAll}, true, -1, 0, "1", 5, 5, true},
    {"no per-file setting: individual unused", {}, HaniList{kAll}, false, -1, -1, "", 5, 5, true},
    {"last individual wins: in", {}, HaniList{kAll, kAllIn}, true, -1, -1, "1", 5, 5, true},
    {"last individual wins: ex", {}, HaniList{kAllIn, kAll}, true, -1, -1, "1", 5, 5, false},
    {"outside every individual: common ex decides", {kAll}, HaniList{Hani(IN, 0, 0, 2, 2)}, true, -1, -1, "1", 5, 5, false},
    {"missing image setting: common decides", {kAll}, std::nullopt, true, -1, -1, "1", 5, 5, false},
    {"missing image setting, nothing else", {}, std::nullopt, true, -1, -1, "1", 5, 5, true},
    {"inverted rectangle holds nothing", {Hani(EX, 10, 0, 0, 10)}, std::nullopt, false, -1, -1, "", 5, 5, true},
};

// Copies one case into settings; the flag text is converted from Latin-1.
ImageHaniSettings Settings(const Case& c)
{
    ImageHaniSettings s;
    s.CommonHani = c.common;
    s.HasFileSet = c.fileSet;
    s.IndividualHani = c.indiv;
    s.CommonEnableFlag = c.commonEnable;
    s.IndividualEnableFlag = c.indivEnable;
    s.ImgComSetFlag = QString::fromLatin1(c.imgComSetFlag);
    return s;
}

}  // namespace

TEST(ImageHani, PrecedenceTable)
{
    // The case name is printed so that a failure shows which rule broke.
    for (const Case& c : kCases)
        EXPECT_EQ(IsPointCompared(Settings(c), c.x, c.y), c.compared) << c.name;
}

TEST(ImageHani, PlanMatchesTheDecisionAtEveryPixel)
{
    // A fixed seed makes each round, and the round number in a failure, reproducible.
    std::mt19937 rng(7);
    // The result lies in [-4, limit+3]; for limit 9 it is rng()%17-4, so -4..12, which puts edges
    // outside the image and also makes inverted rectangles.
    auto coord = [&](int limit) { return int(rng() % (limit + 8)) - 4; };  // beyond both ends too
    auto list = [&](int w, int h) {
        // Each list holds 0 to 4 rectangles, drawn with in, ex or flag 1.
        HaniList l(rng() % 5);
        for (stSetHani& r : l) {
            const qint32 flags[] = {IN, EX, 1};
            r = Hani(flags[rng() % 3], coord(w), coord(h), coord(w), coord(h));
        }
        return l;
    };
    for (int round = 0; round < 400; ++round) {
        const int w = 1 + int(rng() % 9);
        const int h = 1 + int(rng() % 9);
        ImageHaniSettings s;
        s.CommonHani = list(w, h);
        // A per-file setting is present in about three rounds out of four, and an individual list
        // in about four out of five.
        s.HasFileSet = rng() % 4 != 0;
        if (rng() % 5 != 0)
            s.IndividualHani = list(w, h);
        // Each enable flag is drawn from -1, 0 and 1.
        s.CommonEnableFlag = qint16(int(rng() % 3) - 1);
        s.IndividualEnableFlag = qint16(int(rng() % 3) - 1);
        s.ImgComSetFlag = rng() % 2 ? "2" : "1";

        const auto plan = PlanHani(s, w, h);
        int row = 0;
        for (const HaniBand& band : plan) {
            // Bands must cover the rows in order, each one non-empty and starting where the
            // previous band ended.
            ASSERT_EQ(band.Y0, row);
            ASSERT_LT(band.Y0, band.Y1);
            row = band.Y1;
            for (int y = band.Y0; y < band.Y1; ++y) {
                int col = 0;
                for (const HaniRun& run : band.Runs) {
                    // In every row of a band, the runs must cover the columns from 0 in the same
                    // way, and every pixel in a run must match the point-by-point decision.
                    ASSERT_EQ(run.X0, col);
                    ASSERT_LT(run.X0, run.X1);
                    col = run.X1;
                    for (int x = run.X0; x < run.X1; ++x)
                        ASSERT_EQ(run.Compared, IsPointCompared(s, x, y)) << "round " << round << " at " << x << "," << y;
                }
                ASSERT_EQ(col, w);
            }
        }
        // Together the bands must reach exactly the image height.
        ASSERT_EQ(row, h);
    }
}

TEST(ImageHani, ExtremeEdgesDoNotOverflow)
{
    ImageHaniSettings s;
    // Edges at the limits of the 32-bit range: the whole image is excluded except x from 1 up on
    // row 1, which is compared.
    s.CommonHani = {Hani(EX, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), Hani(IN, 1, 1, INT32_MAX, 2)};
    const auto plan = PlanHani(s, 3, 3);
    // The expected plan has one band per row, 0, 1 and 2, because row 1 differs from its
    // neighbours; row 1 splits into [0,1) excluded and [1,3) compared.
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].Runs.size(), 1u);
    EXPECT_FALSE(plan[0].Runs[0].Compared);
    ASSERT_EQ(plan[1].Runs.size(), 2u);
    EXPECT_EQ(plan[1].Runs[1].X0, 1);
    EXPECT_TRUE(plan[1].Runs[1].Compared);
}
