// Whether a worksheet part kept as it was read shows its tab selected, changed in its bytes:
// only the tabSelected attribute of its sheetView elements, everything else left as it is.
#pragma once

#include <QByteArray>

namespace excel::xlsx {

// The part with its tab selected (tabSelected="1" on its first sheetView) or not (no
// tabSelected on any sheetView); the part itself when it is so already or has no sheetView.
QByteArray withTabSelected(const QByteArray& part, bool selected);

}  // namespace excel::xlsx
