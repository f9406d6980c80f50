// What a project object knows of its project file: the file as the object
// last read or wrote it, so that a save notices when another program (a
// second instance on a shared project) has changed the file since.
#pragma once

#include <QByteArray>
#include <QString>

#include "common/FileStamp.h"

class ProjectFileState {
public:
    // The file at path was read: `error` is 0 (the bytes and their identity
    // are given) or the reading's error.
    void Read(const QString& path, int error, const VelmoraCOMMON::FileIdentity& identity, const QByteArray& bytes);
    // The file at path was written with these bytes.
    void Wrote(const QString& path, const VelmoraCOMMON::FileIdentity& identity, const QByteArray& bytes);
    // Whether saving to path would overwrite another program's change: the
    // file holds other bytes than this object last read or wrote there, or
    // was made since this object found none. A file this object never read
    // or wrote, or that is gone, is nobody's change.
    bool ChangedElsewhere(const QString& path);

private:
    VelmoraCOMMON::FileStamp m_stamp;
};
