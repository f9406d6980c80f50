// CTextSet through COM: empty state, the two lists, strings, copying, indices.
#include <climits>

#include "ModelTest.h"

using namespace modeltest;
using namespace Qt::Literals::StringLiterals;

namespace {

using StringGetter = HRESULT (STDMETHODCALLTYPE ITextSet::*)(BSTR*);
using StringPutter = HRESULT (STDMETHODCALLTYPE ITextSet::*)(BSTR);

// One string property: its name for failure messages, with its getter and putter.
struct StringField {
    const char* name;
    StringGetter get;
    StringPutter put;
};

// The eight string properties, so each test covers every one in a loop.
const StringField kStringFields[] = {
    {"CD", &ITextSet::get_CD, &ITextSet::put_CD},
    {"Name", &ITextSet::get_Name, &ITextSet::put_Name},
    {"FileType", &ITextSet::get_FileType, &ITextSet::put_FileType},
    {"SampleRow", &ITextSet::get_SampleRow, &ITextSet::put_SampleRow},
    {"TitleRow", &ITextSet::get_TitleRow, &ITextSet::put_TitleRow},
    {"QuotationMK", &ITextSet::get_QuotationMK, &ITextSet::put_QuotationMK},
    {"DelimiterID", &ITextSet::get_DelimiterID, &ITextSet::put_DelimiterID},
    {"Delimiter", &ITextSet::get_Delimiter, &ITextSet::put_Delimiter},
};

// The Fix widths in order; if the count fails, it stays -1 and the result is empty.
std::vector<LONG> Fix(ITextSet* set) {
    LONG count = -1;
    EXPECT_EQ(S_OK, set->get_CountFix(&count));
    std::vector<LONG> widths;
    for (LONG i = 0; i < count; ++i) {
        LONG width = 0;
        EXPECT_EQ(S_OK, set->GetFix(i, &width));
        widths.push_back(width);
    }
    return widths;
}

// The six values of one Exc entry, with a defaulted == for comparing whole lists.
struct Rule {
    QString reg;
    LONG setType, startNo, len, colNo;
    QString memo;
    bool operator==(const Rule&) const = default;
};

std::vector<Rule> Exc(ITextSet* set) {
    LONG count = -1;
    EXPECT_EQ(S_OK, set->get_CountExc(&count));
    std::vector<Rule> rules;
    for (LONG i = 0; i < count; ++i) {
        BSTR reg = nullptr, memo = nullptr;
        Rule rule{};
        EXPECT_EQ(S_OK, set->GetExc(i, &reg, &rule.setType, &rule.startNo, &rule.len, &rule.colNo, &memo));
        EXPECT_TRUE(reg && memo) << "strings are handed out allocated, also when empty";
        rule.reg = Take(reg);
        rule.memo = Take(memo);
        rules.push_back(rule);
    }
    return rules;
}

// A failing ASSERT returns only from this helper, not from the test.
void AddRule(ITextSet* set, const Rule& r) {
    ASSERT_EQ(S_OK, set->AddExc(B(r.reg), r.setType, r.startNo, r.len, r.colNo, B(r.memo)));
}

class TextSetTest : public ModelTest {};

// Each string field must start as an allocated empty string. A null put must also leave an
// allocated empty string, not null.
TEST_F(TextSetTest, NewObjectIsEmptyAndNullStringsAreStoredEmpty) {
    auto set = Create<ITextSet>(CLSID_TextSet);
    EXPECT_TRUE(Fix(set).empty());
    EXPECT_TRUE(Exc(set).empty());
    for (const auto& field : kStringFields) {
        const Handed fresh = Get<ITextSet>(set, field.get);
        EXPECT_TRUE(fresh.allocated && fresh.text.isEmpty()) << field.name;
        ASSERT_EQ(S_OK, (set->*field.put)(B(u"x")));
        ASSERT_EQ(S_OK, (set->*field.put)(nullptr));
        const Handed cleared = Get<ITextSet>(set, field.get);
        EXPECT_TRUE(cleared.allocated && cleared.text.isEmpty()) << field.name;
    }
}

// Delimiter gets a three-character counted string with a NUL in the middle. All three characters
// must come back, so the value is kept by length, not cut at the NUL.
TEST_F(TextSetTest, StringsAreStoredPerFieldAsCountedText) {
    auto set = Create<ITextSet>(CLSID_TextSet);
    for (const auto& field : kStringFields)
        ASSERT_EQ(S_OK, (set->*field.put)(B(QString::fromLatin1(field.name))));
    const OLECHAR withNul[] = {u'a', 0, u'b'};
    // Freed right after the put; the read below still expects all three characters.
    BSTR counted = SysAllocStringLen(withNul, 3);
    ASSERT_EQ(S_OK, set->put_Delimiter(counted));
    SysFreeString(counted);
    for (const auto& field : kStringFields) {
        const QString expected = field.get == &ITextSet::get_Delimiter ? QString::fromUtf16(withNul, 3)
                                                                       : QString::fromLatin1(field.name);
        EXPECT_EQ(expected, Get<ITextSet>(set, field.get).text) << field.name;
    }
}

TEST_F(TextSetTest, ListsKeepValuesAndOrderAndRejectIndicesOutside) {
    auto set = Create<ITextSet>(CLSID_TextSet);
    for (LONG width : {10, 20, 30}) ASSERT_EQ(S_OK, set->AddFix(width));
    // b carries negative and extreme numbers, and c has an empty reg.
    const Rule a{u"^#"_s, 2, 0, 0, 0, u""_s}, b{u"x"_s, -1, -5, INT_MIN, INT_MAX, u"メモ"_s}, c{u""_s, 0, 3, 4, 0, u"c"_s};
    for (const Rule& r : {a, b, c}) AddRule(set, r);
    EXPECT_EQ((std::vector<Rule>{a, b, c}), Exc(set)) << "values of any sign come back unchanged";

    // Indices outside: every member refuses and nothing changes.
    for (LONG index : {LONG(-1), LONG(3), LONG(INT_MIN), LONG(INT_MAX)}) {
        // Each list holds three entries, so 3 is one past the end. The gets leave width at 77 and
        // reg null, the puts return E_INVALIDARG and the deletes return E_FAIL.
        SCOPED_TRACE(index);
        LONG width = 77;
        EXPECT_EQ(E_INVALIDARG, set->GetFix(index, &width));
        EXPECT_EQ(77, width);
        EXPECT_EQ(E_INVALIDARG, set->PutFix(index, 1));
        BSTR reg = nullptr, memo = nullptr;
        LONG n1 = 0, n2 = 0, n3 = 0, n4 = 0;
        EXPECT_EQ(E_INVALIDARG, set->GetExc(index, &reg, &n1, &n2, &n3, &n4, &memo));
        EXPECT_EQ(nullptr, reg);
        EXPECT_EQ(E_INVALIDARG, set->PutExc(index, B(u"r"), 1, 1, 1, 1, B(u"m")));
        EXPECT_EQ(E_FAIL, set->DeleteFix(index));
        EXPECT_EQ(E_FAIL, set->DeleteExc(index));
    }
    EXPECT_EQ((std::vector<LONG>{10, 20, 30}), Fix(set));
    EXPECT_EQ((std::vector<Rule>{a, b, c}), Exc(set));

    // Width 30 becomes -4 and then 20 is deleted, leaving {10, -4}.
    ASSERT_EQ(S_OK, set->PutFix(2, -4));
    ASSERT_EQ(S_OK, set->DeleteFix(1));
    EXPECT_EQ((std::vector<LONG>{10, -4}), Fix(set));
    // Replaces rule a, then removes b, leaving the new rule followed by c.
    ASSERT_EQ(S_OK, set->PutExc(0, B(u"p"), 1, 2, 3, 4, B(u"q")));
    ASSERT_EQ(S_OK, set->DeleteExc(1));
    EXPECT_EQ((std::vector<Rule>{{u"p"_s, 1, 2, 3, 4, u"q"_s}, c}), Exc(set));

    ASSERT_EQ(S_OK, set->DeleteAllFix());
    EXPECT_TRUE(Fix(set).empty());
    EXPECT_EQ(2u, Exc(set).size()) << "DeleteAllFix leaves the rules";
}

// Target's three widths and its old rule are replaced by source's single width, two rules and all
// strings. Later changes to source are not seen in target, and copying target onto itself keeps
// everything.
TEST_F(TextSetTest, CopyDataReplacesEveryFieldAndStaysSeparate) {
    auto source = Create<ITextSet>(CLSID_TextSet);
    auto target = Create<ITextSet>(CLSID_TextSet);
    ASSERT_EQ(S_OK, source->AddFix(5));
    const Rule r1{u"a"_s, 0, 1, 2, 0, u"m1"_s}, r2{u"b"_s, 1, 0, 0, 3, u"m2"_s};
    AddRule(source, r1);
    AddRule(source, r2);
    for (const auto& field : kStringFields)
        ASSERT_EQ(S_OK, (source->*field.put)(B(u"s-"_s + QString::fromLatin1(field.name))));
    for (LONG width : {1, 2, 3}) ASSERT_EQ(S_OK, target->AddFix(width));
    AddRule(target, {u"old"_s, 2, 0, 0, 0, u""_s});

    ASSERT_EQ(S_OK, target->CopyData(source));
    EXPECT_EQ((std::vector<LONG>{5}), Fix(target));
    EXPECT_EQ((std::vector<Rule>{r1, r2}), Exc(target));
    for (const auto& field : kStringFields)
        EXPECT_EQ(u"s-"_s + QString::fromLatin1(field.name), Get<ITextSet>(target, field.get).text) << field.name;

    ASSERT_EQ(S_OK, source->PutFix(0, 99));
    ASSERT_EQ(S_OK, source->put_Name(B(u"changed")));
    EXPECT_EQ((std::vector<LONG>{5}), Fix(target));
    EXPECT_EQ(u"s-Name"_s, Get<ITextSet>(target, &ITextSet::get_Name).text);

    // Copying from itself keeps everything.
    ASSERT_EQ(S_OK, target->CopyData(target));
    EXPECT_EQ((std::vector<LONG>{5}), Fix(target));
    EXPECT_EQ((std::vector<Rule>{r1, r2}), Exc(target));
}

class TextSetTraceTest : public ModelTest {
protected:
    TextSetTraceTest() : ModelTest(true) {}
};

// Creation logs ClearData then FinalConstruct. AddFix and put_CD each log their name, while GetFix
// and the two refused deletes write nothing. Release logs FinalRelease alone.
TEST_F(TextSetTraceTest, TraceLinesFollowTheWorkAndRefusalsWriteNone) {
    auto set = Create<ITextSet>(CLSID_TextSet);
    EXPECT_EQ((QStringList{u"CTextSet::ClearData"_s, u"CTextSet::FinalConstruct"_s}), NewLogLines());
    ASSERT_EQ(S_OK, set->AddFix(1));
    LONG width = 0;
    ASSERT_EQ(S_OK, set->GetFix(0, &width));
    EXPECT_EQ(E_FAIL, set->DeleteFix(1));
    EXPECT_EQ(E_FAIL, set->DeleteExc(-1));
    ASSERT_EQ(S_OK, set->put_CD(B(u"TXT00001")));
    EXPECT_EQ((QStringList{u"CTextSet::AddFix"_s, u"CTextSet::put_CD"_s}), NewLogLines());
    set = nullptr;
    EXPECT_EQ((QStringList{u"CTextSet::FinalRelease"_s}), NewLogLines());
}

}  // namespace
