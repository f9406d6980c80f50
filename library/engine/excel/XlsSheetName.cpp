/*
 * Replaces each character Excel refuses in a sheet name one for one, so "'a:b'" becomes "_a_b_".
 */
#include "engine/excel/XlsSheetName.h"

QString XlsSheetNameText(const QString& text) {
    QString name = text;
    for (QChar& c : name)
        if (QStringView(u":\\/?*[]").contains(c)) c = kXlsSheetNameStandIn;
    if (name.startsWith(u'\'')) name.front() = kXlsSheetNameStandIn;
    if (name.endsWith(u'\'')) name.back() = kXlsSheetNameStandIn;
    return name;
}
