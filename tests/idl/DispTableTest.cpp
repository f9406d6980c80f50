// The generated type tables: every member name of every interface resolves
// to the dispatch identifier and kinds of the interface's member table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VelmoraLib_h.h"
#include "com/objbase.h"

namespace {

// A read-only property carries only the get kind; GP is a property that can be read and written,
// and M is a method.
constexpr WORD G = DISPATCH_PROPERTYGET;
constexpr WORD GP = DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT;
constexpr WORD M = DISPATCH_METHOD;

// One expected member: the name to look up, the dispatch identifier it must resolve to, and the
// kinds that are compared with the table entry at the same position.
struct Expected {
    const char16_t* name;
    DISPID id;
    WORD kinds;
};

// The label must equal the table's interfaceName. The members must be listed in the table's own
// order, because kinds are compared by index.
struct InterfaceCase {
    const char* label;
    const com::DispTable& table;
    const IID& iid;
    std::vector<Expected> members;
};

// The function-local static is built once, on the first call, and every later call returns that
// same vector by reference.
const std::vector<InterfaceCase>& cases() {
    // IMBXUtl has an empty list, so its table must report a count of 0 and still answer an unknown
    // name with DISP_E_UNKNOWNNAME.
    static const std::vector<InterfaceCase> all = {
        {"IImageCommonSet", com::DispTableOf<IImageCommonSet>::value, IID_IImageCommonSet,
         {{u"CountSetHani", 1, G}, {u"ClearData", 50, M}, {u"CopyData", 51, M}, {u"DeleteAllSetHani", 52, M},
          {u"DeleteSetHani", 53, M}, {u"AddSetHani", 54, M}, {u"GetSetHani", 55, M}, {u"PutSetHani", 56, M}}},
        {"IImageIndividualSet", com::DispTableOf<IImageIndividualSet>::value, IID_IImageIndividualSet,
         {{u"CountSetHani", 0, G}, {u"CD", 1, GP}, {u"Name", 2, GP}, {u"ClearData", 50, M}, {u"CopyData", 51, M},
          {u"DeleteAllSetHani", 52, M}, {u"DeleteSetHani", 53, M}, {u"AddSetHani", 54, M},
          {u"GetSetHani", 55, M}, {u"PutSetHani", 56, M}}},
        {"IImageIndividualSets", com::DispTableOf<IImageIndividualSets>::value, IID_IImageIndividualSets,
         {{u"Count", 0, G}, {u"ImageIndividualSet", 1, GP}, {u"ImageIndividualSetByCD", 2, GP},
          {u"ImageIndividualSetByName", 3, GP}, {u"ClearData", 50, M}, {u"CopyData", 51, M}, {u"Add", 52, M},
          {u"Delete", 53, M}, {u"DeleteByCD", 54, M}, {u"DeleteAll", 55, M}, {u"CreateCD", 56, M}}},
        {"ITextSet", com::DispTableOf<ITextSet>::value, IID_ITextSet,
         {{u"CountFix", 0, G}, {u"CountExc", 1, G}, {u"CD", 2, GP}, {u"Name", 3, GP}, {u"FileType", 4, GP},
          {u"SampleRow", 5, GP}, {u"TitleRow", 6, GP}, {u"QuotationMK", 7, GP}, {u"DelimiterID", 8, GP},
          {u"Delimiter", 9, GP}, {u"ClearData", 50, M}, {u"CopyData", 51, M}, {u"AddFix", 52, M},
          {u"AddExc", 53, M}, {u"DeleteFix", 54, M}, {u"DeleteExc", 55, M}, {u"DeleteAllFix", 56, M},
          {u"DeleteAllExc", 57, M}, {u"GetFix", 58, M}, {u"PutFix", 59, M}, {u"GetExc", 60, M},
          {u"PutExc", 61, M}}},
        {"ITextSets", com::DispTableOf<ITextSets>::value, IID_ITextSets,
         {{u"Count", 0, G}, {u"TextSet", 1, GP}, {u"TextSetByCD", 2, GP}, {u"TextSetByName", 3, GP},
          {u"ClearData", 50, M}, {u"CopyData", 51, M}, {u"Add", 52, M}, {u"Delete", 53, M},
          {u"DeleteByCD", 54, M}, {u"DeleteAll", 55, M}, {u"CreateCD", 56, M}}},
        {"IFileIndividualSet", com::DispTableOf<IFileIndividualSet>::value, IID_IFileIndividualSet,
         {{u"FileName", 2, GP}, {u"IndividualSetCD", 3, GP}, {u"EvidenceString1", 4, GP},
          {u"EvidenceString2", 5, GP}, {u"ImgComSetFlag", 6, GP}, {u"ClearData", 50, M}, {u"CopyData", 51, M}}},
        {"IFileIndividualSets", com::DispTableOf<IFileIndividualSets>::value, IID_IFileIndividualSets,
         {{u"Count", 0, G}, {u"FileIndividualSet", 1, GP}, {u"FileIndividualSetByFileName", 2, GP},
          {u"ClearData", 50, M}, {u"CopyData", 51, M}, {u"Add", 52, M}, {u"Delete", 53, M},
          {u"DeleteByFileName", 54, M}, {u"DeleteAll", 55, M}, {u"ClearByIndividualSetCD", 56, M},
          {u"FindDataByIndividualSetCD", 57, M}}},
        {"IMBXProject", com::DispTableOf<IMBXProject>::value, IID_IMBXProject,
         {{u"ProjectDirectory", 0, GP}, {u"ProjectName", 1, GP}, {u"ImageCommonSet", 2, GP},
          {u"ImageIndividualSets", 3, GP}, {u"FileIndividualSets", 4, GP}, {u"ExtensionFlag", 5, GP},
          {u"TextSets", 6, GP}, {u"ExtensionsTxt", 7, GP}, {u"ExtensionsImg", 8, GP},
          {u"ExtensionsTxtNone", 9, GP}, {u"ClearData", 50, M}, {u"CopyData", 51, M}, {u"Open", 52, M},
          {u"Save", 53, M}, {u"CheckFileExtensionTxt", 54, M}, {u"CheckFileExtensionImg", 55, M}}},
        {"IMBXCompare", com::DispTableOf<IMBXCompare>::value, IID_IMBXCompare,
         {{u"Project", 0, GP}, {u"SourceDirectory", 1, GP}, {u"CompareDirectory", 2, GP},
          {u"EvidenceFile", 3, GP}, {u"DirHierarchyCount", 4, GP}, {u"CommonEnableFlag", 5, GP},
          {u"IndividualEnableFlag", 6, GP}, {u"ClearData", 50, M}, {u"Execute", 51, M},
          {u"ExecuteText", 52, M}}},
        {"IMBXUtl", com::DispTableOf<IMBXUtl>::value, IID_IMBXUtl, {}},
        {"IEvidenceFile", com::DispTableOf<IEvidenceFile>::value, IID_IEvidenceFile,
         {{u"Directory", 0, GP}, {u"EvidenceFile", 1, GP}, {u"Project", 2, GP}, {u"ClearData", 50, M},
          {u"Execute", 51, M}}},
    };
    return all;
}

// Lowercases ASCII letters only and leaves every other character as it is, so "ClearData" becomes
// "cleardata". The string is taken by value, so the caller's copy is untouched.
std::u16string lower(std::u16string s) {
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

// The name is taken by value so that names[] can point into a writable buffer, since LPOLESTR is
// not const. The id is preset to 12345, so a call that never writes it fails every comparison. The
// id is returned whatever the HRESULT is; the HRESULT goes out through hr.
DISPID idOf(const com::DispTable& table, std::u16string name, HRESULT* hr) {
    LPOLESTR names[] = {name.data()};
    DISPID id = 12345;
    *hr = com::DispGetIDsOfNames(table, names, 1, &id);
    return id;
}

TEST(DispTable, EveryMemberNameGivesItsDispatchIdentifier) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.label);
        // table.iid is a pointer, so it is dereferenced before the value comparison.
        EXPECT_EQ(*c.table.iid, c.iid);
        // The label is widened one char at a time, which gives the right text only for ASCII
        // labels.
        EXPECT_EQ(std::u16string(c.table.interfaceName), std::u16string(c.label, c.label + strlen(c.label)));
        // ASSERT returns from the whole test on a count mismatch, so the per-index loop below
        // never reads past either list.
        ASSERT_EQ(c.table.count, c.members.size()) << "members beyond or missing from the table";
        for (std::size_t i = 0; i < c.members.size(); ++i) {
            const Expected& e = c.members[i];
            // The name is narrowed char by char so the trace can print it; this is readable only
            // for ASCII names.
            SCOPED_TRACE(std::string(e.name, e.name + std::char_traits<char16_t>::length(e.name)));
            HRESULT hr;
            EXPECT_EQ(idOf(c.table, e.name, &hr), e.id);
            EXPECT_EQ(hr, S_OK);
            // The same identifier must come back for the all-lowercase spelling, for example
            // "cleardata" gives 50.
            EXPECT_EQ(idOf(c.table, lower(e.name), &hr), e.id) << "names resolve case-insensitively";
            // Positional check: entry i of the table must have the kinds of Expected i.
            EXPECT_EQ(c.table.members[i].kinds, e.kinds);
        }
        HRESULT hr;
        // An unknown name must give DISPID_UNKNOWN in the id as well as DISP_E_UNKNOWNNAME in the
        // result.
        EXPECT_EQ(idOf(c.table, u"NoSuchMember", &hr), DISPID_UNKNOWN);
        EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);
    }
}

// Answers are remembered by the name's address: a buffer used again for another name, or
// for the same name on another table, still gets that name's own answer there.
TEST(DispTable, ANameAskedAgainAtTheSameAddressIsCheckedNotTrusted) {
    const com::DispTable& compare = com::DispTableOf<IMBXCompare>::value;
    const com::DispTable& project = com::DispTableOf<IMBXProject>::value;
    // One buffer serves every ask, so every name is passed at the same address.
    char16_t buffer[32];
    const auto ask = [&](const com::DispTable& table, std::u16string_view name) {
        // The buffer is zero-filled before each copy, so a shorter name written over a longer one
        // ends at its own terminator: "Execute" over "ExecuteText" leaves no "Text" tail. A name
        // must stay under 32 characters to keep that terminator.
        std::fill(std::begin(buffer), std::end(buffer), u'\0');
        std::copy(name.begin(), name.end(), buffer);
        LPOLESTR names[] = {buffer};
        DISPID id = 12345;
        const HRESULT hr = com::DispGetIDsOfNames(table, names, 1, &id);
        // A lookup must succeed exactly when it yields a known identifier, and fail exactly when
        // it yields DISPID_UNKNOWN.
        EXPECT_EQ(hr == S_OK, id != DISPID_UNKNOWN);
        return id;
    };
    // Three rounds, so each name is asked again after other names and tables have used the same
    // address.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(ask(compare, u"ExecuteText"), 52);
        EXPECT_EQ(ask(compare, u"Execute"), 51);  // the same address, a shorter name
        EXPECT_EQ(ask(compare, u"EXECUTE"), 51);
        // "Execute" was just answered on the compare table at this address; on the project table
        // it must still be unknown.
        EXPECT_EQ(ask(project, u"Execute"), DISPID_UNKNOWN);
        EXPECT_EQ(ask(project, u"Save"), 53);
        // This is the reverse case: "Save" was just found on the project table and must be unknown
        // on the compare table.
        EXPECT_EQ(ask(compare, u"Save"), DISPID_UNKNOWN);
        EXPECT_EQ(ask(compare, u"ClearData"), 50);
        // "ClearData" has identifier 50 on both tables, so each table must find it on its own.
        EXPECT_EQ(ask(project, u"ClearData"), 50);
        EXPECT_EQ(ask(project, u"ProjectName"), 1);
    }
}

// The extension values must run 0, 1, 2 and so on with no gaps. MAX_COUNT_EXTENSION_TYPE comes
// last, so it must equal 13, the number of extension types before it.
TEST(DispTable, ExtensionTypeEnumValues) {
    const LONG values[] = {etBmp, etPng, etTxt, etCsv, etTab, etDat, etLog,
                           etHtm, etHtml, etXml, etDocx, etXlsx, etPdf, MAX_COUNT_EXTENSION_TYPE};
    for (LONG i = 0; i < LONG(std::size(values)); ++i) EXPECT_EQ(values[i], i);
}

}  // namespace

namespace {

// StringFromGUID2 writes the braced form of 38 characters plus a terminator, which fits in 40. The
// buffer is zeroed, so a failed call yields an empty string.
std::u16string text(const GUID& g) {
    OLECHAR buffer[40] = {};
    StringFromGUID2(g, buffer, 40);
    return buffer;
}

TEST(DispTable, IdentifiersOfTheLibrary) {
    // Each row holds a reference to the library's GUID constant, so the table compares the real
    // objects and not copies made while building it.
    const struct {
        const GUID& guid;
        const char16_t* expected;
    } rows[] = {
        {LIBID_VelmoraLib, u"{05C30FCD-590E-40C8-90D7-40B95B8FADA7}"},
        {CLSID_ImageCommonSet, u"{9BBAB749-80D1-4F2B-81FF-9782BD211B43}"},
        {IID_IImageCommonSet, u"{ED8C29FE-4A4B-45DA-A1A7-180BFB078B8B}"},
        {CLSID_ImageIndividualSet, u"{92F52DAC-3373-4F1C-BFEB-1FF5B3861363}"},
        {IID_IImageIndividualSet, u"{BB626B88-4764-455F-B86A-CEDCE0E4250B}"},
        {CLSID_ImageIndividualSets, u"{FE407304-DD4C-4FAD-9B35-E921070181CA}"},
        {IID_IImageIndividualSets, u"{71C27BC9-6EE6-4293-9E03-3F30A0E9A29A}"},
        {CLSID_TextSet, u"{D8CCDEFB-671C-4534-AF17-97E0ACB9614F}"},
        {IID_ITextSet, u"{1BDAE71F-E112-46A7-880E-001FD2B0D65D}"},
        {CLSID_TextSets, u"{B50E6B09-ADC6-4DF6-AAD8-B34C1D5CC1F0}"},
        {IID_ITextSets, u"{83A44D1E-BAA9-4F99-B568-1F701BF89572}"},
        {CLSID_FileIndividualSet, u"{C2EAA494-ABFF-4EDD-A986-53C072861A1E}"},
        {IID_IFileIndividualSet, u"{F7C9A738-730A-4A0C-87F1-268DCC3DFBBE}"},
        {CLSID_FileIndividualSets, u"{626B2047-BEE9-4742-A8D3-C186744E330E}"},
        {IID_IFileIndividualSets, u"{B3577B2B-B034-4292-80C0-DD0E6904D372}"},
        {CLSID_MBXProject, u"{FC41EBA0-AACD-4E41-9ED3-688E69C0CD12}"},
        {IID_IMBXProject, u"{480F9BE8-DCB6-4354-B1CC-9607D40F2B9F}"},
        {CLSID_MBXCompare, u"{FCA5969D-2D0D-4491-A0C4-486F309EE134}"},
        {IID_IMBXCompare, u"{9CA697B9-D331-4B69-8154-CD652127F2A8}"},
        {CLSID_MBXUtl, u"{C822A826-217B-4F28-8D3D-DD6A3AF9AAB9}"},
        {IID_IMBXUtl, u"{A157F60F-9B34-4727-8E24-4A059794A164}"},
        {CLSID_EvidenceFile, u"{A3E1AC09-5C4F-4360-A945-99D77EC747DD}"},
        {IID_IEvidenceFile, u"{588680E5-1932-4D32-A2CB-458271D6BFF2}"},
    };
    for (const auto& row : rows) EXPECT_EQ(text(row.guid), std::u16string(row.expected));
    // This compares addresses: the test requires __uuidof(ITextSet) to be the very IID_ITextSet
    // object, not just an equal value.
    EXPECT_EQ(&__uuidof(ITextSet), &IID_ITextSet);
}

}  // namespace
