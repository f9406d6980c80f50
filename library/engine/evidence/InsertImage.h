// Pictures on an evidence worksheet, shared by the image run's workbook and
// the evidence-file object's.
#pragma once

#include <QString>

#include "com/com.h"

namespace VelmoraCOMMON {

// The largest size a picture is shown at, in points; it keeps its proportions.
inline constexpr double kPictureMaxWidth = 432.0;
inline constexpr double kPictureMaxHeight = 325.0;

// Places a picture of the image file with its top-left corner at (left, top)
// points, embedded in the workbook, at its own size but at most
// kPictureMaxWidth x kPictureMaxHeight. TRUE when placed. Excel reads the
// file with the reader the comparison uses (picture::ReadImageFile), so a
// damaged picture is never embedded as it is: a file it cannot take shows
// "Shapesの取得に失敗しました" with Excel's reason (naming the file) on a
// second line, and gives FALSE.
BOOL InsertImageForXLS(IDispatch* shapes, const QString& path, double left, double top);

}  // namespace VelmoraCOMMON
