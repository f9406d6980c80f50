// CTextSets through COM: setting codes, lookups, removal, identity, copying.
#include <climits>

#include "ModelTest.h"
#include "com/registry.h"

using namespace modeltest;
using namespace Qt::Literals::StringLiterals;

namespace {

// Fixture for the collection tests. The tracing flag goes straight to ModelTest. The helpers below
// create elements, read the stored codes back in index order and call CreateCD with a checked
// answer.
class TextSetsTest : public ModelTest {
protected:
    // False for the plain tests. TextSetsTraceTest passes true, and its test then reads the
    // recorded lines through NewLogLines.
    explicit TextSetsTest(bool tracing = false) : ModelTest(tracing) {}

    // Adds a new setting with the code and name and hands it back.
    _com_ptr_t<ITextSet> AddSetting(ITextSets* sets, const QString& code, const QString& name = {}) {
        // Each call creates a separate element object. The EXPECT checks report a failed step and
        // let the test go on.
        auto set = Create<ITextSet>(CLSID_TextSet);
        EXPECT_EQ(S_OK, sets->Add(set));
        // Filled through the caller's pointer after Add: the stored element changes too.
        EXPECT_EQ(S_OK, set->put_CD(B(code)));
        EXPECT_EQ(S_OK, set->put_Name(B(name)));
        // The caller's own pointer is returned so tests can compare it by address with what
        // lookups and index reads hand out.
        return set;
    }

    // Reads get_Count, then calls get_TextSet for each index from 0 up and collects the codes in
    // stored order. The count starts at -1, so if get_Count fails without writing it, the loop
    // does not run and the list is empty.
    static QStringList Codes(ITextSets* sets) {
        LONG count = -1;
        EXPECT_EQ(S_OK, sets->get_Count(&count));
        QStringList codes;
        for (LONG i = 0; i < count; ++i) {
            _com_ptr_t<ITextSet> set;
            EXPECT_EQ(S_OK, sets->get_TextSet(i, &set));
            codes << Get<ITextSet>(set, &ITextSet::get_CD).text;
        }
        return codes;
    }

    static QString CreateCD(ITextSets* sets, HRESULT expected = S_OK) {
        // The out value starts as a non-null marker rather than null. The limit test's expected
        // QString() therefore shows that CreateCD wrote its out parameter even when answering
        // S_FALSE.
        BSTR code = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(expected, sets->CreateCD(&code));
        return Take(code);
    }
};

// One row of the CreateCD table: the label shown by SCOPED_TRACE, the codes added in that order,
// and the code CreateCD must return.
struct CodeCase {
    const char* what;
    QStringList stored;  // codes in stored order
    QString expected;
};

TEST_F(TextSetsTest, CreateCDHandsOutTheNextFreeCode) {
    // Worked row: stored TXT00003 and TXT00001 read as 3 and 1; the largest, 3, plus one gives
    // TXT00004, and the unused 2 is not filled. Only when the largest is 99999 do the rows expect
    // the lowest number not in use, as 1, 3 and 99999 giving TXT00002.
    const CodeCase cases[] = {
        {"empty collection", {}, u"TXT00001"_s},
        {"largest plus one, gaps kept", {u"TXT00003"_s, u"TXT00001"_s}, u"TXT00004"_s},
        {"non-numeric and short codes count 0", {u"TXTabc"_s, u""_s, u"TX"_s}, u"TXT00001"_s},
        {"negative numbers never raise it", {u"TXT-00005"_s}, u"TXT00001"_s},
        {"read like _wtoi: blanks, sign, digits", {u"TXT +12x"_s}, u"TXT00013"_s},
        {"the prefix is not examined", {u"IMG00041"_s}, u"TXT00042"_s},
        {"just below the last code", {u"TXT99998"_s}, u"TXT99999"_s},
        {"past the last code: lowest free number", {u"TXT00001"_s, u"TXT00002"_s, u"TXT99999"_s}, u"TXT00003"_s},
        {"past the last code, stored out of order", {u"TXT00002"_s, u"TXT00001"_s, u"TXT99999"_s}, u"TXT00003"_s},
        {"past the last code, gap reused", {u"TXT00001"_s, u"TXT00003"_s, u"TXT99999"_s}, u"TXT00002"_s},
        {"huge numbers", {u"TXT99999999999"_s, u"TXT00001"_s}, u"TXT00002"_s},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh collection per row, so codes left by earlier rows cannot raise the number.
        auto sets = Create<ITextSets>(CLSID_TextSets);
        for (const QString& code : c.stored) AddSetting(sets, code);
        EXPECT_EQ(c.expected, CreateCD(sets));
        EXPECT_EQ(c.expected, CreateCD(sets)) << "making a code reserves nothing";
        EXPECT_FALSE(Codes(sets).contains(c.expected)) << "a code in use is never handed out";
    }
}

// The limit is reached by count: the same element is added until the collection holds 99999
// entries, all with code TXT99999.
TEST_F(TextSetsTest, CreateCDStopsAtTheLimitWithItsMessage) {
    testsupport::ModalRecorder boxes;
    auto sets = Create<ITextSets>(CLSID_TextSets);
    auto set = AddSetting(sets, u"TXT99999"_s);
    // Starts at 1 because AddSetting already stored the first entry; 99998 more Adds make 99999.
    for (int i = 1; i < 99999; ++i) ASSERT_EQ(S_OK, sets->Add(set));

    EXPECT_EQ(QString(), CreateCD(sets, S_FALSE));
    ASSERT_EQ(1u, boxes.seen.size());
    EXPECT_EQ(u"設定できる上限数を超えています"_s, boxes.seen[0].text);
    // 0xF0 keeps only the icon bits of the message box flags, so the button bits do not affect the
    // check.
    EXPECT_EQ(MB_ICONEXCLAMATION, boxes.seen[0].flags & 0xF0u);

    // With 99998 entries left, all still TXT99999, the count is below the limit and the largest
    // number is 99999. CreateCD therefore falls back to the lowest free number, 1.
    ASSERT_EQ(S_OK, sets->Delete(0));
    EXPECT_EQ(u"TXT00001"_s, CreateCD(sets));
    EXPECT_EQ(1u, boxes.seen.size()) << "one element fewer makes a code without a message";
}

// Three elements, two of them sharing code TXT00001. first is stored before twin, and the code
// lookup of TXT00001 must hand out first.
TEST_F(TextSetsTest, LookupsAreExactAndHandOutTheStoredObject) {
    auto sets = Create<ITextSets>(CLSID_TextSets);
    auto first = AddSetting(sets, u"TXT00001"_s, u"Alpha"_s);
    auto unnamed = AddSetting(sets, u"TXT00002"_s, u""_s);
    auto twin = AddSetting(sets, u"TXT00001"_s, u"Beta"_s);

    struct Lookup {
        bool byName;
        const char16_t* key;  // null: a null BSTR
        ITextSet* expected;   // null: not found
    };
    // Code lookups match exact case and length, and a null code finds nothing. Name lookups are
    // case-sensitive too, but a null name finds the unnamed element just as the empty string does.
    const Lookup lookups[] = {
        {false, u"TXT00001", first},   {false, u"txt00001", nullptr}, {false, u"TXT00001 ", nullptr},
        {false, u"TXT0000", nullptr},  {false, nullptr, nullptr},     {true, u"Beta", twin},
        {true, u"beta", nullptr},      {true, u"", unnamed},          {true, nullptr, unnamed},
    };
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(QString::fromUtf16(l.key ? l.key : u"(null)").toStdString());
        const Str key(l.key);
        _com_ptr_t<ITextSet> found;
        const HRESULT hr = l.byName ? sets->get_TextSetByName(key, &found) : sets->get_TextSetByCD(key, &found);
        // A miss answers S_FALSE, a success code rather than a failure HRESULT, so callers must
        // compare with S_OK instead of testing FAILED.
        EXPECT_EQ(l.expected ? S_OK : S_FALSE, hr);
        EXPECT_EQ(l.expected, found.GetInterfacePtr()) << "the stored object itself, or null";
    }

    // A rename through the caller's own pointer is seen by the lookup.
    ASSERT_EQ(S_OK, first->put_Name(B(u"Renamed")));
    _com_ptr_t<ITextSet> found;
    EXPECT_EQ(S_OK, sets->get_TextSetByName(B(u"Renamed"), &found));
    EXPECT_EQ(first.GetInterfacePtr(), found.GetInterfacePtr());

    // A put by code copies into the stored element: code included, object kept.
    auto other = Create<ITextSet>(CLSID_TextSet);
    ASSERT_EQ(S_OK, other->put_CD(B(u"TXT00009")));
    ASSERT_EQ(S_OK, other->AddFix(7));
    // first is the stored element for TXT00001, so after the copy first itself carries TXT00009
    // while other stays a separate object.
    EXPECT_EQ(S_OK, sets->put_TextSetByCD(B(u"TXT00001"), other));
    EXPECT_EQ(u"TXT00009"_s, Get<ITextSet>(first, &ITextSet::get_CD).text);
    // With no element of that code or name, nothing is copied and the answer is S_FALSE.
    EXPECT_EQ(S_FALSE, sets->put_TextSetByCD(B(u"TXT00077"), other));
    EXPECT_EQ(S_FALSE, sets->put_TextSetByName(B(u"nobody"), other));
    ASSERT_EQ(S_OK, other->put_Name(B(u"later")));
    // found still held first from the rename check; the miss leaves it null, so a failed lookup
    // clears the out pointer.
    EXPECT_EQ(S_FALSE, sets->get_TextSetByName(B(u"later"), &found)) << "the given object is not stored";
    EXPECT_EQ(nullptr, found.GetInterfacePtr());
}

// Layout after the Adds: indices 0 and 2 are the same object a, and index 3 is c with TXT00001
// again. Codes therefore repeat both by sharing and by value.
TEST_F(TextSetsTest, IdentityAndRemoval) {
    auto sets = Create<ITextSets>(CLSID_TextSets);
    auto a = AddSetting(sets, u"TXT00001"_s, u"a"_s);
    auto b = AddSetting(sets, u"TXT00002"_s, u"b"_s);
    ASSERT_EQ(S_OK, sets->Add(a));  // the same object twice
    auto c = AddSetting(sets, u"TXT00001"_s, u"c"_s);
    auto d = AddSetting(sets, u"TXT00003"_s, u"d"_s);
    EXPECT_EQ((QStringList{u"TXT00001"_s, u"TXT00002"_s, u"TXT00001"_s, u"TXT00001"_s, u"TXT00003"_s}), Codes(sets));

    // A put through one entry of a twice-added object changes both entries.
    auto source = Create<ITextSet>(CLSID_TextSet);
    ASSERT_EQ(S_OK, source->put_CD(B(u"TXT00005")));
    // Index 2 is a, which also sits at index 0, so both read TXT00005 while c at index 3 keeps
    // TXT00001.
    ASSERT_EQ(S_OK, sets->put_TextSet(2, source));
    EXPECT_EQ((QStringList{u"TXT00005"_s, u"TXT00002"_s, u"TXT00005"_s, u"TXT00001"_s, u"TXT00003"_s}), Codes(sets));
    _com_ptr_t<ITextSet> got;
    ASSERT_EQ(S_OK, sets->get_TextSet(0, &got));
    // The put copied values into a; the stored object at index 0 is still a itself.
    EXPECT_TRUE(SameObject(got, a));

    // Indices outside the list: refused, nothing changes.
    for (LONG index : {LONG(-1), LONG(5), LONG(INT_MIN), LONG(INT_MAX)}) {
        // INT_MIN and INT_MAX must be refused the same way as -1 and the count 5.
        SCOPED_TRACE(index);
        _com_ptr_t<ITextSet> none;
        EXPECT_EQ(E_INVALIDARG, sets->get_TextSet(index, &none));
        EXPECT_EQ(nullptr, none.GetInterfacePtr());
        EXPECT_EQ(E_INVALIDARG, sets->put_TextSet(index, source));
        // Delete refuses with E_FAIL, while get and put refuse with E_INVALIDARG.
        EXPECT_EQ(E_FAIL, sets->Delete(index));
    }
    EXPECT_EQ(5u, Codes(sets).size());

    // DeleteByCD removes every match, in one call, keeping the rest in order.
    EXPECT_EQ(S_OK, sets->DeleteByCD(B(u"TXT00005")));
    // Indices 0 and 2 both carried TXT00005 and are gone; c and the others close up in their
    // order.
    EXPECT_EQ((QStringList{u"TXT00002"_s, u"TXT00001"_s, u"TXT00003"_s}), Codes(sets));
    // A code that matches nothing still answers S_OK, unlike the lookups' S_FALSE.
    EXPECT_EQ(S_OK, sets->DeleteByCD(B(u"TXT00404")));
    // Index 1 is now c, the TXT00001 element.
    EXPECT_EQ(S_OK, sets->Delete(1));
    EXPECT_EQ((QStringList{u"TXT00002"_s, u"TXT00003"_s}), Codes(sets));
    EXPECT_EQ(S_OK, sets->ClearData());
    EXPECT_TRUE(Codes(sets).empty());
    EXPECT_EQ(u"TXT00001"_s, Get<ITextSet>(c, &ITextSet::get_CD).text) << "removed elements stay the caller's";
}

// target starts with its own element TXT00099; CopyData replaces it, so only the source's two
// codes remain.
TEST_F(TextSetsTest, CopyDataMakesNewEqualObjects) {
    auto source = Create<ITextSets>(CLSID_TextSets);
    auto s1 = AddSetting(source, u"TXT00001"_s, u"one"_s);
    auto s2 = AddSetting(source, u"TXT00002"_s, u"two"_s);
    ASSERT_EQ(S_OK, s2->AddFix(4));
    ASSERT_EQ(S_OK, s2->AddExc(B(u"^#"), 2, 0, 0, 0, B(u"")));
    auto target = Create<ITextSets>(CLSID_TextSets);
    AddSetting(target, u"TXT00099"_s);

    ASSERT_EQ(S_OK, target->CopyData(source));
    EXPECT_EQ((QStringList{u"TXT00001"_s, u"TXT00002"_s}), Codes(target));
    _com_ptr_t<ITextSet> copy;
    ASSERT_EQ(S_OK, target->get_TextSet(1, &copy));
    // The copy is a new object with equal content: one fix and one exception entry, as s2 has.
    EXPECT_FALSE(SameObject(copy, s2));
    LONG count = 0;
    EXPECT_EQ(S_OK, copy->get_CountFix(&count));
    EXPECT_EQ(1, count);
    EXPECT_EQ(S_OK, copy->get_CountExc(&count));
    EXPECT_EQ(1, count);

    ASSERT_EQ(S_OK, s1->put_CD(B(u"TXT00042")));
    EXPECT_EQ((QStringList{u"TXT00001"_s, u"TXT00002"_s}), Codes(target)) << "the copy is deep";
    ASSERT_EQ(S_OK, target->CopyData(target));
    EXPECT_EQ(2u, Codes(target).size()) << "copying from itself keeps the elements";

    // Elements are created by class identifier: without the registration none can be, and none is copied.
    ASSERT_EQ(0, RegDeleteTreeW(HKEY_CLASSES_ROOT, u"CLSID\\{D8CCDEFB-671C-4534-AF17-97E0ACB9614F}"));
    // The answer is still S_OK, yet the two old elements are gone: the target is emptied and the
    // failed creations add nothing.
    EXPECT_EQ(S_OK, target->CopyData(source));
    EXPECT_TRUE(Codes(target).empty());
}

// A minimal outer object for aggregation.
struct Outer final : IUnknown {
    // Refuses every interface; the outer only has to be a non-null controlling unknown.
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts: the outer lives on the test's stack and no release may free it.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
};

TEST_F(TextSetsTest, OnlyTheCollectionCanBeAggregated) {
    Outer outer;
    IUnknown* inner = nullptr;
    // COM requires IID_IUnknown when an outer object is given; the collection accepts aggregation
    // and hands back its inner unknown.
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_TextSets, &outer, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&inner)));
    ASSERT_NE(nullptr, inner);
    // Releasing the inner unknown ends the aggregated object; the outer never counted it.
    inner->Release();
    for (const CLSID* clsid : {&CLSID_TextSet, &CLSID_ImageCommonSet, &CLSID_ImageIndividualSet,
                               &CLSID_ImageIndividualSets, &CLSID_FileIndividualSet, &CLSID_FileIndividualSets}) {
        // A non-null marker, so the check below shows that each refusing class clears the out
        // pointer.
        inner = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(CLASS_E_NOAGGREGATION,
                  CoCreateInstance(*clsid, &outer, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&inner)));
        EXPECT_EQ(nullptr, inner);
    }
}

class TextSetsTraceTest : public TextSetsTest {
protected:
    TextSetsTraceTest() : TextSetsTest(true) {}
};

TEST_F(TextSetsTraceTest, LinesOfLookupsRefusalsCodesAndRelease) {
    auto sets = Create<ITextSets>(CLSID_TextSets);
    auto set = Create<ITextSet>(CLSID_TextSet);
    ASSERT_EQ(S_OK, set->put_CD(B(u"TXT00001")));
    // Drains the lines from creation and put_CD, so the list below starts with Add.
    NewLogLines();

    ASSERT_EQ(S_OK, sets->Add(set));
    _com_ptr_t<ITextSet> found;
    ASSERT_EQ(S_OK, sets->get_TextSetByCD(B(u"TXT00001"), &found));
    // Index 1 with one element stored is refused and traced as Delete_SizeErr.
    EXPECT_EQ(E_FAIL, sets->Delete(1));
    BSTR code = nullptr;
    // CreateCD reads the one element's code first, which is why get_CD is traced just before it.
    ASSERT_EQ(S_OK, sets->CreateCD(&code));
    SysFreeString(code);
    EXPECT_EQ((QStringList{u"CTextSets::Add"_s, u"CTextSets::FindDataByCD"_s, u"CTextSet::get_CD"_s,
                           u"CTextSets::FindData"_s, u"CTextSets::get_TextSetByCD"_s, u"CTextSets::Delete_SizeErr"_s,
                           u"CTextSet::get_CD"_s, u"CTextSets::CreateCD"_s}),
              NewLogLines());

    // Releasing the last reference to the collection traces FinalRelease and ReleaseAllData but no
    // element line, since set still holds its element.
    sets = nullptr;
    EXPECT_EQ((QStringList{u"CTextSets::FinalRelease"_s, u"CTextSets::ReleaseAllData"_s}), NewLogLines())
        << "the element lives on in the caller's hands";
}

}  // namespace
