// The shell's log lines: a trace line ("F") and the "E" line of an operation
// that caught an exception (its name, a tab, the message).
#pragma once

#include <QString>
#include <exception>

#include "com/comdef.h"
#include "common/Log.h"

inline void Trace(const char* text) { WriteLog(QStringLiteral("F"), QString::fromLatin1(text)); }

inline void LogCaught(const char* operation, const std::exception& error) {
    WriteLog(QStringLiteral("E"), QString::fromLatin1(operation) + u'\t' + ExceptionMessage(error));
}

inline void LogCaught(const char* operation, const _com_error& error) {
    WriteLog(QStringLiteral("E"), QString::fromLatin1(operation) + u'\t' + QString::fromUtf16(error.ErrorMessage()));
}
