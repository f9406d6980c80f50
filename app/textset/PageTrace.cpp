/*
 * Writes a page's log lines as class name, "::" and operation: "F" for a trace, and "E" for an
 * error, with a tab and the exception's message.
 */
#include "textset/PageTrace.h"

#include "common/Log.h"

void CPageTrace::Trace(const char* operation) const
{
    WriteLog(QStringLiteral("F"), QLatin1String(m_className) + QStringLiteral("::") + QLatin1String(operation));
}

void CPageTrace::Error(const char* operation, const std::exception& error) const
{
    WriteLog(QStringLiteral("E"), QLatin1String(m_className) + QStringLiteral("::") + QLatin1String(operation) +
                                      QStringLiteral("\t") + ExceptionMessage(error));
}
