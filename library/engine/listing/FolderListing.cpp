/*
 * Builds a folder listing in two passes over a libxml2 tree. GetFilesWithDirectoryKaisou searches
 * the top folder and creates a Root element. addEntries then adds files as File elements and hands
 * each subfolder that walk.Visited accepts to the folder form of GetFilesWriteXML. That form
 * inserts a name-ordered Directory element and recurses the same way. The tree form of
 * GetFilesWriteXML then walks from Root and gives every File a key built from Directory positions.
 * Unsearchable folders gather in the ListingWalk and are copied out only after a successful
 * listing.
 */
#include "engine/listing/FolderListing.h"

#include <exception>
#include <memory>
#include <new>

#include <libxml/tree.h>

#include "common/Log.h"
#include "win/modal.h"

namespace VelmoraCOMMON {
namespace {

bool isSeparator(QChar c) { return c == u'/' || c == u'\\'; }

const xmlChar* xml(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

bool isElement(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, xml(name));
}

xmlNodePtr newElement(xmlDocPtr document, const char* name) {
    xmlNodePtr node = xmlNewDocNode(document, nullptr, xml(name), nullptr);
    // A failed allocation becomes bad_alloc, so the callers' catch blocks log it and return 0
    // instead of working on a null node.
    if (!node) throw std::bad_alloc();
    return node;
}

// Appends an element holding text, as the node helpers do.
void appendTextElement(xmlDocPtr document, xmlNodePtr parent, const char* name, const QString& text) {
    xmlNodePtr node = newElement(document, name);
    xmlAddChild(parent, node);
    const QByteArray utf8 = text.toUtf8();
    // The length is passed in UTF-8 bytes, so the text node holds exactly the converted text.
    xmlNodePtr content = xmlNewDocTextLen(document, xml(utf8.constData()), utf8.size());
    if (!content) throw std::bad_alloc();
    xmlAddChild(node, content);
}

QString textOf(const xmlNode* node) {
    // xmlNodeGetContent hands back a copy that must be freed with xmlFree; a null result gives an
    // empty text.
    xmlChar* content = xmlNodeGetContent(node);
    if (!content) return QString();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

// The text of an element's first Name child.
QString nameOf(const xmlNode* directory) {
    for (const xmlNode* child = directory->children; child; child = child->next)
        if (isElement(child, "Name")) return textOf(child);
    return QString();
}

// Either separator ends a component: "a/b\c" gives "c", and a path with no separator comes back
// whole.
QString lastComponent(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (isSeparator(path[i])) return path.mid(i + 1);
    return path;
}

// Both catch sites log the exception text cut to 254 characters.
QString exceptionText(const std::exception& e) { return QString::fromLocal8Bit(e.what()).left(254); }

// Adds the entries of one folder search below element: folders by the folder
// form when recurse is set, files as File elements.
void addEntries(const QString& folder, const std::vector<FoundEntry>& entries, const QString& pattern,
                BOOL recurse, xmlDocPtr document, xmlNodePtr element, ListingWalk& walk) {
    for (const FoundEntry& entry : entries) {
        const QString path = JoinListedPath(folder, entry.name);
        if (!entry.isDirectory) {
            appendTextElement(document, element, "File", path);
            continue;
        }
        if (!recurse) continue;
        // Only a folder that Enter accepts is descended into; a rejected folder or link adds no
        // Directory element at all.
        if (walk.Visited.Enter(path, entry.isLink)) GetFilesWriteXML(path, pattern, recurse, document, element, walk);
    }
}

struct DocumentDeleter {
    void operator()(xmlDocPtr document) const { xmlFreeDoc(document); }
};

}  // namespace

QString RelativeListedPath(const QString& folder, const QString& path) {
    // prefix is where the relative part starts. Folder "/a" gives 3, and "/a/b/c" becomes "b/c",
    // while "/ab/c" stays unchanged because path[2] is not a separator. Folder "/a/" also gives 3,
    // and no separator check is needed.
    const qsizetype prefix = (!folder.isEmpty() && isSeparator(folder.back())) ? folder.size() : folder.size() + 1;
    if (path.size() > prefix && path.startsWith(folder) && (prefix == folder.size() || isSeparator(path[folder.size()])))
        return path.mid(prefix);
    return path;
}

int GetFilesWithDirectoryKaisou(QString folder, QString pattern, BOOL recurse, FileListing& listing,
                                std::vector<UnreadableFolder>* unreadable) {
    std::vector<FoundEntry> entries;
    ListingWalk walk;
    QString reason;
    // When the top folder cannot be searched, its reason is recorded only if there is one, nothing
    // is appended and 0 is returned.
    if (!FindFolderEntries(folder, pattern, entries, &reason)) {
        if (unreadable && !reason.isEmpty()) unreadable->push_back({folder, reason});
        WriteLog("F", "VelmoraCOMMON::GetFilesWithDirectoryKaisou_FindFile");
        return 0;
    }
    // The deleter frees the tree on every return, including the exception path.
    std::unique_ptr<xmlDoc, DocumentDeleter> document(xmlNewDoc(xml("1.0")));
    if (!document) {
        MessageBoxW(nullptr, "error CreateInstance DOMDocument30_GetDirectoryNo", "Error", MB_OK);
        WriteLog("E", "VelmoraCOMMON:: CreateInstance DOMDocument30_GetDirectoryNo");
        return E_OUTOFMEMORY;
    }
    try {
        xmlNodePtr root = newElement(document.get(), "Root");
        xmlDocSetRootElement(document.get(), root);
        appendTextElement(document.get(), root, "Name", folder);

        // Start registers the top folder before any subfolder is entered.
        walk.Visited.Start(folder, recurse);
        addEntries(folder, entries, pattern, recurse, document.get(), root, walk);

        // The second pass starts at Root with an empty key, so files directly in the folder get
        // "".
        GetFilesWriteXML(QString(), document.get(), xmlDocGetRootElement(document.get()), listing);
        WriteLog("F", "VelmoraCOMMON::GetFilesWithDirectoryKaisou");
    } catch (const std::exception& e) {
        WriteLog("E", "VelmoraCOMMON::GetFilesWithDirectoryKaisou\t" + exceptionText(e));
        // On this path the walk's unreadable folders are not passed to the caller.
        return 0;
    }
    // Copied only after a successful listing, behind any reason already recorded for the top
    // folder.
    if (unreadable) unreadable->insert(unreadable->end(), walk.Unreadable.begin(), walk.Unreadable.end());
    return 1;
}

int GetFilesWriteXML(QString folderPath, QString pattern, BOOL recurse, xmlDocPtr document, xmlNodePtr parent,
                     ListingWalk& walk) {
    try {
        const QString name = lastComponent(folderPath);
        // Directory children stay in ordinal order of their names; equal names share one element.
        xmlNodePtr place = nullptr;
        // The loop finds the first Directory whose name is not less than name. Existing "a", "c"
        // and new "b" give place "c", and the new element goes before it. New "c" reuses that
        // element, and new "d" leaves place null, so the element is appended.
        for (xmlNodePtr child = parent->children; child; child = child->next) {
            if (!isElement(child, "Directory")) continue;
            if (nameOf(child) < name) continue;
            place = child;
            break;
        }
        xmlNodePtr current = place;
        if (!place || nameOf(place) != name) {
            current = newElement(document, "Directory");
            if (place)
                xmlAddPrevSibling(place, current);
            else
                xmlAddChild(parent, current);
            appendTextElement(document, current, "Name", name);
        }

        std::vector<FoundEntry> entries;
        QString reason;
        // The Directory element already exists when the search fails. It stays in the tree, so it
        // still counts in its siblings' positions.
        if (!FindFolderEntries(folderPath, pattern, entries, &reason)) {
            if (!reason.isEmpty()) walk.Unreadable.push_back({folderPath, reason});
            WriteLog("F", "VelmoraCOMMON::GetFilesWriteXML_NotFind");
            return 0;
        }
        addEntries(folderPath, entries, pattern, recurse, document, current, walk);
        WriteLog("F", "VelmoraCOMMON::GetFilesWriteXML");
        return 1;
    } catch (const std::exception& e) {
        WriteLog("E", "VelmoraCOMMON::GetFilesWriteXML\t" + exceptionText(e));
        return 0;
    }
}

QString ListFolderTree(const QString& folder, const QString& what, FileListing& listing) {
    std::vector<UnreadableFolder> unreadable;
    GetFilesWithDirectoryKaisou(folder, QStringLiteral("*.*"), TRUE, listing, &unreadable);
    if (unreadable.empty()) return QString();
    // Only the first unreadable folder is reported, even when several were found.
    return QStringLiteral("%1(%2)を読み込めません(%3)").arg(what, unreadable.front().Path, unreadable.front().Reason);
}

int GetFilesWriteXML(QString key, xmlDocPtr document, xmlNodePtr element, FileListing& listing) {
    try {
        // Files come first and get key unchanged. Directories are then numbered from 1 in tree
        // order, which the folder form kept in name order. For example, Root's second Directory
        // gives "\2", and its first subfolder gives "\2\1".
        for (xmlNodePtr child = element->children; child; child = child->next)
            if (isElement(child, "File")) listing.push_back({textOf(child), key});
        int position = 0;
        for (xmlNodePtr child = element->children; child; child = child->next)
            if (isElement(child, "Directory"))
                GetFilesWriteXML(key + u'\\' + QString::number(++position), document, child, listing);
        WriteLog("F", "VelmoraCOMMON::GetFilesWriteXML");
        return 1;
    } catch (const std::exception& e) {
        WriteLog("E", "VelmoraCOMMON::GetFilesWriteXML\t" + exceptionText(e));
        return 0;
    }
}

}  // namespace VelmoraCOMMON
