// Selecting among overlapping rectangles, the z-order commands, deleting all
// of one kind with the selection following its element, the greying of the
// context menu and the keys the page consumes.
#include <gtest/gtest.h>

#include "imageset/HaniListEdit.h"
#include "imageset/ImageGeometry.h"

using namespace imageset;
using VelmoraIMAGE::stSetHani;

namespace {

// Values of the first field. The delete test also uses -1, a value that is neither of these.
constexpr qint32 IN = 1;  // compared, as the editor creates it
constexpr qint32 EX = 0;  // excluded

// Fills stSetHani in aggregate order: taisyo, then the left, top, right and bottom edges.
stSetHani Hani(qint32 taisyo, int l, int t, int r, int b)
{
    return {taisyo, l, t, r, b};
}

// Each test element has its own Left value, which serves as its identity, so the list order reads
// as the sequence of Lefts.
std::vector<int> Lefts(const HaniList& list)
{
    std::vector<int> v;
    for (const stSetHani& h : list)
        v.push_back(h.Left);
    return v;
}

}  // namespace

// Scale 400 / 800 = 0.5, so display (40, 40) from the corner is image (80, 80), inside both
// elements. HaniAt returns the index of the last element that contains the point, which is the
// front-most one.
TEST(HaniListEdit, ClickInAnOverlapSelectsTheFrontOne)
{
    // 800 x 600 at scale 0.5 from the page's corner (3, 72).
    const ImageGeometry g(QSize(800, 600), FitImage({400, 300}, {800, 600}), {3, 72});
    HaniList list{Hani(EX, 0, 0, 100, 100), Hani(IN, 50, 50, 150, 150)};
    const QPoint overlap(3 + 40, 72 + 40);  // image (80, 80)

    EXPECT_EQ(g.HaniAt(list, overlap), 1);
    // Element 1 moves to index 0, and the returned value is its new index. The other element,
    // whose Left is 0, is now at index 1 and front-most.
    EXPECT_EQ(MoveBackmost(list, 1), 0);
    EXPECT_EQ(g.HaniAt(list, overlap), 1) << "the other one is front-most now";
    EXPECT_EQ(list[1].Left, 0);

    // Display 50 is image 100, which the element spanning 0..100 does not contain because its
    // right edge is exclusive. Display 49 is image 98, which it does contain.
    EXPECT_EQ(g.HaniAt(list, {3 + 50, 72 + 40}), 0) << "image x 100 is outside the front one (right edge)";
    EXPECT_EQ(g.HaniAt(list, {3 + 49, 72 + 40}), 1);
    EXPECT_EQ(g.HaniAt(list, {3 + 200, 72 + 200}), -1);
    EXPECT_EQ(ImageGeometry().HaniAt(list, overlap), -1);
}

// Each command returns the new index of the selected element, so the caller's selection follows
// it. For example, front-most on index 1 moves Left 1 to the end and returns 3. Commands at the
// list's end, and a -1 selection, change nothing.
TEST(HaniListEdit, ZOrderCommandsKeepTheSelectionOnItsElement)
{
    struct Case {
        const char* name;
        int (*command)(HaniList&, int);
        int select;
        std::vector<int> order;  // Left of each element afterwards
        int selected;
    } cases[] = {
        {"front-most", MoveFrontmost, 1, {0, 2, 3, 1}, 3},
        {"front", MoveFront, 1, {0, 2, 1, 3}, 2},
        {"front: last stays", MoveFront, 3, {0, 1, 2, 3}, 3},
        {"back-most", MoveBackmost, 2, {2, 0, 1, 3}, 0},
        {"back", MoveBack, 2, {0, 2, 1, 3}, 1},
        {"back: first stays", MoveBack, 0, {0, 1, 2, 3}, 0},
        {"no selection", MoveFrontmost, -1, {0, 1, 2, 3}, -1},
    };
    for (const Case& c : cases) {
        // The list is rebuilt for each case so that the cases do not affect one another.
        HaniList list{Hani(IN, 0, 0, 9, 9), Hani(EX, 1, 0, 9, 9), Hani(IN, 2, 0, 9, 9), Hani(EX, 3, 0, 9, 9)};
        EXPECT_EQ(c.command(list, c.select), c.selected) << c.name;
        EXPECT_EQ(Lefts(list), c.order) << c.name;
    }
}

// Judging by the kept rows, compared = false removes only taisyo 0, while compared = true removes
// both the 1 and the -1 elements. The selection index drops by the number of elements removed
// before it: from 3 to 1 after two, from 2 to 1 after one. If the selected element itself is
// removed, the result is -1.
TEST(HaniListEdit, DeleteAllOfOneKindShiftsTheSelection)
{
    struct Case {
        const char* name;
        bool compared;
        int select;
        int selected;
        std::vector<int> kept;
    } cases[] = {
        {"excluded, compared selected after two of them", false, 3, 1, {0, 3}},
        {"excluded, an excluded one selected", false, 1, -1, {0, 3}},
        {"compared, the first selected", true, 0, -1, {1, 2}},
        {"compared, excluded selected after one", true, 2, 1, {1, 2}},
        {"no selection", false, -1, -1, {0, 3}},
    };
    for (const Case& c : cases) {
        HaniList list{Hani(IN, 0, 0, 9, 9), Hani(EX, 1, 0, 9, 9), Hani(EX, 2, 0, 9, 9), Hani(-1, 3, 0, 9, 9)};
        EXPECT_EQ(DeleteAllOfKind(list, c.select, c.compared), c.selected) << c.name;
        EXPECT_EQ(Lefts(list), c.kept) << c.name;
    }

    HaniList list{Hani(IN, 0, 0, 9, 9), Hani(EX, 1, 0, 9, 9)};
    // Deleting the selected element leaves no selection, so -1 is returned.
    EXPECT_EQ(DeleteSelected(list, 0), -1);
    EXPECT_EQ(Lefts(list), std::vector{1});
}

// Delete needs any selection. Front-most is greyed for the last element and back-most for the
// first, so the only element in a list greys both.
TEST(HaniListEdit, MenuGreying)
{
    struct Case {
        const char* name;
        int count, select;
        bool del, front, back;
    } cases[] = {
        {"nothing selected", 3, -1, false, false, false},
        {"first", 3, 0, true, true, false},
        {"middle", 3, 1, true, true, true},
        {"last", 3, 2, true, false, true},
        {"the only one", 1, 0, true, false, false},
    };
    for (const Case& c : cases) {
        const HaniMenuState s = MenuState(c.count, c.select);
        EXPECT_EQ(s.Delete, c.del) << c.name;
        EXPECT_EQ(s.Frontmost, c.front) << c.name;
        EXPECT_EQ(s.Backmost, c.back) << c.name;
    }
}

// Only Escape, Delete and the four arrows are mapped. Any other key returns an empty result, which
// the page leaves unconsumed. Each arrow's step is one unit in the direction of the key.
TEST(HaniListEdit, ConsumedKeys)
{
    EXPECT_EQ(EditorKeyFor(Qt::Key_Escape)->action, EditorKey::Escape);
    EXPECT_EQ(EditorKeyFor(Qt::Key_Delete)->action, EditorKey::Delete);
    const std::pair<int, QPoint> arrows[] = {
        {Qt::Key_Left, {-1, 0}}, {Qt::Key_Up, {0, -1}}, {Qt::Key_Right, {1, 0}}, {Qt::Key_Down, {0, 1}}};
    for (const auto& [key, step] : arrows) {
        const auto k = EditorKeyFor(key);
        ASSERT_TRUE(k && k->action == EditorKey::Move);
        EXPECT_EQ(QPoint(k->dx, k->dy), step);
    }
    EXPECT_FALSE(EditorKeyFor(Qt::Key_Backspace));
    EXPECT_FALSE(EditorKeyFor(Qt::Key_A));
}
