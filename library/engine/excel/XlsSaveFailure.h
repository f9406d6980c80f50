// Why a workbook could not be saved or opened, in words for the user: the
// result dialog's message and the log line of a failed save name the cause,
// as the box of a workbook that cannot be opened does.
#pragma once

#include <QString>

#include "engine/excel/XlsHelpers.h"

// The cause of a failed save of `fileName` (SaveAs, or Save in place), from
// what Excel answered: a folder of that name, a file of that name that
// already exists (it is never replaced), a folder that cannot be written
// (with the system's reason), or else the file that could not be saved with
// Excel's own reason.
QString XlsSaveFailureCause(const QString& fileName, const XlsCallError& error);

// The cause of a failed opening of the workbook `fileName`: a folder of that
// name, or else Excel's own reason.
QString XlsOpenFailureCause(const QString& fileName, const XlsCallError& error);

// `message` with `cause` after it; `message` alone when there is no cause.
QString FollowedByCause(const QString& message, const QString& cause);
