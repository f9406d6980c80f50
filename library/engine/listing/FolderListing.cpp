#include "engine/listing/FolderListing.h"

#include <QFile>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <sys/stat.h>

#include <libxml/tree.h>

#include "common/Log.h"
#include "win/modal.h"

namespace VelmoraCOMMON {
namespace {

namespace fs = std::filesystem;

// An entry of a file search: its name and whether it is a folder.
struct FoundEntry {
    QString name;
    bool isDirectory;
    bool isLink;
};

fs::path toFsPath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

bool isSeparator(QChar c) { return c == u'/' || c == u'\\'; }

// The file search of a folder: its entries in the order the file system
// gives them (FileSearchLess). False when the folder cannot be searched.
bool findEntries(const QString& folder, const QString& pattern, std::vector<FoundEntry>& entries) {
    std::error_code ec;
    fs::directory_iterator it(toFsPath(folder), ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const QString name = QFile::decodeName(it->path().filename().c_str());
        if (!FileSearchMatches(name, pattern)) continue;
        std::error_code sec;
        const fs::file_status status = it->status(sec);  // follows links
        if (fs::is_directory(status)) {
            entries.push_back({name, true, it->is_symlink(sec)});
        } else if (fs::is_regular_file(status) || !fs::exists(status)) {
            // Regular files and dangling links are files; pipes, sockets and
            // devices are skipped, since reading them may never end.
            entries.push_back({name, false, false});
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return FileSearchLess(a.name, b.name); });
    return true;
}

// The identity of the real folder behind path; false when it cannot be taken.
bool realFolder(const QByteArray& path, VisitedFolders::Id& id) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) return false;
    id = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    return true;
}

// The folders of the tree below folder, links to folders not followed.
void collectTree(const QString& folder, std::set<VisitedFolders::Id>& tree) {
    VisitedFolders::Id id;
    if (realFolder(QFile::encodeName(folder), id)) tree.insert(id);
    std::error_code ec;
    fs::recursive_directory_iterator it(toFsPath(folder), fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code sec;
        if (it->is_directory(sec) && !it->is_symlink(sec) && realFolder(QByteArray(it->path().c_str()), id))
            tree.insert(id);
    }
}

const xmlChar* xml(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

bool isElement(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, xml(name));
}

xmlNodePtr newElement(xmlDocPtr document, const char* name) {
    xmlNodePtr node = xmlNewDocNode(document, nullptr, xml(name), nullptr);
    if (!node) throw std::bad_alloc();
    return node;
}

// Appends an element holding text, as the node helpers do.
void appendTextElement(xmlDocPtr document, xmlNodePtr parent, const char* name, const QString& text) {
    xmlNodePtr node = newElement(document, name);
    xmlAddChild(parent, node);
    const QByteArray utf8 = text.toUtf8();
    xmlNodePtr content = xmlNewDocTextLen(document, xml(utf8.constData()), utf8.size());
    if (!content) throw std::bad_alloc();
    xmlAddChild(node, content);
}

QString textOf(const xmlNode* node) {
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

QString lastComponent(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (isSeparator(path[i])) return path.mid(i + 1);
    return path;
}

QString exceptionText(const std::exception& e) { return QString::fromLocal8Bit(e.what()).left(254); }

// Adds the entries of one folder search below element: folders by the folder
// form when recurse is set, files as File elements.
void addEntries(const QString& folder, const std::vector<FoundEntry>& entries, const QString& pattern,
                BOOL recurse, xmlDocPtr document, xmlNodePtr element, VisitedFolders& visited) {
    for (const FoundEntry& entry : entries) {
        const QString path = JoinListedPath(folder, entry.name);
        if (!entry.isDirectory) {
            appendTextElement(document, element, "File", path);
            continue;
        }
        if (!recurse) continue;
        VisitedFolders::Id id;
        if (realFolder(QFile::encodeName(path), id)) {
            if (entry.isLink && visited.tree.count(id)) continue;  // listed at its own place
            if (!visited.entered.insert(id).second) continue;       // entered before
        }
        GetFilesWriteXML(path, pattern, recurse, document, element, visited);
    }
}

struct DocumentDeleter {
    void operator()(xmlDocPtr document) const { xmlFreeDoc(document); }
};

}  // namespace

QString JoinListedPath(const QString& folder, const QString& name) {
    if (!folder.isEmpty() && isSeparator(folder.back())) return folder + name;
    return folder + u'/' + name;
}

QString RelativeListedPath(const QString& folder, const QString& path) {
    const qsizetype prefix = (!folder.isEmpty() && isSeparator(folder.back())) ? folder.size() : folder.size() + 1;
    if (path.size() > prefix && path.startsWith(folder) && (prefix == folder.size() || isSeparator(path[folder.size()])))
        return path.mid(prefix);
    return path;
}

int GetFilesWithDirectoryKaisou(QString folder, QString pattern, BOOL recurse, FileListing& listing) {
    std::vector<FoundEntry> entries;
    if (!findEntries(folder, pattern, entries)) {
        WriteLog("F", "VelmoraCOMMON::GetFilesWithDirectoryKaisou_FindFile");
        return 0;
    }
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

        VisitedFolders visited;
        if (recurse) collectTree(folder, visited.tree);
        VisitedFolders::Id id;
        if (realFolder(QFile::encodeName(folder), id)) visited.entered.insert(id);
        addEntries(folder, entries, pattern, recurse, document.get(), root, visited);

        GetFilesWriteXML(QString(), document.get(), xmlDocGetRootElement(document.get()), listing);
        WriteLog("F", "VelmoraCOMMON::GetFilesWithDirectoryKaisou");
        return 1;
    } catch (const std::exception& e) {
        WriteLog("E", "VelmoraCOMMON::GetFilesWithDirectoryKaisou\t" + exceptionText(e));
        return 0;
    }
}

int GetFilesWriteXML(QString folderPath, QString pattern, BOOL recurse, xmlDocPtr document, xmlNodePtr parent,
                     VisitedFolders& visited) {
    try {
        const QString name = lastComponent(folderPath);
        // Directory children stay in ordinal order of their names; equal names share one element.
        xmlNodePtr place = nullptr;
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
        if (!findEntries(folderPath, pattern, entries)) {
            WriteLog("F", "VelmoraCOMMON::GetFilesWriteXML_NotFind");
            return 0;
        }
        addEntries(folderPath, entries, pattern, recurse, document, current, visited);
        WriteLog("F", "VelmoraCOMMON::GetFilesWriteXML");
        return 1;
    } catch (const std::exception& e) {
        WriteLog("E", "VelmoraCOMMON::GetFilesWriteXML\t" + exceptionText(e));
        return 0;
    }
}

int GetFilesWriteXML(QString key, xmlDocPtr document, xmlNodePtr element, FileListing& listing) {
    try {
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
