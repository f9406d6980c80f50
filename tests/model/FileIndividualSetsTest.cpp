// CFileIndividualSet and CFileIndividualSets through COM.
#include <climits>

#include "ModelTest.h"

using namespace modeltest;
using namespace Qt::Literals::StringLiterals;

namespace {

using Getter = HRESULT (STDMETHODCALLTYPE IFileIndividualSet::*)(BSTR*);
using Putter = HRESULT (STDMETHODCALLTYPE IFileIndividualSet::*)(BSTR);
// Five string properties of a record, each with a name for failure messages and member pointers to
// its getter and putter. Tests loop over this table instead of naming every field.
const struct {
    const char* name;
    Getter get;
    Putter put;
} kFields[] = {
    {"FileName", &IFileIndividualSet::get_FileName, &IFileIndividualSet::put_FileName},
    {"IndividualSetCD", &IFileIndividualSet::get_IndividualSetCD, &IFileIndividualSet::put_IndividualSetCD},
    {"EvidenceString1", &IFileIndividualSet::get_EvidenceString1, &IFileIndividualSet::put_EvidenceString1},
    {"EvidenceString2", &IFileIndividualSet::get_EvidenceString2, &IFileIndividualSet::put_EvidenceString2},
    {"ImgComSetFlag", &IFileIndividualSet::get_ImgComSetFlag, &IFileIndividualSet::put_ImgComSetFlag},
};

// The tracing flag goes straight to ModelTest; the trace fixture below passes true.
class FileIndividualSetsTest : public ModelTest {
protected:
    explicit FileIndividualSetsTest(bool tracing = false) : ModelTest(tracing) {}

    // The record is added before its name and code are set. The tests expect the collection to
    // hand back this same object, so the later puts show up in lookups.
    _com_ptr_t<IFileIndividualSet> AddRecord(IFileIndividualSets* sets, const char16_t* name, const char16_t* code) {
        auto record = Create<IFileIndividualSet>(CLSID_FileIndividualSet);
        EXPECT_EQ(S_OK, sets->Add(record));
        EXPECT_EQ(S_OK, record->put_FileName(B(name)));
        EXPECT_EQ(S_OK, record->put_IndividualSetCD(B(code)));
        return record;
    }

    // "name:code" of every record in stored order.
    static QStringList Records(IFileIndividualSets* sets) {
        // Starts at -1 so that a count left unset by a failing call runs the loop zero times.
        LONG count = -1;
        EXPECT_EQ(S_OK, sets->get_Count(&count));
        QStringList records;
        for (LONG i = 0; i < count; ++i) {
            _com_ptr_t<IFileIndividualSet> record;
            EXPECT_EQ(S_OK, sets->get_FileIndividualSet(i, &record));
            records << Get<IFileIndividualSet>(record, &IFileIndividualSet::get_FileName).text + u':' +
                           Get<IFileIndividualSet>(record, &IFileIndividualSet::get_IndividualSetCD).text;
        }
        return records;
    }

    static LONG FindCD(IFileIndividualSets* sets, const char16_t* code) {
        // Starts at 77, a value no search here returns, so an out value left untouched is caught
        // by the comparison.
        LONG index = 77;
        EXPECT_EQ(S_OK, sets->FindDataByIndividualSetCD(B(code), &index));
        return index;
    }
};

// Each field must start as an allocated empty string and then take "v-<name>". CopyData must carry
// every field into the copy. ClearData must then empty the source without touching the copy.
TEST_F(FileIndividualSetsTest, RecordStoresAnyTextAndCopiesEveryField) {
    auto record = Create<IFileIndividualSet>(CLSID_FileIndividualSet);
    auto copy = Create<IFileIndividualSet>(CLSID_FileIndividualSet);
    for (const auto& field : kFields) {
        const Handed fresh = Get<IFileIndividualSet>(record, field.get);
        EXPECT_TRUE(fresh.allocated && fresh.text.isEmpty()) << field.name;
        ASSERT_EQ(S_OK, (record->*field.put)(B(u"v-"_s + QString::fromLatin1(field.name))));
    }
    // Overwrites the flag's "v-ImgComSetFlag", so the flag is the one field whose expected value
    // breaks the loop's pattern.
    ASSERT_EQ(S_OK, record->put_ImgComSetFlag(B(u"9")));
    ASSERT_EQ(S_OK, copy->CopyData(record));
    ASSERT_EQ(S_OK, record->ClearData());
    for (const auto& field : kFields) {
        // Comparing member pointers picks out the flag field, which expects "9".
        const QString expected = field.get == &IFileIndividualSet::get_ImgComSetFlag
                                     ? u"9"_s
                                     : u"v-"_s + QString::fromLatin1(field.name);
        EXPECT_EQ(expected, Get<IFileIndividualSet>(copy, field.get).text) << field.name;
        EXPECT_EQ(u""_s, Get<IFileIndividualSet>(record, field.get).text) << field.name;
    }
}

// Stored order is: 0 a.bmp/IMG00001, 1 and 2 both x.txt/TXT00002, and 3 A.bmp with an empty code.
TEST_F(FileIndividualSetsTest, LookupsByNameAndCode) {
    auto sets = Create<IFileIndividualSets>(CLSID_FileIndividualSets);
    auto lower = AddRecord(sets, u"a.bmp", u"IMG00001");
    auto x1 = AddRecord(sets, u"x.txt", u"TXT00002");
    auto x2 = AddRecord(sets, u"x.txt", u"TXT00002");
    auto upper = AddRecord(sets, u"A.bmp", u"");

    _com_ptr_t<IFileIndividualSet> found;
    EXPECT_EQ(S_OK, sets->get_FileIndividualSetByFileName(B(u"A.bmp"), &found));
    EXPECT_EQ(upper.GetInterfacePtr(), found.GetInterfacePtr()) << "letter case counts";
    EXPECT_EQ(S_OK, sets->get_FileIndividualSetByFileName(B(u"x.txt"), &found));
    EXPECT_EQ(x1.GetInterfacePtr(), found.GetInterfacePtr()) << "the first of two";
    // "X.TXT" matches neither x.txt record, so the miss returns S_FALSE and resets the out pointer
    // to null.
    EXPECT_EQ(S_FALSE, sets->get_FileIndividualSetByFileName(B(u"X.TXT"), &found));
    EXPECT_EQ(nullptr, found.GetInterfacePtr());

    // A missing code still returns S_OK with index -1. The duplicated TXT00002 reports its first
    // index, 1, and the empty code matches record 3.
    EXPECT_EQ(-1, FindCD(sets, u"TXT00404"));
    EXPECT_EQ(1, FindCD(sets, u"TXT00002"));
    EXPECT_EQ(3, FindCD(sets, u""));

    // A record renamed through the caller's pointer is found under its new name.
    ASSERT_EQ(S_OK, lower->put_FileName(B(u"b.bmp")));
    // The stored element is the caller's object, so the rename made through lower is found here.
    EXPECT_EQ(S_OK, sets->get_FileIndividualSetByFileName(B(u"b.bmp"), &found));
    EXPECT_EQ(lower.GetInterfacePtr(), found.GetInterfacePtr());

    // The put by file name copies the given record, name included.
    auto given = Create<IFileIndividualSet>(CLSID_FileIndividualSet);
    ASSERT_EQ(S_OK, given->put_FileName(B(u"c.bmp")));
    EXPECT_EQ(S_OK, sets->put_FileIndividualSetByFileName(B(u"b.bmp"), given));
    // After the copy element 0 is named c.bmp, so both this lookup and a second put under the old
    // name report S_FALSE.
    EXPECT_EQ(S_FALSE, sets->get_FileIndividualSetByFileName(B(u"b.bmp"), &found));
    EXPECT_EQ(S_FALSE, sets->put_FileIndividualSetByFileName(B(u"b.bmp"), given));
    // Element 0 keeps its place but takes given's empty code; the other records are unchanged.
    EXPECT_EQ((QStringList{u"c.bmp:"_s, u"x.txt:TXT00002"_s, u"x.txt:TXT00002"_s, u"A.bmp:"_s}), Records(sets));
}

// Stored order is: 0 a.txt/TXT00001, 1 x.txt/TXT00002 holding evidence "kept", 2 b.txt with no
// code, 3 x.txt/TXT00002, 4 c.txt/TXT00003.
TEST_F(FileIndividualSetsTest, ClearingCodesAndRemoving) {
    auto sets = Create<IFileIndividualSets>(CLSID_FileIndividualSets);
    AddRecord(sets, u"a.txt", u"TXT00001");
    auto x1 = AddRecord(sets, u"x.txt", u"TXT00002");
    ASSERT_EQ(S_OK, x1->put_EvidenceString1(B(u"kept")));
    AddRecord(sets, u"b.txt", u"");
    AddRecord(sets, u"x.txt", u"TXT00002");
    AddRecord(sets, u"c.txt", u"TXT00003");

    // Empty and null codes are accepted with S_OK. Clearing TXT00002 then empties the code of both
    // x.txt records while keeping the records and their other fields.
    EXPECT_EQ(S_OK, sets->ClearByIndividualSetCD(B(u"")));
    EXPECT_EQ(S_OK, sets->ClearByIndividualSetCD(nullptr));
    EXPECT_EQ(S_OK, sets->ClearByIndividualSetCD(B(u"TXT00002")));
    EXPECT_EQ(-1, FindCD(sets, u"TXT00002"));
    EXPECT_EQ((QStringList{u"a.txt:TXT00001"_s, u"x.txt:"_s, u"b.txt:"_s, u"x.txt:"_s, u"c.txt:TXT00003"_s}),
              Records(sets));
    EXPECT_EQ(u"kept"_s, Get<IFileIndividualSet>(x1, &IFileIndividualSet::get_EvidenceString1).text);

    // With five records, 5 is one past the end. For every index outside, the get and put return
    // E_INVALIDARG and leave the out pointer null, while Delete returns E_FAIL.
    for (LONG index : {LONG(-1), LONG(5), LONG(INT_MIN), LONG(INT_MAX)}) {
        SCOPED_TRACE(index);
        _com_ptr_t<IFileIndividualSet> none;
        EXPECT_EQ(E_INVALIDARG, sets->get_FileIndividualSet(index, &none));
        EXPECT_EQ(nullptr, none.GetInterfacePtr());
        EXPECT_EQ(E_INVALIDARG, sets->put_FileIndividualSet(index, x1));
        EXPECT_EQ(E_FAIL, sets->Delete(index));
    }
    // Both x.txt records go, not just the first, and an unknown name still returns S_OK.
    EXPECT_EQ(S_OK, sets->DeleteByFileName(B(u"x.txt")));
    EXPECT_EQ((QStringList{u"a.txt:TXT00001"_s, u"b.txt:"_s, u"c.txt:TXT00003"_s}), Records(sets));
    EXPECT_EQ(S_OK, sets->DeleteByFileName(B(u"none.txt")));
    // Removing index 0 shifts b.txt to the front.
    EXPECT_EQ(S_OK, sets->Delete(0));
    EXPECT_EQ((QStringList{u"b.txt:"_s, u"c.txt:TXT00003"_s}), Records(sets));
}

// Target's old.txt is replaced, not appended to. Renaming source record r1 afterwards leaves
// target showing a.bmp, and target's element is a different COM object from r1.
TEST_F(FileIndividualSetsTest, CopyDataIsDeep) {
    auto source = Create<IFileIndividualSets>(CLSID_FileIndividualSets);
    auto r1 = AddRecord(source, u"a.bmp", u"IMG00001");
    AddRecord(source, u"b.txt", u"TXT00001");
    auto target = Create<IFileIndividualSets>(CLSID_FileIndividualSets);
    AddRecord(target, u"old.txt", u"");
    ASSERT_EQ(S_OK, target->CopyData(source));
    ASSERT_EQ(S_OK, r1->put_FileName(B(u"z.bmp")));
    EXPECT_EQ((QStringList{u"a.bmp:IMG00001"_s, u"b.txt:TXT00001"_s}), Records(target));
    _com_ptr_t<IFileIndividualSet> copy;
    ASSERT_EQ(S_OK, target->get_FileIndividualSet(0, &copy));
    EXPECT_FALSE(SameObject(copy, r1));
}

// The same fixture with tracing on, so NewLogLines has trace lines to compare.
class FileIndividualSetsTraceTest : public FileIndividualSetsTest {
protected:
    FileIndividualSetsTraceTest() : FileIndividualSetsTest(true) {}
};

// Setting the flag writes no line. Each by-name miss logs a FindDataByFileName, FindData pair and
// then its own error line. Delete(0) on the empty collection writes nothing. Releasing the
// collection logs ReleaseAllData and then FinalRelease.
TEST_F(FileIndividualSetsTraceTest, NotFoundLinesAndSilentFlag) {
    auto sets = Create<IFileIndividualSets>(CLSID_FileIndividualSets);
    auto record = Create<IFileIndividualSet>(CLSID_FileIndividualSet);
    // Discards the lines written while the two objects were created, so that only the calls below
    // are compared.
    NewLogLines();
    ASSERT_EQ(S_OK, record->put_ImgComSetFlag(B(u"1")));
    _com_ptr_t<IFileIndividualSet> found;
    EXPECT_EQ(S_FALSE, sets->get_FileIndividualSetByFileName(B(u"a"), &found));
    EXPECT_EQ(S_FALSE, sets->put_FileIndividualSetByFileName(B(u"a"), record));
    EXPECT_EQ(E_FAIL, sets->Delete(0));
    EXPECT_EQ((QStringList{u"CFileIndividualSets::FindDataByFileName"_s, u"CFileIndividualSets::FindData"_s,
                           u"CFileIndividualSets::get_FileIndividualSetByFileName_Indexerr"_s,
                           u"CFileIndividualSets::FindDataByFileName"_s, u"CFileIndividualSets::FindData"_s,
                           u"CFileIndividualSets::put_FileIndividualSetByFileName_IndexError"_s}),
              NewLogLines());
    // Dropping the only reference destroys the collection and produces the release lines.
    sets = nullptr;
    EXPECT_EQ((QStringList{u"CFileIndividualSets::ReleaseAllData"_s, u"CFileIndividualSets::FinalRelease"_s}),
              NewLogLines());
}

}  // namespace
