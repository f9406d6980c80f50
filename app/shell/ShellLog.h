// The shell's log lines: a trace line ("F") and the "E" line of an operation
// that caught an exception (its name, a tab, the message).
#pragma once

#include <QString>
#include <exception>
#include <type_traits>

#include "com/comdef.h"
#include "common/Log.h"

inline void Trace(const char* text) { WriteLog(QStringLiteral("F"), QString::fromLatin1(text)); }

inline void LogCaught(const char* operation, const std::exception& error) {
    WriteLog(QStringLiteral("E"), QString::fromLatin1(operation) + u'\t' + ExceptionMessage(error));
}

inline void LogCaught(const char* operation, const _com_error& error) {
    WriteLog(QStringLiteral("E"), QString::fromLatin1(operation) + u'\t' + QString::fromUtf16(error.ErrorMessage()));
}

// Runs operation as the operation `name`: a class-library exception it lets
// out is written as name's "E" line, and onError is answered instead.
template <class Operation>
auto Guarded(const char* name, Operation operation, decltype(operation()) onError) -> decltype(operation()) {
    try {
        return operation();
    } catch (const std::exception& error) {
        LogCaught(name, error);
    } catch (const _com_error& error) {
        LogCaught(name, error);
    }
    return onError;
}

// The same for an operation without an answer: false after an exception.
template <class Operation>
    requires std::is_void_v<std::invoke_result_t<Operation>>
bool Guarded(const char* name, Operation operation) {
    return Guarded(name, [&] { return operation(), true; }, false);
}
