#include "engine/evidence/InsertImage.h"

#include <exception>

#include "com/comdef.h"
#include "common/Log.h"
#include "engine/excel/XlsHelpers.h"
#include "win/modal.h"

namespace VelmoraCOMMON {

namespace {

// A plain box without icon, not the class library's, captioned as the spreadsheet
// layer's own boxes; `reason` on a second line.
BOOL PictureNotPlaced(const QString& reason) {
    QString text = QStringLiteral("Shapesの取得に失敗しました");
    if (!reason.isEmpty()) text += u'\n' + reason;
    MessageBoxW(nullptr, text, QStringLiteral("エラー"), MB_OK);
    WriteLog(QStringLiteral("F"), QStringLiteral("VelmoraCOMMON::InsertImageForXLS_GetShapesError"));
    return FALSE;
}

void LogCaught(const std::exception& e) {
    WriteLog(QStringLiteral("E"), QStringLiteral("VelmoraCOMMON::InsertImageForXLS\t") + ExceptionMessage(e));
}

}  // namespace

BOOL InsertImageForXLS(IDispatch* shapes, const QString& path, double left, double top) {
    try {
        IDispatchPtr shape;
        XlsCallError error;
        shape.Attach(XlsAddPicture(shapes, path, float(left), float(top), 0.0f, 0.0f, &error));
        if (!shape) return PictureNotPlaced(error.Description);
        // The image file's own size, then at most the largest size by the locked ratio.
        XlsScaleHeight(shape, 1.0);
        XlsScaleWidth(shape, 1.0);
        XlsSetLockAspectRatio(shape);
        if (XlsGetWidth(shape) > kPictureMaxWidth) XlsSetWidth(shape, kPictureMaxWidth);
        if (XlsGetHeight(shape) > kPictureMaxHeight) XlsSetHeight(shape, kPictureMaxHeight);
        WriteLog(QStringLiteral("F"), QStringLiteral("VelmoraCOMMON::InsertImageForXLS"));
        return TRUE;
    } catch (const std::exception& e) {
        LogCaught(e);
    }
    return FALSE;
}

}  // namespace VelmoraCOMMON
