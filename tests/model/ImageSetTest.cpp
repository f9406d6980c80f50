// The rectangle members of CImageCommonSet and CImageIndividualSet, and the
// code and name of the individual setting.
#include <climits>

#include "ModelTest.h"

using namespace modeltest;
using namespace Qt::Literals::StringLiterals;

namespace {

// One rectangle entry as the Get and Put members pass it; the defaulted == lets whole lists be
// compared.
struct Hani {
    LONG left, top, right, bottom;
    VARIANT_BOOL flag;
    bool operator==(const Hani&) const = default;
};

// Reads every rectangle by count and index. It works for both interfaces because they share these
// member signatures.
template <class I>
std::vector<Hani> Rects(I* set) {
    LONG count = -1;
    EXPECT_EQ(S_OK, set->get_CountSetHani(&count));
    std::vector<Hani> rects;
    for (LONG i = 0; i < count; ++i) {
        Hani h{};
        EXPECT_EQ(S_OK, set->GetSetHani(i, &h.left, &h.top, &h.right, &h.bottom, &h.flag));
        rects.push_back(h);
    }
    return rects;
}

// A failing ASSERT returns only from this helper; the calling test carries on.
template <class I>
void AddRects(I* set, const std::vector<Hani>& rects) {
    for (const Hani& h : rects) ASSERT_EQ(S_OK, set->AddSetHani(h.left, h.top, h.right, h.bottom, h.flag));
}

// Maps each interface to its class ID so the typed tests can create it.
template <class I> struct ClassOf;
template <> struct ClassOf<IImageCommonSet> { static const CLSID& value() { return CLSID_ImageCommonSet; } };
template <> struct ClassOf<IImageIndividualSet> { static const CLSID& value() { return CLSID_ImageIndividualSet; } };

// Each TYPED_TEST runs once for IImageCommonSet and once for IImageIndividualSet.
template <class I>
class ImageSetTest : public ModelTest {
protected:
    // this->template is needed because Create belongs to a base that depends on I.
    _com_ptr_t<I> New() { return this->template Create<I>(ClassOf<I>::value()); }
};
using ImageSetInterfaces = ::testing::Types<IImageCommonSet, IImageIndividualSet>;
TYPED_TEST_SUITE(ImageSetTest, ImageSetInterfaces);

// Named B_ because B is already brought in from modeltest.
const Hani A{10, 20, 110, 70, VARIANT_TRUE}, B_{-5, -6, -1, -2, 1}, C{100, 50, 10, 5, VARIANT_FALSE};

// The values must come back unnormalised: inverted edges, integer extremes, flags other than
// VARIANT_TRUE and VARIANT_FALSE, and duplicates.
TYPED_TEST(ImageSetTest, RectanglesComeBackExactlyAsGiven) {
    const std::vector<Hani> rects = {
        A,                                     // the usual compared area
        B_,                                    // negative edges, flag 1 (neither true nor false)
        C,                                     // inverted: left > right, top > bottom
        {INT_MIN, INT_MAX, INT_MAX, INT_MIN, VARIANT_BOOL(0x7FFF)},
        {0, 0, 0, 0, VARIANT_BOOL(-32768)},
        A,                                     // duplicates are kept
    };
    auto set = this->New();
    AddRects(set.GetInterfacePtr(), rects);
    EXPECT_EQ(rects, Rects(set.GetInterfacePtr()));
}

TYPED_TEST(ImageSetTest, EditsKeepOrderAndIndicesOutsideChangeNothing) {
    auto set = this->New();
    AddRects(set.GetInterfacePtr(), {A, B_, C});
    // With three entries, 3 is one past the end. GetSetHani must leave all five outputs untouched,
    // PutSetHani returns E_INVALIDARG and DeleteSetHani returns E_FAIL.
    for (LONG index : {LONG(-1), LONG(3), LONG(INT_MIN), LONG(INT_MAX)}) {
        SCOPED_TRACE(index);
        Hani untouched{1, 2, 3, 4, 5};
        EXPECT_EQ(E_INVALIDARG, set->GetSetHani(index, &untouched.left, &untouched.top, &untouched.right,
                                                &untouched.bottom, &untouched.flag));
        EXPECT_EQ((Hani{1, 2, 3, 4, 5}), untouched);
        EXPECT_EQ(E_INVALIDARG, set->PutSetHani(index, 9, 9, 9, 9, VARIANT_TRUE));
        EXPECT_EQ(E_FAIL, set->DeleteSetHani(index));
    }
    EXPECT_EQ((std::vector<Hani>{A, B_, C}), Rects(set.GetInterfacePtr()));

    // Replaces entry 1 in place; the deletion then moves C to index 1.
    ASSERT_EQ(S_OK, set->PutSetHani(1, 1, 2, 3, 4, VARIANT_FALSE));
    EXPECT_EQ((std::vector<Hani>{A, {1, 2, 3, 4, VARIANT_FALSE}, C}), Rects(set.GetInterfacePtr()));
    ASSERT_EQ(S_OK, set->DeleteSetHani(1));
    EXPECT_EQ((std::vector<Hani>{A, C}), Rects(set.GetInterfacePtr()));
    ASSERT_EQ(S_OK, set->DeleteAllSetHani());
    EXPECT_TRUE(Rects(set.GetInterfacePtr()).empty());
}

// Target's five entries become source's three, and source is unchanged. A later deletion from
// source does not reach target, and copying target onto itself keeps its list.
TYPED_TEST(ImageSetTest, CopyDataReplacesTheRectanglesInOrder) {
    auto source = this->New();
    auto target = this->New();
    AddRects(source.GetInterfacePtr(), {A, B_, C});
    AddRects(target.GetInterfacePtr(), {C, C, B_, A, A});
    ASSERT_EQ(S_OK, target->CopyData(source));
    EXPECT_EQ((std::vector<Hani>{A, B_, C}), Rects(target.GetInterfacePtr()));
    EXPECT_EQ((std::vector<Hani>{A, B_, C}), Rects(source.GetInterfacePtr()));
    ASSERT_EQ(S_OK, source->DeleteSetHani(0));
    EXPECT_EQ(3u, Rects(target.GetInterfacePtr()).size());
    ASSERT_EQ(S_OK, target->CopyData(target));
    EXPECT_EQ((std::vector<Hani>{A, B_, C}), Rects(target.GetInterfacePtr())) << "copying from itself keeps them";
}

class ImageIndividualSetTest : public ModelTest {};

// A fresh code is an allocated empty string, and a null name is stored as an allocated empty
// string. CopyData carries the code, name and rectangles. DeleteAllSetHani leaves the code, while
// ClearData empties the rectangles, code and name.
TEST_F(ImageIndividualSetTest, CodeAndNameAreCopiedAndCleared) {
    auto source = Create<IImageIndividualSet>(CLSID_ImageIndividualSet);
    const Handed fresh = Get<IImageIndividualSet>(source, &IImageIndividualSet::get_CD);
    EXPECT_TRUE(fresh.allocated && fresh.text.isEmpty());
    ASSERT_EQ(S_OK, source->put_Name(B(u"x")));
    ASSERT_EQ(S_OK, source->put_Name(nullptr));
    const Handed cleared = Get<IImageIndividualSet>(source, &IImageIndividualSet::get_Name);
    EXPECT_TRUE(cleared.allocated && cleared.text.isEmpty());

    ASSERT_EQ(S_OK, source->put_CD(B(u"IMG00003")));
    ASSERT_EQ(S_OK, source->put_Name(B(u"枠")));
    AddRects(source.GetInterfacePtr(), {A});
    auto copy = Create<IImageIndividualSet>(CLSID_ImageIndividualSet);
    ASSERT_EQ(S_OK, copy->CopyData(source));
    ASSERT_EQ(S_OK, source->put_CD(B(u"IMG00004")));
    EXPECT_EQ(u"IMG00003"_s, Get<IImageIndividualSet>(copy, &IImageIndividualSet::get_CD).text);
    EXPECT_EQ(u"枠"_s, Get<IImageIndividualSet>(copy, &IImageIndividualSet::get_Name).text);

    ASSERT_EQ(S_OK, copy->DeleteAllSetHani());
    EXPECT_EQ(u"IMG00003"_s, Get<IImageIndividualSet>(copy, &IImageIndividualSet::get_CD).text)
        << "DeleteAllSetHani empties only the rectangles";
    ASSERT_EQ(S_OK, source->ClearData());
    EXPECT_TRUE(Rects(source.GetInterfacePtr()).empty());
    EXPECT_EQ(u""_s, Get<IImageIndividualSet>(source, &IImageIndividualSet::get_CD).text);
    EXPECT_EQ(u""_s, Get<IImageIndividualSet>(source, &IImageIndividualSet::get_Name).text);
}

class ImageSetTraceTest : public ModelTest {
protected:
    ImageSetTraceTest() : ModelTest(true) {}
};

// Creation logs ClearData before FinalConstruct. The refused delete at index 1 writes no line. The
// deletes log under the texts DeleteSetRect and DeleteAllSetRect.
TEST_F(ImageSetTraceTest, RectangleMembersWriteTheirRectLines) {
    auto set = Create<IImageCommonSet>(CLSID_ImageCommonSet);
    EXPECT_EQ((QStringList{u"CImageCommonSet::ClearData"_s, u"CImageCommonSet::FinalConstruct"_s}), NewLogLines());
    ASSERT_EQ(S_OK, set->AddSetHani(1, 2, 3, 4, VARIANT_TRUE));
    EXPECT_EQ(E_FAIL, set->DeleteSetHani(1));
    ASSERT_EQ(S_OK, set->DeleteSetHani(0));
    ASSERT_EQ(S_OK, set->DeleteAllSetHani());
    EXPECT_EQ((QStringList{u"CImageCommonSet::AddSetHani"_s, u"CImageCommonSet::DeleteSetRect"_s,
                           u"CImageCommonSet::DeleteAllSetRect"_s}),
              NewLogLines());
}

}  // namespace
