#include "model/project/ProjectFileState.h"

#include <cerrno>

using namespace VelmoraCOMMON;

void ProjectFileState::Read(const QString& path, int error, const FileIdentity& identity, const QByteArray& bytes) {
    if (!error)
        m_stamp = FileStamp::Of(path, identity, bytes);
    else if (error == ENOENT)
        m_stamp = FileStamp::Missing(path);
    else
        m_stamp = FileStamp();
}

void ProjectFileState::Wrote(const QString& path, const FileIdentity& identity, const QByteArray& bytes) {
    m_stamp = FileStamp::Of(path, identity, bytes);
}

bool ProjectFileState::ChangedElsewhere(const QString& path) {
    return m_stamp.IsFor(path) && m_stamp.Look() == FileChange::Changed;
}
