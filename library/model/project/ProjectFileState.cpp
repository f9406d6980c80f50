/*
 * Records each read, load, write and failed save of the project file: a FileStamp of the file, the
 * bytes to go back to, and whether the object still matches the file. Read replaces the stamp and
 * clears the loaded flag, and only a later Loaded marks the object as holding the file, tied to
 * the model's change count that HoldsTheFile compares. A read of identical bytes keeps the reload
 * trace; any other read, and every write, drops it.
 */
#include "model/project/ProjectFileState.h"

#include <cerrno>

using namespace VelmoraCOMMON;

void ProjectFileState::Read(const QString& path, int error, const FileIdentity& identity, const QByteArray& bytes) {
    const FileStamp before = m_stamp;
    if (!error)
        m_stamp = FileStamp::Of(path, identity, bytes);
    else if (error == ENOENT)
        m_stamp = FileStamp::Missing(path);
    else
        m_stamp = FileStamp::Unread(path);
    // Compared with the stamp held before this read; a failed read never counts as the same.
    m_bSameAgain = !error && m_stamp.SameBytes(before);
    m_bLoaded = false;
    // The kept trace belongs to reading these exact bytes, so any other reading makes it stale.
    if (!m_bSameAgain) {
        m_reloadTrace = {};
        m_bHasReloadTrace = false;
    }
}

void ProjectFileState::Loaded(std::uint64_t changeCount, const QByteArray& bytes) {
    m_bLoaded = true;
    m_loadedAt = changeCount;
    m_savedBytes = bytes;
    m_bSavedKnown = true;
}

void ProjectFileState::Wrote(const QString& path, const FileIdentity& identity, const QByteArray& bytes) {
    m_stamp = FileStamp::Of(path, identity, bytes);
    m_savedBytes = bytes;
    m_bSavedKnown = true;
    m_bLoaded = false;
    m_bSameAgain = false;
    m_reloadTrace = {};
    m_bHasReloadTrace = false;
}

void ProjectFileState::SaveFailed(const QByteArray& bytes) {
    // An existing saved state wins; only a project with none takes the failed save's bytes.
    if (m_bSavedKnown) return;
    m_savedBytes = bytes;
    m_bSavedKnown = true;
}

bool ProjectFileState::ChangedElsewhere(const QString& path) {
    return m_stamp.IsFor(path) && m_stamp.Look() == FileChange::Changed;
}

bool ProjectFileState::HoldsTheFile(const QString& path, std::uint64_t changeCount) {
    // A Read after Loaded clears m_bLoaded, so this stays false until the next Loaded.
    return m_bLoaded && m_loadedAt == changeCount && m_stamp.IsFor(path) && m_stamp.Look() == FileChange::None;
}

void ProjectFileState::KeepReloadTrace(LogLines lines) {
    m_reloadTrace = std::move(lines);
    m_bHasReloadTrace = true;
}
