// CImageIndividualSets through COM: codes, lookups, removal, identity, copying.
#include <climits>

#include "ModelTest.h"

using namespace modeltest;
using namespace Qt::Literals::StringLiterals;

namespace {

// The tracing flag goes straight to ModelTest; ImageIndividualSetsTraceTest passes true.
class ImageIndividualSetsTest : public ModelTest {
protected:
    explicit ImageIndividualSetsTest(bool tracing = false) : ModelTest(tracing) {}

    // The setting is added first and then given its code and name, with the name defaulting to
    // empty.
    _com_ptr_t<IImageIndividualSet> AddSetting(IImageIndividualSets* sets, const QString& code,
                                               const QString& name = {}) {
        auto set = Create<IImageIndividualSet>(CLSID_ImageIndividualSet);
        EXPECT_EQ(S_OK, sets->Add(set));
        EXPECT_EQ(S_OK, set->put_CD(B(code)));
        EXPECT_EQ(S_OK, set->put_Name(B(name)));
        return set;
    }

    // Codes in stored order; if get_Count fails, count stays -1 and the list is empty.
    static QStringList Codes(IImageIndividualSets* sets) {
        LONG count = -1;
        EXPECT_EQ(S_OK, sets->get_Count(&count));
        QStringList codes;
        for (LONG i = 0; i < count; ++i) {
            _com_ptr_t<IImageIndividualSet> set;
            EXPECT_EQ(S_OK, sets->get_ImageIndividualSet(i, &set));
            codes << Get<IImageIndividualSet>(set, &IImageIndividualSet::get_CD).text;
        }
        return codes;
    }

    // Checks CreateCD's HRESULT against expected and returns the code text.
    static QString CreateCD(IImageIndividualSets* sets, HRESULT expected = S_OK) {
        BSTR code = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(expected, sets->CreateCD(&code));
        return Take(code);
    }
};

// Worked cases: with 00001 and 00007 stored the result is 00008, not the gap 00002. A non-numeric
// IMGabc counts as nothing. When IMG99999 is stored, the result is IMG00003 whichever order the
// others were added in.
TEST_F(ImageIndividualSetsTest, CreateCDUsesTheSameRuleWithItsPrefix) {
    const struct {
        QStringList stored;
        QString expected;
    } cases[] = {
        {{}, u"IMG00001"_s},
        {{u"IMG00001"_s, u"IMG00007"_s}, u"IMG00008"_s},
        {{u"IMGabc"_s}, u"IMG00001"_s},
        {{u"IMG00001"_s, u"IMG00002"_s, u"IMG99999"_s}, u"IMG00003"_s},
        {{u"IMG00002"_s, u"IMG00001"_s, u"IMG99999"_s}, u"IMG00003"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.join(u',').toStdString());
        auto sets = Create<IImageIndividualSets>(CLSID_ImageIndividualSets);
        for (const QString& code : c.stored) AddSetting(sets, code);
        EXPECT_EQ(c.expected, CreateCD(sets));
    }

    // ModalRecorder captures message boxes, so the full-collection case can be checked for its
    // single message text.
    testsupport::ModalRecorder boxes;
    auto full = Create<IImageIndividualSets>(CLSID_ImageIndividualSets);
    auto set = AddSetting(full, u"IMG00001"_s);
    // Adds the same object 99998 more times, so all 99999 slots hold IMG00001. CreateCD then
    // refuses with S_FALSE, an empty string and one box.
    for (int i = 1; i < 99999; ++i) ASSERT_EQ(S_OK, full->Add(set));
    EXPECT_EQ(QString(), CreateCD(full, S_FALSE));
    EXPECT_EQ((std::vector<QString>{u"設定できる上限数を超えています"_s}), boxes.boxTexts());
    ASSERT_EQ(S_OK, full->Delete(0));
    // After one deletion, 99998 entries remain and CreateCD succeeds again without showing a
    // second box.
    EXPECT_EQ(u"IMG00002"_s, CreateCD(full));
    EXPECT_EQ(1u, boxes.boxTexts().size());
}

// Stored order is: 0 a (IMG00002, "a"), 1 b (IMG00001, empty name), 2 c (IMG00002, "c"), and 3 b
// again as the same object.
TEST_F(ImageIndividualSetsTest, LookupsIdentityAndRemoval) {
    auto sets = Create<IImageIndividualSets>(CLSID_ImageIndividualSets);
    auto a = AddSetting(sets, u"IMG00002"_s, u"a"_s);
    auto b = AddSetting(sets, u"IMG00001"_s, u""_s);
    auto c = AddSetting(sets, u"IMG00002"_s, u"c"_s);
    ASSERT_EQ(S_OK, sets->Add(b));

    _com_ptr_t<IImageIndividualSet> found;
    EXPECT_EQ(S_OK, sets->get_ImageIndividualSetByCD(B(u"IMG00002"), &found));
    EXPECT_EQ(a.GetInterfacePtr(), found.GetInterfacePtr()) << "the first in stored order";
    // Code lookup is case-sensitive; the miss resets found to null.
    EXPECT_EQ(S_FALSE, sets->get_ImageIndividualSetByCD(B(u"img00002"), &found));
    EXPECT_EQ(nullptr, found.GetInterfacePtr());
    // An empty name is a valid key and finds b.
    EXPECT_EQ(S_OK, sets->get_ImageIndividualSetByName(B(u""), &found));
    EXPECT_EQ(b.GetInterfacePtr(), found.GetInterfacePtr());
    ASSERT_EQ(S_OK, c->put_Name(B(u"renamed")));
    EXPECT_EQ(S_OK, sets->get_ImageIndividualSetByName(B(u"renamed"), &found));
    EXPECT_EQ(c.GetInterfacePtr(), found.GetInterfacePtr());

    // A put by code copies into the stored element; the old code is gone.
    auto given = Create<IImageIndividualSet>(CLSID_ImageIndividualSet);
    ASSERT_EQ(S_OK, given->put_CD(B(u"IMG00005")));
    ASSERT_EQ(S_OK, given->AddSetHani(1, 1, 2, 2, VARIANT_TRUE));
    // The copy lands in b itself, which sits at slots 1 and 3. Both slots then show IMG00005, and
    // b's own rectangle count becomes 1.
    EXPECT_EQ(S_OK, sets->put_ImageIndividualSetByCD(B(u"IMG00001"), given));
    EXPECT_EQ(S_FALSE, sets->get_ImageIndividualSetByCD(B(u"IMG00001"), &found));
    LONG count = 0;
    EXPECT_EQ(S_OK, b->get_CountSetHani(&count));
    EXPECT_EQ(1, count);
    // An unknown name makes the put return S_FALSE.
    EXPECT_EQ(S_FALSE, sets->put_ImageIndividualSetByName(B(u"nobody"), given));

    // With four entries, 4 is one past the end. The get and put return E_INVALIDARG and Delete
    // returns E_FAIL.
    for (LONG index : {LONG(-1), LONG(4), LONG(INT_MIN), LONG(INT_MAX)}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(E_INVALIDARG, sets->get_ImageIndividualSet(index, &found));
        EXPECT_EQ(nullptr, found.GetInterfacePtr());
        EXPECT_EQ(E_INVALIDARG, sets->put_ImageIndividualSet(index, given));
        EXPECT_EQ(E_FAIL, sets->Delete(index));
    }
    EXPECT_EQ((QStringList{u"IMG00002"_s, u"IMG00005"_s, u"IMG00002"_s, u"IMG00005"_s}), Codes(sets));
    // Every element with the code is removed, here slots 0 and 2.
    EXPECT_EQ(S_OK, sets->DeleteByCD(B(u"IMG00002")));
    EXPECT_EQ((QStringList{u"IMG00005"_s, u"IMG00005"_s}), Codes(sets));
    EXPECT_EQ(S_OK, sets->DeleteAll());
    EXPECT_TRUE(Codes(sets).empty());
}

// Target's IMG00050 is replaced. The copy is a separate object whose rectangle, negative edges
// included, and name stay as they were when copied.
TEST_F(ImageIndividualSetsTest, CopyDataIsDeep) {
    auto source = Create<IImageIndividualSets>(CLSID_ImageIndividualSets);
    auto s1 = AddSetting(source, u"IMG00001"_s, u"one"_s);
    ASSERT_EQ(S_OK, s1->AddSetHani(-1, -2, 3, 4, 1));
    AddSetting(source, u"IMG00002"_s, u"two"_s);
    auto target = Create<IImageIndividualSets>(CLSID_ImageIndividualSets);
    AddSetting(target, u"IMG00050"_s);

    ASSERT_EQ(S_OK, target->CopyData(source));
    EXPECT_EQ((QStringList{u"IMG00001"_s, u"IMG00002"_s}), Codes(target));
    _com_ptr_t<IImageIndividualSet> copy;
    ASSERT_EQ(S_OK, target->get_ImageIndividualSet(0, &copy));
    EXPECT_FALSE(SameObject(copy, s1));
    LONG l = 0, t = 0, r = 0, b = 0;
    // The flag goes into the LONG vector for the comparison; the 1 passed to AddSetHani must come
    // back as 1.
    VARIANT_BOOL flag = 0;
    ASSERT_EQ(S_OK, copy->GetSetHani(0, &l, &t, &r, &b, &flag));
    EXPECT_EQ((std::vector<LONG>{-1, -2, 3, 4, 1}), (std::vector<LONG>{l, t, r, b, flag}));
    ASSERT_EQ(S_OK, s1->put_Name(B(u"changed")));
    EXPECT_EQ(u"one"_s, Get<IImageIndividualSet>(copy, &IImageIndividualSet::get_Name).text);
}

class ImageIndividualSetsTraceTest : public ImageIndividualSetsTest {
protected:
    ImageIndividualSetsTraceTest() : ImageIndividualSetsTest(true) {}
};

// Each lookup miss logs FindDataByCD or FindDataByName, then FindData, then its own error line. An
// out-of-range Delete here logs Delete_SizeErr.
TEST_F(ImageIndividualSetsTraceTest, LookupsWriteFoundAndNotFoundLines) {
    auto sets = Create<IImageIndividualSets>(CLSID_ImageIndividualSets);
    auto given = Create<IImageIndividualSet>(CLSID_ImageIndividualSet);
    NewLogLines();
    _com_ptr_t<IImageIndividualSet> found;
    EXPECT_EQ(S_FALSE, sets->get_ImageIndividualSetByCD(B(u"IMG00001"), &found));
    EXPECT_EQ(S_FALSE, sets->put_ImageIndividualSetByName(B(u"x"), given));
    EXPECT_EQ(E_FAIL, sets->Delete(0));
    EXPECT_EQ((QStringList{u"CImageIndividualSets::FindDataByCD"_s, u"CImageIndividualSets::FindData"_s,
                           u"CImageIndividualSets::get_ImageIndividualSetByCD_IndexErr"_s,
                           u"CImageIndividualSets::FindDataByName"_s, u"CImageIndividualSets::FindData"_s,
                           u"CImageIndividualSets::put_ImageIndividualSetByName_IndexErr"_s,
                           u"CImageIndividualSets::Delete_SizeErr"_s}),
              NewLogLines());
}

}  // namespace
