/*
 * Lists the entries of one folder that a search pattern finds, sorted by FileSearchLess, and keeps
 * the (device, inode) identities that let a walk enter each real folder once. FindFolderEntries
 * gathers matches in a local vector and appends them to the caller's only when the listing ended
 * without error. VisitedFolders::Start records the starting folder and, when recursing, the
 * folders of its tree; Enter, asked later for each folder entry found, relies on those sets, so
 * Start comes first.
 */
#include "common/FolderSearch.h"

#include <QFile>
#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include "common/FileSearchOrder.h"
#include "win/systemreason.h"

namespace VelmoraCOMMON {
namespace {

namespace fs = std::filesystem;

fs::path toFsPath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

bool isSeparator(QChar c) { return c == u'/' || c == u'\\'; }

// The identity of the real folder behind path; false when it cannot be taken.
bool realFolder(const QByteArray& path, VisitedFolders::Id& id) {
    struct stat st {};
    // stat follows links, so a link to a folder gives the identity of the folder it leads to.
    if (::stat(path.constData(), &st) != 0) return false;
    id = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    return true;
}

}  // namespace

bool FindFolderEntries(const QString& folder, const QString& pattern, std::vector<FoundEntry>& entries,
                       QString* unreadable) {
    // A folder that exists but cannot be read is told apart from a path
    // that is missing or no folder: its files would be missed unnoticed.
    const auto fail = [&](const std::error_code& ec) {
        if (unreadable && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
            *unreadable = win::SystemReason(ec.value());
        return false;
    };
    std::error_code ec;
    fs::directory_iterator it(toFsPath(folder), ec);
    if (ec) return fail(ec);
    // Held apart from entries, so a listing that breaks off adds nothing to the caller's vector.
    std::vector<FoundEntry> found;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const QString name = QFile::decodeName(it->path().filename().c_str());
        if (!FileSearchMatches(name, pattern)) continue;
        std::error_code sec;
        const fs::file_status status = it->status(sec);  // follows links
        if (fs::is_directory(status)) {
            // is_symlink looks at the entry itself, so isLink marks a link whose target is a
            // folder.
            found.push_back({name, true, it->is_symlink(sec)});
        } else if (fs::is_regular_file(status) || !fs::exists(status)) {
            // Reading a pipe, socket or device may never end.
            found.push_back({name, false, false});
        }
    }
    if (ec) return fail(ec);
    std::sort(found.begin(), found.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return FileSearchLess(a.name, b.name); });
    entries.insert(entries.end(), found.begin(), found.end());
    return true;
}

void VisitedFolders::Start(const QString& folder, bool recurse) {
    Id id;
    if (!realFolder(QFile::encodeName(folder), id)) return;
    entered.insert(id);
    if (!recurse) return;
    tree.insert(id);
    std::error_code ec;
    // Unreadable subfolders are skipped; any other error ends the loop and leaves tree partial.
    fs::recursive_directory_iterator it(toFsPath(folder), fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code sec;
        // Links are left out, so tree holds only folders reached without a link, which Enter uses
        // to refuse links back into the tree.
        if (it->is_directory(sec) && !it->is_symlink(sec) && realFolder(QByteArray(it->path().c_str()), id))
            tree.insert(id);
    }
}

bool VisitedFolders::Enter(const QString& path, bool isLink) {
    Id id;
    if (!realFolder(QFile::encodeName(path), id)) return true;
    if (isLink && tree.count(id)) return false;  // walked at its own place
    // insert reports false for an identity already present, so a second route to one folder is
    // refused.
    return entered.insert(id).second;
}

QString JoinListedPath(const QString& folder, const QString& name) {
    // "/x/" with "a" gives "/x/a", as does "/x"; an empty folder gives "/a".
    if (!folder.isEmpty() && isSeparator(folder.back())) return folder + name;
    return folder + u'/' + name;
}

}  // namespace VelmoraCOMMON
