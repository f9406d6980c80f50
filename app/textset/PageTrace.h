// The trace and error lines of a page: "<class>::<operation>" at level F, and
// "<class>::<operation>\t<message>" at level E for a caught exception.
#pragma once

#include <QString>
#include <exception>

class CPageTrace {
public:
    explicit CPageTrace(const char* className) : m_className(className) {}
    void Trace(const char* operation) const;
    void Error(const char* operation, const std::exception& error) const;

private:
    const char* m_className;
};
