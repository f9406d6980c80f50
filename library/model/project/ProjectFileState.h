// What a project object knows of its project file: the file as the object
// last read or wrote it, so that a save notices when another program (a
// second instance on a shared project) has changed the file since; the
// bytes of the project as last read or saved, to go back to; and
// whether the object still holds exactly what it last read, so that reading
// the same file again may be skipped, with the trace lines that reading
// wrote, to be written again in its place.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "common/FileStamp.h"
#include "common/Log.h"

class ProjectFileState {
public:
    // The file at path was read: `error` is 0 (the bytes and their identity
    // are given) or the reading's error. The object holds what it read only
    // once Loaded says so.
    void Read(const QString& path, int error, const VelmoraCOMMON::FileIdentity& identity, const QByteArray& bytes);
    // The read ended with the object holding exactly the file's contents,
    // `bytes`; `changeCount` is the model's change count then.
    void Loaded(std::uint64_t changeCount, const QByteArray& bytes);
    // The file at path was written with these bytes.
    void Wrote(const QString& path, const VelmoraCOMMON::FileIdentity& identity, const QByteArray& bytes);
    // A save of these bytes failed: they become the project's saved state
    // while it has none (a new project whose first save failed).
    void SaveFailed(const QByteArray& bytes);
    // The project as last read or saved, as the file's bytes; null while
    // none is known.
    const QByteArray* SavedBytes() const { return m_bSavedKnown ? &m_savedBytes : nullptr; }

    // Whether saving to path would overwrite another program's change: the
    // file holds other bytes than this object last read or wrote there, was
    // made since this object found none, or is one this object could not
    // read. A file this object never looked at, or that is gone, is nobody's
    // change.
    bool ChangedElsewhere(const QString& path);
    // Whether reading path again would give the object what it holds now:
    // it was loaded from path, nothing in the model changed since (the
    // count `changeCount` is still that of the load) and the file holds the
    // same bytes.
    bool HoldsTheFile(const QString& path, std::uint64_t changeCount);

    // The trace lines of reading the file again from the state it was
    // loaded in, once recorded (null before).
    const LogLines* ReloadTrace() const { return m_bHasReloadTrace ? &m_reloadTrace : nullptr; }
    // Keeps the lines of a reading that started from the loaded state and
    // read the same bytes again.
    void KeepReloadTrace(LogLines lines);
    // Whether the last reading read the same bytes as the one before it.
    bool ReadTheSameAgain() const { return m_bSameAgain; }

private:
    VelmoraCOMMON::FileStamp m_stamp;
    QByteArray m_savedBytes;
    bool m_bSavedKnown = false;
    bool m_bLoaded = false;
    std::uint64_t m_loadedAt = 0;
    bool m_bSameAgain = false;
    LogLines m_reloadTrace;
    bool m_bHasReloadTrace = false;
};
