#include "engine/evidence/InsertImage.h"

#include <exception>

#include "com/comdef.h"
#include "common/Log.h"
#include "engine/excel/XlsHelpers.h"
#include "win/modal.h"

namespace VelmoraCOMMON {

BOOL InsertImageForXLS(IDispatch* shapes, const QString& path, double left, double top) {
    try {
        IDispatchPtr shape;
        shape.Attach(XlsAddPicture(shapes, path, float(left), float(top), 0.0f, 0.0f));
        if (!shape) {
            // A plain box without icon, not the class library's.
            MessageBoxW(nullptr, QStringLiteral("Shapesの取得に失敗しました"), QStringLiteral("Error"), MB_OK);
            WriteLog(QStringLiteral("F"), QStringLiteral("VelmoraCOMMON::InsertImageForXLS_GetShapesError"));
            return FALSE;
        }
        // The image file's own size, then at most the largest size by the locked ratio.
        XlsScaleHeight(shape, 1.0);
        XlsScaleWidth(shape, 1.0);
        XlsSetLockAspectRatio(shape);
        if (XlsGetWidth(shape) > kPictureMaxWidth) XlsSetWidth(shape, kPictureMaxWidth);
        if (XlsGetHeight(shape) > kPictureMaxHeight) XlsSetHeight(shape, kPictureMaxHeight);
        WriteLog(QStringLiteral("F"), QStringLiteral("VelmoraCOMMON::InsertImageForXLS"));
        return TRUE;
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("E"), QStringLiteral("VelmoraCOMMON::InsertImageForXLS\t") + ExceptionMessage(e));
    }
    return FALSE;
}

}  // namespace VelmoraCOMMON
