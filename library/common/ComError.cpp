/*
 * Maps common HRESULTs to fixed message texts, and lets a ComError prefer its own text over them.
 */
#include "common/ComError.h"

namespace VelmoraCOMMON {

QString ComErrorMessage(HRESULT hr) {
    switch (hr) {
    case S_OK: return QStringLiteral("No error");
    case E_POINTER: return QStringLiteral("Invalid pointer");
    case E_FAIL: return QStringLiteral("Unspecified error");
    case E_OUTOFMEMORY: return QStringLiteral("Not enough memory resources are available to complete this operation.");
    case E_INVALIDARG: return QStringLiteral("The parameter is incorrect.");
    case E_NOTIMPL: return QStringLiteral("Not implemented");
    case E_NOINTERFACE: return QStringLiteral("No such interface supported");
    case E_ABORT: return QStringLiteral("Operation aborted");
    case E_ACCESSDENIED: return QStringLiteral("Access is denied.");
    case E_UNEXPECTED: return QStringLiteral("Catastrophic failure");
    default:
        // The code is shown as eight upper-case hex digits, so an hr of 1 gives "Unknown error
        // 0x00000001".
        return QStringLiteral("Unknown error 0x") + QString::number(quint32(hr), 16).toUpper().rightJustified(8, u'0');
    }
}

// An empty own text falls back to the HRESULT's text, so ComError(hr, "") reads like ComError(hr).
QString ComError::ErrorMessage() const { return message_.isEmpty() ? ComErrorMessage(hr_) : message_; }

}  // namespace VelmoraCOMMON
