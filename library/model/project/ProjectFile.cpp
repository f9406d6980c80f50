// The project file of CMBXProject: its name, the writer behind Save and the
// reader behind Open and the two extension checks. Element access goes
// through the XML node helpers; new settings read from the file are created
// through COM by class identifier.
#include <QFile>
#include <QHash>
#include <cerrno>
#include <QStringList>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "common/ComError.h"
#include "common/FileReplace.h"
#include "common/FileStamp.h"
#include "common/Log.h"
#include "common/XmlHelpers.h"
#include "model/project/MBXProject.h"
#include "model/project/ProjectFileText.h"
#include "model/settings/MemberFrame.h"
#include "win/modal.h"

using namespace settings;
using namespace VelmoraCOMMON;

namespace {

// Builds the label used for trace and log lines, for example Label("WriteXML") gives
// "CMBXProject::WriteXML".
QString Label(const char* member) { return QStringLiteral("CMBXProject::") + QLatin1String(member); }

// Why a save leaves the file alone that another program changed meanwhile.
const QString kChangedElsewhere = QStringLiteral(
    "読み込んだ後（または前回の保存の後）に別のプログラムがこのファイルを変更しました。"
    "上書きするとその変更が失われるため保存していません。");

// Why a save waited for another save of the same project and gave up, and
// the way out; `holder` is "host pid" where the lock file names its holder.
QString AnotherSaveRunning(const QString& lockFile, const QString& holder) {
    const QString running = QStringLiteral("このプロジェクトの別の保存が実行中のため保存していません。");
    const QString later = QStringLiteral("しばらくしてからもう一度保存してください。");
    // A holder in the form "host pid" splits into exactly two parts, with named[0] the host and
    // named[1] the process. An empty holder splits into one empty part and "a b c" splits into
    // three, so both of those get only the two fixed sentences.
    const QStringList named = holder.split(u' ');
    if (named.size() != 2) return running + later;
    // With a holder named, the message also gives the lock file, the host and the process, and
    // says to delete the lock file when that process is not saving this project.
    return running +
           QStringLiteral("ロックファイル（%1）によると、コンピュータ %2 のプロセス %3 が保存しています。")
               .arg(lockFile, named[0], named[1]) +
           later +
           QStringLiteral("そのプロセスがこのプロジェクトを保存していないときは、ロックファイルを削除してからもう一度保存してください。");
}

// Why a save leaves another user's file alone in a sticky folder.
QString StickyFolder(const QString& folder) {
    return QStringLiteral("このフォルダ（%1）では、ファイルの所有者かフォルダの所有者しかファイルを置き換えられないため保存していません。")
        .arg(folder);
}

// Why a save leaves the file alone in a folder where no file can be made.
QString FolderNotWritable(const QString& folder) {
    return QStringLiteral("フォルダ（%1）に書き込めないため保存していません。"
                          "プロジェクトファイルは新しいファイルを書き終えてから置き換えるため、"
                          "フォルダへの書き込みが必要です。")
        .arg(folder);
}

// Why a project file is neither read nor written.
const QString kTooLargeToOpen = QStringLiteral(
    "プロジェクトファイルが上限の 64 MiB（67,108,864 バイト）を超えているため開けません。");
const QString kTooLargeToSave = QStringLiteral(
    "プロジェクトファイルが上限の 64 MiB（67,108,864 バイト）を超えるため保存していません。");

// The reason a save's box gives for a failed replacement.
QString ReplaceFailureReason(const FileReplaceResult& result) {
    // Each refusal kind that ReplaceFile reports maps to a message built only from the result
    // fields that kind fills in.
    switch (result.refusal) {
    case FileReplaceRefusal::Busy: return AnotherSaveRunning(result.lockFile, result.lockHolder);
    case FileReplaceRefusal::FolderNotWritable: return FolderNotWritable(result.folder);
    case FileReplaceRefusal::StickyFolder: return StickyFolder(result.folder);
    case FileReplaceRefusal::NotAFile:
        return QStringLiteral("プロジェクトファイルの場所に%1があるため保存していません。").arg(result.reason);
    case FileReplaceRefusal::LockInTheWay:
        // When the owner of the obstacle is known, this user cannot move it, so the message asks
        // that owner or the folder owner. Otherwise it asks the user to move or delete it and save
        // again.
        if (!result.owner.isEmpty())
            return QStringLiteral("ロックファイル（%1）の場所に%2があるため保存していません。この%2は移動も削除もできません。"
                                  "%2の所有者（%3）かフォルダの所有者（%4）に移動か削除を依頼してください。")
                .arg(result.lockFile, result.reason, result.owner, result.folderOwner);
        return QStringLiteral("ロックファイル（%1）の場所に%2があるため保存していません。%2を移動するか削除してから、もう一度保存してください。")
            .arg(result.lockFile, result.reason);
    case FileReplaceRefusal::LockLeft:
        return QStringLiteral("終了した保存が残したロックファイル（%1）を使うことも削除することもできないため保存していません。"
                              "このファイルの所有者（%2）かフォルダの所有者（%3）に削除を依頼してください。")
            .arg(result.lockFile, result.owner, result.folderOwner);
    case FileReplaceRefusal::Unreadable:
        return QStringLiteral("プロジェクトファイルを読み込めないため保存していません（%1）。"
                              "保存すると、読み込めなかった設定が失われます。"
                              "ファイルの所有者（%2）に読み取りの許可を依頼してください。")
            .arg(result.reason, result.owner);
    case FileReplaceRefusal::None: break;
    }
    // Reached for FileReplaceRefusal::None: the replacement's own reason is shown as it stands.
    return result.reason;
}

// "Open Error: %08X\n%s\n" and the like, without using the message as a format.
QString ErrorBoxText(const char* title, const ComError& error) {
    // The code is printed as eight upper-case hex digits, for example E_FAIL gives "Save Error:
    // 80004005". The message is appended, not used as a format, so a '%' in a path stays as
    // written.
    return QString::fromLatin1(title) + QStringLiteral(": ") +
           QString::number(quint32(error.Error()), 16).toUpper().rightJustified(8, u'0') + u'\n' +
           error.ErrorMessage() + u'\n';
}

// ---- writing

struct NodeFree {
    // Deleter for NewNode, so an element that never gets attached is freed with its subtree.
    void operator()(xmlNodePtr node) const { xmlFreeNode(node); }
};
// An element not yet attached to the tree; freed unless appended.
using NewNode = std::unique_ptr<xmlNode, NodeFree>;

// A new element; one that cannot be made is a COM error, as the DOM call
// that would attach it meets a missing node.
NewNode Element(xmlDocPtr doc, const char* name) {
    xmlNodePtr node = nullptr;
    CreateNode(doc, QLatin1String(name), node);
    // A node that could not be made is reported as E_POINTER. WriteXML's catch turns that into a
    // "Save Error" box, and the old file is left as it was.
    if (!node) throw ComError(E_POINTER);
    return NewNode(node);
}

// Appends the element as the parent's last child.
void Append(xmlNodePtr parent, NewNode child) {
    // If attaching fails, the child stays owned by the NewNode and is freed. Ownership passes to
    // the tree only after xmlAddChild succeeds, which is why release comes second.
    if (!xmlAddChild(parent, child.get())) throw ComError(E_FAIL);
    child.release();
}

// A text element; the helper logs an element it cannot write and the writing goes on.
void AppendText(xmlNodePtr parent, xmlDocPtr doc, const char* name, const QString& text) {
    CreateNodeAndAppend_STR(parent, doc, QLatin1String(name), text);
}

void AppendInt(xmlNodePtr parent, xmlDocPtr doc, const char* name, LONG value) {
    CreateNodeAndAppend_Int(parent, doc, QLatin1String(name), value);
}

template <class I>
QString Text(I* object, HRESULT (STDMETHODCALLTYPE I::*getter)(BSTR*)) {
    // The getter's HRESULT is not checked; the text is whatever the BstrOut holds after the call.
    BstrOut text;
    (object->*getter)(text.put());
    return text.text();
}

// One SetRect element per rectangle of an IImageCommonSet or IImageIndividualSet.
template <class I>
void AppendSetRects(xmlNodePtr parent, xmlDocPtr doc, I* rectangles) {
    // If get_CountSetHani leaves count untouched, count stays 0 and no SetRect is written.
    LONG count = 0;
    rectangles->get_CountSetHani(&count);
    for (LONG i = 0; i < count; ++i) {
        LONG left = 0, top = 0, right = 0, bottom = 0;
        VARIANT_BOOL flag = VARIANT_FALSE;
        rectangles->GetSetHani(i, &left, &top, &right, &bottom, &flag);
        // Written as Taisyo followed by RECT with LEFT, TOP, RIGHT and BOTTOM: the paths
        // AddSetRects reads back. If Element throws partway, the unattached setRect and rect are
        // freed by their NewNode.
        NewNode setRect = Element(doc, "SetRect");
        AppendInt(setRect.get(), doc, "Taisyo", flag);
        NewNode rect = Element(doc, "RECT");
        AppendInt(rect.get(), doc, "LEFT", left);
        AppendInt(rect.get(), doc, "TOP", top);
        AppendInt(rect.get(), doc, "RIGHT", right);
        AppendInt(rect.get(), doc, "BOTTOM", bottom);
        Append(setRect.get(), std::move(rect));
        Append(parent, std::move(setRect));
    }
}

// Fills a TextSet element with its values, widths and rules.
void FillTextSet(xmlNodePtr node, xmlDocPtr doc, ITextSet* set) {
    // These element names are the ones ReadTextSet selects; QuotationMK is stored as
    // "QuotationMarks". Renaming on one side only loses that value on the next read.
    AppendText(node, doc, "CD", Text(set, &ITextSet::get_CD));
    AppendText(node, doc, "Name", Text(set, &ITextSet::get_Name));
    AppendText(node, doc, "FileType", Text(set, &ITextSet::get_FileType));
    AppendText(node, doc, "SampleRow", Text(set, &ITextSet::get_SampleRow));
    AppendText(node, doc, "TitleRow", Text(set, &ITextSet::get_TitleRow));
    AppendText(node, doc, "QuotationMarks", Text(set, &ITextSet::get_QuotationMK));
    AppendText(node, doc, "DelimiterID", Text(set, &ITextSet::get_DelimiterID));
    AppendText(node, doc, "Delimiter", Text(set, &ITextSet::get_Delimiter));

    // Fixedlengthinfo is written even when there are no widths. It is a single element with one
    // Longs per width, in order, which the reader selects as "Fixedlengthinfo/Longs".
    NewNode fixed = Element(doc, "Fixedlengthinfo");
    LONG count = 0;
    set->get_CountFix(&count);
    for (LONG i = 0; i < count; ++i) {
        LONG width = 0;
        set->GetFix(i, &width);
        AppendInt(fixed.get(), doc, "Longs", width);
    }
    Append(node, std::move(fixed));

    // Reset so that a get_CountExc that writes nothing does not reuse the count of widths.
    count = 0;
    set->get_CountExc(&count);
    for (LONG i = 0; i < count; ++i) {
        BstrOut reg, memo;
        LONG setType = 0, startNo = 0, len = 0, colNo = 0;
        set->GetExc(i, reg.put(), &setType, &startNo, &len, &colNo, memo.put());
        // Each exclusion rule becomes its own Exclusioninfo element directly under the TextSet,
        // with no wrapper element.
        NewNode rule = Element(doc, "Exclusioninfo");
        AppendText(rule.get(), doc, "Regular", reg.text());
        AppendInt(rule.get(), doc, "SettingType", setType);
        AppendInt(rule.get(), doc, "StartNo", startNo);
        AppendInt(rule.get(), doc, "Len", len);
        AppendInt(rule.get(), doc, "COLNO", colNo);
        AppendText(rule.get(), doc, "MEMO", memo.text());
        Append(node, std::move(rule));
    }
}

void FillImageIndividualSet(xmlNodePtr node, xmlDocPtr doc, IImageIndividualSet* set) {
    AppendText(node, doc, "CD", Text(set, &IImageIndividualSet::get_CD));
    AppendText(node, doc, "Name", Text(set, &IImageIndividualSet::get_Name));
    AppendSetRects(node, doc, set);
}

void FillFileIndividualSet(xmlNodePtr node, xmlDocPtr doc, IFileIndividualSet* set) {
    AppendText(node, doc, "FileName", Text(set, &IFileIndividualSet::get_FileName));
    AppendText(node, doc, "IndividualSetCD", Text(set, &IFileIndividualSet::get_IndividualSetCD));
    AppendText(node, doc, "EvidenceString1", Text(set, &IFileIndividualSet::get_EvidenceString1));
    AppendText(node, doc, "EvidenceString2", Text(set, &IFileIndividualSet::get_EvidenceString2));
    // The element name IMGComSetFlas is the one FillFrom reads; changing it here alone would lose
    // this value when existing files are read.
    AppendText(node, doc, "IMGComSetFlas", Text(set, &IFileIndividualSet::get_ImgComSetFlag));
}

// One element per item of a collection: the element is created, then the
// item fetched; an index that yields no item drops its element.
template <class Collection, class Item, class Fill>
void AppendItems(xmlNodePtr parent, xmlDocPtr doc, const char* name, Collection* collection,
                 HRESULT (STDMETHODCALLTYPE Collection::*itemAt)(LONG, Item**), Fill fill) {
    LONG count = 0;
    collection->get_Count(&count);
    // Example with count 3 where index 1 yields no item: elements for items 0 and 2 are appended,
    // and the element made for index 1 is freed by its NewNode at the continue.
    for (LONG i = 0; i < count; ++i) {
        NewNode element = Element(doc, name);
        ComRef<Item> item;
        (collection->*itemAt)(i, item.put());
        if (!item) continue;
        fill(element.get(), doc, item.get());
        Append(parent, std::move(element));
    }
}

// XML 1.0 cannot carry the C0 controls other than tab, LF and CR, nor U+FFFE and U+FFFF.
bool XmlCanCarry(char32_t c) {
    // For example U+0007 and U+001B fail, tab passes, and U+FFFE fails; characters above U+FFFF
    // pass.
    return (c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') && c != 0xFFFE && c != 0xFFFF;
}

// The first character of the text XML cannot carry, or 0.
char32_t Uncarriable(const QString& text) {
    // The text is walked as UCS-4, so a character outside the Basic Multilingual Plane is one
    // value here and not two surrogates.
    for (char32_t c : text.toUcs4())
        if (!XmlCanCarry(c)) return c;
    return 0;
}

// An element with element children is a container: FindUncarriableValue descends into it instead
// of testing its text.
bool HasElementChildren(xmlNodePtr node) {
    for (xmlNodePtr child = node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) return true;
    return false;
}

// Decides whether a path step gets an index. For example Exclusioninfo[2] is indexed because a
// TextSet can hold several, while a lone Fixedlengthinfo stays plain. The node must have a parent.
bool HasNamesake(xmlNodePtr node) {
    for (xmlNodePtr other = node->parent->children; other; other = other->next)
        if (other != node && other->type == XML_ELEMENT_NODE && xmlStrEqual(other->name, node->name)) return true;
    return false;
}

// A setting as the user knows it: 'TextSet "T001"', or its position when its
// code (file name) is empty or cannot be shown.
QString SettingLabel(xmlNodePtr element, int position) {
    // A FileIndividualSet is named by its FileName and the other settings by their CD.
    const QString name = FromXmlText(element->name);
    const QString id = SelectNodeAndGetString(element, name == u"FileIndividualSet" ? QStringLiteral("FileName") : QStringLiteral("CD"));
    // For example a TextSet whose CD is "T001" gives 'TextSet "T001"'. An empty CD, or one that
    // itself holds an uncarriable character, gives "TextSet 3" for the third TextSet.
    if (id.isEmpty() || Uncarriable(id)) return name + u' ' + QString::number(position);
    return name + QStringLiteral(" \"") + id + u'"';
}

// Where the first value below `parent` holds a character XML cannot carry,
// as 'TextSet "T001" Exclusioninfo[2]/Regular: U+0007'; empty when none does.
QString FindUncarriableValue(xmlNodePtr parent, const QString& setting, const QString& field) {
    QHash<QString, int> positions;
    for (xmlNodePtr child = parent->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        const QString name = FromXmlText(child->name);
        // Counts siblings by name, so position is 1-based among the elements of the same name
        // under this parent.
        const int position = ++positions[name];
        if (!HasElementChildren(child)) {
            xmlChar* content = xmlNodeGetContent(child);
            const char32_t c = Uncarriable(FromXmlText(content));
            xmlFree(content);
            if (c)
                return setting + u' ' + (field.isEmpty() ? name : field + u'/' + name) +
                       QStringLiteral(": U+") + QString::number(quint32(c), 16).toUpper().rightJustified(4, u'0');
            continue;
        }
        QString found;
        // The four setting elements start a new label and an empty field path. Any other container
        // either becomes the label (at the top, as "TextSets") or extends the field path, as
        // "ExtensionSet" under "ProjectSet".
        if (name == u"ProjectSet" || name == u"TextSet" || name == u"ImageIndividualSet" || name == u"FileIndividualSet") {
            found = FindUncarriableValue(child, name == u"ProjectSet" ? name : SettingLabel(child, position), QString());
        } else {
            QString step = name;
            if (HasNamesake(child)) step += u'[' + QString::number(position) + u']';
            found = FindUncarriableValue(child, setting.isEmpty() ? step : setting,
                                         setting.isEmpty() ? QString() : field.isEmpty() ? step : field + u'/' + step);
        }
        // The first hit in document order wins and the search ends there.
        if (!found.isEmpty()) return found;
    }
    return QString();
}

// ---- reading

bool IsElement(xmlNodePtr node, const char* name) {
    // An element in a namespace never matches, so a namespaced MBXPROJECTS is not found.
    return node->type == XML_ELEMENT_NODE && !node->ns && xmlStrEqual(node->name, BAD_CAST name);
}

// The first element of that name in document order, or null.
xmlNodePtr FindElement(xmlNodePtr node, const char* name) {
    // Searches depth first, checking an element before its children and its children before its
    // later siblings, so the first match in document order is returned.
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (IsElement(node, name)) return node;
        if (xmlNodePtr found = FindElement(node->children, name)) return found;
    }
    return nullptr;
}

// The elements a relative path of child-element names ("ImageSet/ImageCommonSet")
// selects from the node, in document order.
std::vector<xmlNodePtr> SelectNodes(xmlNodePtr node, const char* path) {
    if (!node) throw ComError(E_POINTER);
    // Each step keeps, in order, the direct children with that name of every node in the previous
    // level. "ImageSet/ImageCommonSet" first gathers each ImageSet under the node, then each
    // ImageCommonSet under those. A step that matches nothing gives an empty result.
    std::vector<xmlNodePtr> level{node};
    for (const QString& name : QString::fromLatin1(path).split(u'/')) {
        const QByteArray step = name.toLatin1();
        std::vector<xmlNodePtr> next;
        for (xmlNodePtr parent : level)
            for (xmlNodePtr child = parent->children; child; child = child->next)
                if (IsElement(child, step.constData())) next.push_back(child);
        level.swap(next);
    }
    return level;
}

// A string passed in, freed when it goes.
class Bstr {
public:
    // The string is allocated with its length, so an embedded NUL is kept. A failed allocation
    // throws std::bad_alloc, which the callers' std::exception handlers catch. Copying is deleted
    // so the string is freed exactly once.
    explicit Bstr(const QString& text)
        : text_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size()))) {
        if (!text_) throw std::bad_alloc();
    }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(text_); }
    operator BSTR() const { return text_; }

private:
    BSTR text_;
};

// The setter's HRESULT is not checked. The temporary Bstr lives to the end of the full expression,
// so it is freed after the setter returns.
template <class I>
void PutText(I* object, HRESULT (STDMETHODCALLTYPE I::*setter)(BSTR), xmlNodePtr node, const char* path) {
    (object->*setter)(Bstr(SelectNodeAndGetString(node, QLatin1String(path))));
}

// Adds every SetRect child of the element to an IImageCommonSet or IImageIndividualSet.
template <class I>
void AddSetRects(I* rectangles, xmlNodePtr element) {
    // Taisyo is read first but passed last to AddSetHani, matching the argument order GetSetHani
    // uses on the writing side.
    for (xmlNodePtr rect : SelectNodes(element, "SetRect")) {
        const VARIANT_BOOL flag = SelectNodeAndGetShort(rect, QStringLiteral("Taisyo"));
        const LONG left = SelectNodeAndGetInt(rect, QStringLiteral("RECT/LEFT"));
        const LONG top = SelectNodeAndGetInt(rect, QStringLiteral("RECT/TOP"));
        const LONG right = SelectNodeAndGetInt(rect, QStringLiteral("RECT/RIGHT"));
        const LONG bottom = SelectNodeAndGetInt(rect, QStringLiteral("RECT/BOTTOM"));
        rectangles->AddSetHani(left, top, right, bottom, flag);
    }
}

// A new element of a collection, created through COM; null when that fails.
template <class I>
void CreateItem(REFCLSID clsid, ComRef<I>& item) {
    // On failure the reference is reset, so the caller sees null and skips that element; the
    // setting is dropped from the reading without a message.
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, InterfaceId<I>::value,
                                reinterpret_cast<void**>(item.put()))))
        item.reset();
}

void ReadTextSet(ITextSet* set, xmlNodePtr element) {
    PutText(set, &ITextSet::put_CD, element, "CD");
    PutText(set, &ITextSet::put_Name, element, "Name");
    PutText(set, &ITextSet::put_FileType, element, "FileType");
    PutText(set, &ITextSet::put_SampleRow, element, "SampleRow");
    PutText(set, &ITextSet::put_TitleRow, element, "TitleRow");
    PutText(set, &ITextSet::put_QuotationMK, element, "QuotationMarks");
    PutText(set, &ITextSet::put_DelimiterID, element, "DelimiterID");
    PutText(set, &ITextSet::put_Delimiter, element, "Delimiter");
    // One AddFix per Longs, in file order, so each width keeps its position.
    for (xmlNodePtr width : SelectNodes(element, "Fixedlengthinfo/Longs")) set->AddFix(NodeTextAsInt(width));
    for (xmlNodePtr rule : SelectNodes(element, "Exclusioninfo")) {
        const Bstr reg(SelectNodeAndGetString(rule, QStringLiteral("Regular")));
        const LONG setType = SelectNodeAndGetInt(rule, QStringLiteral("SettingType"));
        const LONG startNo = SelectNodeAndGetInt(rule, QStringLiteral("StartNo"));
        const LONG len = SelectNodeAndGetInt(rule, QStringLiteral("Len"));
        const LONG colNo = SelectNodeAndGetInt(rule, QStringLiteral("COLNO"));
        const Bstr memo(SelectNodeAndGetString(rule, QStringLiteral("MEMO")));
        // reg and memo live to the end of the loop body, past the AddExc call that receives them.
        set->AddExc(reg, setType, startNo, len, colNo, memo);
    }
}

}  // namespace

QString CMBXProject::ProjectFilePath() const {
    // For example folder "/data/p" and name "case1" give "/data/p/case1.mbxproj". The parts are
    // used untrimmed, and an empty folder gives "/case1.mbxproj".
    return m_strProjectDirectory + u'/' + m_strProjectName + QStringLiteral(".mbxproj");
}

QString CMBXProject::CreatProjectFileName() {
    Trace(Label("CreatProjectFileName"));
    return ProjectFilePath();
}

HRESULT CMBXProject::WriteXML(bool overChange) {
    // Cleared first so that a save failing for any other reason does not report a refusal through
    // get_SaveRefusedForChange.
    m_bSaveRefusedForChange = false;
    XmlDocument document(xmlNewDoc(BAD_CAST "1.0"));
    if (!document) {
        MessageBoxW(nullptr, QStringLiteral("error CreateInstance DOMDocument30"), QStringLiteral("Error"), MB_OK);
        WriteLog(QStringLiteral("E"), Label("WriteXML_error CreateInstance DOMDocument30"));
        return E_OUTOFMEMORY;
    }
    xmlDocPtr doc = document.get();
    try {
        NewNode rootElement = Element(doc, "MBXPROJECTS");
        // The root is handed to the document as soon as it is made, so a later throw frees it
        // along with the document.
        xmlNodePtr root = rootElement.release();
        xmlDocSetRootElement(doc, root);
        Trace(Label("WriteXML_ProjectSet"));

        // The order written (ProjectSet, TextSets, ImageSet holding ImageCommonSet and
        // ImageIndividualSets, then FileIndividualSets) matches the paths FillFrom selects.
        NewNode projectSet = Element(doc, "ProjectSet");
        AppendText(projectSet.get(), doc, "ProjectDirectory", m_strProjectDirectory);
        AppendText(projectSet.get(), doc, "ProjectName", m_strProjectName);
        NewNode extensionSet = Element(doc, "ExtensionSet");
        AppendText(extensionSet.get(), doc, "Txts", m_strExtensionsTxt);
        AppendText(extensionSet.get(), doc, "Imgs", m_strExtensionsImg);
        // Written as 0 or 1; the reader treats any text other than "0" as true.
        AppendInt(extensionSet.get(), doc, "TxtNone", m_ExtensionsTxtNone ? 1 : 0);
        Append(projectSet.get(), std::move(extensionSet));
        Append(root, std::move(projectSet));

        Trace(Label("WriteXML_TextSets"));
        NewNode textSets = Element(doc, "TextSets");
        AppendItems(textSets.get(), doc, "TextSet", m_pTextSets.get(), &ITextSets::get_TextSet, FillTextSet);
        Append(root, std::move(textSets));

        NewNode imageSet = Element(doc, "ImageSet");
        Trace(Label("WriteXML_ImageCommonSet"));
        NewNode imageCommonSet = Element(doc, "ImageCommonSet");
        AppendSetRects(imageCommonSet.get(), doc, m_pImageCommonSet.get());
        Append(imageSet.get(), std::move(imageCommonSet));

        Trace(Label("WriteXML_ImageIndividualSets"));
        NewNode imageIndividualSets = Element(doc, "ImageIndividualSets");
        AppendItems(imageIndividualSets.get(), doc, "ImageIndividualSet", m_pImageIndividualSets.get(),
                    &IImageIndividualSets::get_ImageIndividualSet, FillImageIndividualSet);
        Append(imageSet.get(), std::move(imageIndividualSets));
        Append(root, std::move(imageSet));

        Trace(Label("WriteXML_FileIndividualSets"));
        NewNode fileIndividualSets = Element(doc, "FileIndividualSets");
        AppendItems(fileIndividualSets.get(), doc, "FileIndividualSet", m_pFileIndividualSets.get(),
                    &IFileIndividualSets::get_FileIndividualSet, FillFileIndividualSet);
        Append(root, std::move(fileIndividualSets));

        Trace(Label("WriteXML_Save"));
        const QString fileName = CreatProjectFileName();
        // A value XML cannot carry (a control character) would make the file
        // unreadable: such a save fails naming the value, and the old file stays.
        const QString uncarriable = FindUncarriableValue(root, QString(), QString());
        if (!uncarriable.isEmpty())
            throw ComError(E_INVALIDARG, uncarriable + QStringLiteral(" cannot be written in an XML file"));
        // Before the file is touched, the bytes pass three checks: no uncarriable value, a size
        // within project::kMaxProjectFileBytes, and the serialized text parsing back. Any failure
        // throws before ReplaceFile, so the old file stays.
        const QByteArray bytes = project::SerializeProjectFile(root);
        if (bytes.size() > project::kMaxProjectFileBytes) throw ComError(HRESULT_FROM_WIN32(223), kTooLargeToSave);
        if (!XmlDocument(ParseXmlMemory(bytes)))
            throw ComError(E_FAIL, QStringLiteral("the written text does not read back"));
        bool overwrote = false;
        // The check passed to ReplaceFile returns an empty result, letting the write go on, unless
        // m_fileState sees the file changed by another program. In that case overwrote is set, and
        // without overChange the refusal carries STG_E_NOTCURRENT and kChangedElsewhere.
        const FileReplaceResult written = ReplaceFile(fileName, bytes, [&] {
            FileReplaceResult refused;
            if (!m_fileState.ChangedElsewhere(fileName)) return refused;
            overwrote = true;
            if (!overChange) {
                refused.hr = STG_E_NOTCURRENT;
                refused.reason = kChangedElsewhere;
            }
            return refused;
        });
        // Records the refusal for get_SaveRefusedForChange; this path logs and returns E_FAIL
        // without a box.
        m_bSaveRefusedForChange = written.hr == STG_E_NOTCURRENT;
        // Every failed replacement, including a refusal, hands the unsaved bytes to
        // m_fileState.SaveFailed.
        if (!written.ok()) m_fileState.SaveFailed(bytes);
        if (m_bSaveRefusedForChange) {
            // The program asks whether to write over the change: no box here.
            WriteLog(QStringLiteral("E"), Label("WriteXML_Comerr") + u'\t' + fileName + QStringLiteral(": ") + written.reason);
            return E_FAIL;
        }
        // Any other failure becomes a "Save Error" box whose reason comes from
        // ReplaceFailureReason.
        if (!written.ok()) throw ComError(written.hr, ReplaceFailureReason(written));
        if (!written.noRecordLocksReason.isEmpty())
            WriteLog(QStringLiteral("E"), Label("WriteXML_LockFileOnly") + u'\t' + fileName +
                                              QStringLiteral(": 保存先にレコードロックがないため、ロックファイルだけで他の保存と順番に保存しました（") +
                                              written.noRecordLocksReason + u'）');
        if (overwrote)
            WriteLog(QStringLiteral("E"), Label("WriteXML_Overwrite") + u'\t' + fileName +
                                              QStringLiteral(": 別のプログラムによる変更の上に保存しました"));
        // Only a completed save records the file name, the written identity and the bytes. The
        // next ChangedElsewhere check compares against these.
        m_fileState.Wrote(fileName, written.written, bytes);
        document.reset();
        Trace(Label("WriteXML"));
        return S_OK;
    } catch (const ComError& caught) {
        // The box names the file the save was for.
        const ComError error(caught.Error(), ProjectFilePath() + QStringLiteral(": ") + caught.ErrorMessage());
        AfxMessageBox(ErrorBoxText("Save Error", error), MB_OK | MB_ICONSTOP);
        WriteLog(QStringLiteral("E"), Label("WriteXML_Comerr") + u'\t' + error.ErrorMessage());
    } catch (const std::exception& e) {
        // Any other exception is only traced; there is no box and the result is E_FAIL.
        TraceCaught(Label("WriteXML"), e);
    }
    return E_FAIL;
}

HRESULT CMBXProject::ReadXML() {
    try {
        const QString fileName = CreatProjectFileName();
        QByteArray bytes;
        FileIdentity identity;
        const int readError = ReadFileWithIdentity(fileName, bytes, identity, project::kMaxProjectFileBytes);
        // m_fileState records every attempt, failed ones included, before any of the throws below.
        m_fileState.Read(fileName, readError, identity, bytes);
        // EFBIG comes from the size limit passed to ReadFileWithIdentity, so an oversized file is
        // rejected before it is read.
        if (readError == EFBIG) throw ComError(HRESULT_FROM_WIN32(223), fileName + QStringLiteral(": ") + kTooLargeToOpen);
        // A folder or a FIFO where the file should be is no new project.
        struct stat st {};
        // stat is called only when the read failed for a reason other than a missing file. A
        // directory named case1.mbxproj gives an Open Error box. An unreadable regular file falls
        // through to S_FALSE with the children emptied.
        if (readError && readError != ENOENT && ::stat(QFile::encodeName(fileName).constData(), &st) == 0 &&
            !S_ISREG(st.st_mode))
            throw ComError(HRESULT_FROM_WIN32(222),  // ERROR_BAD_FILE_TYPE
                           fileName + QStringLiteral(": プロジェクトファイルの場所に%1があるため開けません。")
                                          .arg(FileKindName(st.st_mode)));
        // A read error, including a missing file, gives a null document, as do bytes that do not
        // parse.
        XmlDocument document(readError ? nullptr : ParseXmlMemory(bytes));
        if (!document) {
            // Only the four children are emptied; the folder, the name and the extension settings
            // keep their values.
            m_pImageCommonSet->ClearData();
            m_pImageIndividualSets->ClearData();
            m_pFileIndividualSets->ClearData();
            m_pTextSets->ClearData();
            return S_FALSE;
        }
        // MBXPROJECTS is searched for anywhere in the document, not only as its root. Without it
        // nothing changes, the error is logged with no box, and the result is E_FAIL.
        xmlNodePtr root = FindElement(document->children, "MBXPROJECTS");
        if (!root) {
            WriteLog(QStringLiteral("E"), Label("ReadXM_ErrL") + u'\t' + QStringLiteral("形式の違うXMLファイルです"));
            return E_FAIL;
        }
        FillFrom(root);
        document.reset();
        // Records the model's change count and the bytes after filling, so the object counts as
        // matching its file until either one changes.
        m_fileState.Loaded(ModelChangeCount(), bytes);
        Trace(Label("ReadXML"));
        return S_OK;
    } catch (const ComError& error) {
        AfxMessageBox(ErrorBoxText("Open Error", error), MB_OK | MB_ICONSTOP);
        WriteLog(QStringLiteral("E"), Label("ReadXML_ComErr") + u'\t' + error.ErrorMessage());
    } catch (const std::exception& e) {
        TraceCaught(Label("ReadXML"), e);
    }
    return E_FAIL;
}

void CMBXProject::FillFrom(xmlNodePtr root) {
    // Neither the folder nor the name is taken from the file: a project is
    // the file it was opened from (a copied file is a project of its own),
    // so the next save goes back to that file.
    const QString directory = m_strProjectDirectory;
    const QString name = m_strProjectName;
    ClearData();
    m_strProjectDirectory = directory;
    m_strProjectName = name;
    Trace(Label("ReadXML_ProjectSetData_Start"));
    // With several ProjectSet elements the last one's values win. With none, the extension
    // settings stay as ClearData left them.
    for (xmlNodePtr projectSet : SelectNodes(root, "ProjectSet")) {
        m_strExtensionsTxt = SelectNodeAndGetString(projectSet, QStringLiteral("ExtensionSet/Txts"));
        m_strExtensionsImg = SelectNodeAndGetString(projectSet, QStringLiteral("ExtensionSet/Imgs"));
        const QString none = SelectNodeAndGetString(projectSet, QStringLiteral("ExtensionSet/TxtNone"));
        m_ExtensionsTxtNone = none == u"0" ? VARIANT_FALSE : VARIANT_TRUE;
    }

    Trace(Label("ReadXML_TextSets_Start"));
    // Each TextSet is created afresh through COM and added to the collection only after it has
    // been filled.
    for (xmlNodePtr element : SelectNodes(root, "TextSets/TextSet")) {
        ComRef<ITextSet> set;
        CreateItem(CLSID_TextSet, set);
        if (!set) continue;
        ReadTextSet(set.get(), element);
        m_pTextSets->Add(set.get());
    }

    Trace(Label("ReadXML_ImageCommonSet_Start"));
    // Every ImageCommonSet element adds its rectangles to the one common set, so two such elements
    // add both lists.
    for (xmlNodePtr element : SelectNodes(root, "ImageSet/ImageCommonSet"))
        AddSetRects(m_pImageCommonSet.get(), element);

    Trace(Label("ReadXML_IndividualSets_Start"));
    for (xmlNodePtr element : SelectNodes(root, "ImageSet/ImageIndividualSets/ImageIndividualSet")) {
        ComRef<IImageIndividualSet> set;
        CreateItem(CLSID_ImageIndividualSet, set);
        if (!set) continue;
        PutText(set.get(), &IImageIndividualSet::put_CD, element, "CD");
        PutText(set.get(), &IImageIndividualSet::put_Name, element, "Name");
        AddSetRects(set.get(), element);
        m_pImageIndividualSets->Add(set.get());
    }

    Trace(Label("ReadXML_Setdata_Start"));
    for (xmlNodePtr element : SelectNodes(root, "FileIndividualSets/FileIndividualSet")) {
        ComRef<IFileIndividualSet> set;
        CreateItem(CLSID_FileIndividualSet, set);
        if (!set) continue;
        PutText(set.get(), &IFileIndividualSet::put_FileName, element, "FileName");
        PutText(set.get(), &IFileIndividualSet::put_IndividualSetCD, element, "IndividualSetCD");
        PutText(set.get(), &IFileIndividualSet::put_EvidenceString1, element, "EvidenceString1");
        PutText(set.get(), &IFileIndividualSet::put_EvidenceString2, element, "EvidenceString2");
        PutText(set.get(), &IFileIndividualSet::put_ImgComSetFlag, element, "IMGComSetFlas");
        m_pFileIndividualSets->Add(set.get());
    }
}

STDMETHODIMP CMBXProject::RevertToSaved() {
    const QByteArray* saved = m_fileState.SavedBytes();
    // S_FALSE when m_fileState holds no saved bytes to go back to; nothing changes.
    if (!saved) return S_FALSE;
    LogLines quiet;  // going back is no reading of the file: its lines are dropped
    // While kept lives, the trace lines written during FillFrom go to quiet and are not kept.
    const LogBatch kept(quiet);
    try {
        const XmlDocument document(ParseXmlMemory(*saved));
        // Unlike ReadXML, a failure here shows no box and writes no log line, and the file on disk
        // is not read.
        xmlNodePtr root = document ? FindElement(document->children, "MBXPROJECTS") : nullptr;
        if (!root) return E_FAIL;
        // The folder and the name stay as they are, because FillFrom keeps them.
        FillFrom(root);
        return S_OK;
    } catch (const std::exception&) {
    } catch (const ComError&) {
    }
    return E_FAIL;
}
