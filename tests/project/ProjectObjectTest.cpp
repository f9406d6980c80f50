// The project object's own members: state, ClearData, CopyData, the child
// properties and the in-memory extension flags.
#include "ProjectTest.h"

namespace projecttest {
namespace {

class ProjectObjectTest : public ProjectTest {};

// COM identity is decided by the IUnknown pointer, so both sides are asked for IID_IUnknown and
// those pointers are compared; a null ua gives false even when both pointers are null.
bool SameObject(IUnknown* a, IUnknown* b) {
    IUnknownPtr ua, ub;
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua));
    b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub));
    return ua && ua.GetInterfacePtr() == ub.GetInterfacePtr();
}

TEST_F(ProjectObjectTest, NewProjectIsEmptyWithTextNoneTrueAndFourChildren) {
    ProjectPtr p = Create<IMBXProject>(CLSID_MBXProject);
    ASSERT_TRUE(p);
    // A fresh object has empty folder, name and both extension lists, TxtNone true (printed as
    // -1), and only the bare "common" line because every collection and the common set's range
    // list is empty.
    EXPECT_EQ((QStringList{u"dir "_qs, u"name "_qs, u"txt "_qs, u"img "_qs, u"none -1"_qs, u"common"_qs}), Describe(p));
}

TEST_F(ProjectObjectTest, ClearDataEmptiesListsAndSetsTextNoneAgain) {
    ProjectPtr p = NewProject();
    Fill(p);
    ASSERT_EQ(S_OK, p->ClearData());
    // ClearData returns to exactly the state of a new object, which also clears the folder and
    // name that NewProject had set.
    EXPECT_EQ((QStringList{u"dir "_qs, u"name "_qs, u"txt "_qs, u"img "_qs, u"none -1"_qs, u"common"_qs}), Describe(p));
}

TEST_F(ProjectObjectTest, ChildGettersHandOutTheSameObjectAndPutsCopyIntoIt) {
    ProjectPtr p = NewProject();
    _com_ptr_t<ITextSets> first, second;
    p->get_TextSets(&first);
    p->get_TextSets(&second);
    ASSERT_TRUE(first);
    EXPECT_TRUE(SameObject(first, second));

    ProjectPtr source = NewProject(u"source"_qs);
    Fill(source);
    _com_ptr_t<ITextSets> sourceTexts;
    source->get_TextSets(&sourceTexts);
    // The putter copies into the child the project already holds instead of adopting the argument,
    // so `after` is still `first` and now holds the two text settings Fill added.
    EXPECT_EQ(S_OK, p->put_TextSets(sourceTexts));
    _com_ptr_t<ITextSets> after;
    p->get_TextSets(&after);
    EXPECT_TRUE(SameObject(first, after));
    LONG count = 0;
    after->get_Count(&count);
    EXPECT_EQ(2, count);
}

TEST_F(ProjectObjectTest, CopyDataCopiesEverythingIntoOwnChildren) {
    ProjectPtr source = NewProject(u"source"_qs);
    Fill(source);
    source->put_ExtensionFlag(etPng, VARIANT_TRUE);
    ProjectPtr copy = NewProject(u"copy"_qs);
    copy->put_ExtensionFlag(etPng, VARIANT_FALSE);
    _com_ptr_t<ITextSets> ownTexts;
    copy->get_TextSets(&ownTexts);

    ASSERT_EQ(S_OK, copy->CopyData(source));
    const QStringList copied = Describe(copy);
    // The descriptions are equal although the names differ, so CopyData also copies the folder,
    // name and extension strings; "none 0" shows that Fill's VARIANT_FALSE came across.
    EXPECT_EQ(Describe(source), copied);
    EXPECT_TRUE(copied.contains(u"none 0"_qs));
    VARIANT_BOOL flag = -1;
    copy->get_ExtensionFlag(etPng, &flag);
    EXPECT_EQ(VARIANT_FALSE, flag) << "the flags are not copied";

    _com_ptr_t<ITextSets> texts;
    copy->get_TextSets(&texts);
    // The copy keeps its own child objects rather than sharing the source's.
    EXPECT_TRUE(SameObject(ownTexts, texts));
    // A later change of the source does not show in the copy.
    _com_ptr_t<ITextSets> sourceTexts;
    source->get_TextSets(&sourceTexts);
    _com_ptr_t<ITextSet> sourceFirst;
    sourceTexts->get_TextSet(0, &sourceFirst);
    sourceFirst->put_Name(B(u"changed"_qs));
    sourceTexts->DeleteAll();
    // Renaming and emptying the source's text settings leaves the copy's description unchanged, so
    // the copied settings are separate objects.
    EXPECT_EQ(copied, Describe(copy));
}

TEST_F(ProjectObjectTest, ExtensionFlagsStayInMemoryAndRefuseIndexesPastTwelve) {
    ProjectPtr p = NewProject();
    // Alternating 0 and -1 gives each index a value that differs from its neighbours, so a shifted
    // or cleared slot shows; ClearData, CopyData and Open must all leave these flags alone.
    for (BYTE i = 0; i < MAX_COUNT_EXTENSION_TYPE; ++i) EXPECT_EQ(S_OK, p->put_ExtensionFlag(i, i % 2 ? -1 : 0));
    p->ClearData();
    ProjectPtr other = NewProject(u"other"_qs);
    p->CopyData(other);
    p->Open();
    for (BYTE i = 0; i < MAX_COUNT_EXTENSION_TYPE; ++i) {
        // 5 is neither VARIANT_TRUE nor VARIANT_FALSE, so an output the getter never wrote is
        // visible.
        VARIANT_BOOL flag = 5;
        EXPECT_EQ(S_OK, p->get_ExtensionFlag(i, &flag));
        EXPECT_EQ(i % 2 ? -1 : 0, flag) << int(i);
    }
    for (BYTE outside : {BYTE(13), BYTE(255)}) {
        VARIANT_BOOL flag = 5;
        EXPECT_EQ(E_INVALIDARG, p->get_ExtensionFlag(outside, &flag));
        EXPECT_EQ(5, flag);
        EXPECT_EQ(E_INVALIDARG, p->put_ExtensionFlag(outside, VARIANT_TRUE));
    }
}

TEST_F(ProjectObjectTest, OpenWithoutFileKeepsNameFolderAndListsButEmptiesChildren) {
    ProjectPtr p = NewProject(u"missing"_qs);
    Fill(p);
    // With no file on disk Open answers S_FALSE and keeps the folder, name, extension strings and
    // TxtNone, but empties the text settings and the common set's ranges.
    ASSERT_EQ(S_FALSE, p->Open());
    EXPECT_EQ((QStringList{u"dir "_qs + QString::fromStdString(dir_.string()), u"name missing"_qs, u"txt txt:csv"_qs,
                           u"img bmp:png"_qs, u"none 0"_qs, u"common"_qs}),
              Describe(p));
}

}  // namespace
}  // namespace projecttest
