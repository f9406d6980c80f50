#include "model/project/ProjectFileText.h"

#include <QHash>
#include <iconv.h>
#include <libxml/xmlsave.h>

#include "common/ComError.h"
#include "common/XmlHelpers.h"

namespace project {
namespace {

using VelmoraCOMMON::ComError;

// One conversion direction of iconv; closed with its owner.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw ComError(E_FAIL);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() { iconv_close(cd_); }

    // The converted bytes of one complete input, or false when iconv refuses it.
    bool Convert(const QByteArray& input, QByteArray& output) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* in = const_cast<char*>(input.constData());
        size_t inLeft = size_t(input.size());
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        if (iconv(cd_, &in, &inLeft, &out, &outLeft) == size_t(-1) || inLeft != 0) return false;
        if (iconv(cd_, nullptr, nullptr, &out, &outLeft) == size_t(-1)) return false;
        output = QByteArray(buffer, out - buffer);
        return true;
    }

private:
    iconv_t cd_;
};

}  // namespace

QByteArray ToCp932Xml(const QString& text) {
    Converter encoder("CP932", "UTF-8");
    Converter decoder("UTF-8", "CP932");
    QHash<char32_t, QByteArray> known;  // code point -> its bytes in the file
    QByteArray result;
    result.reserve(text.size() * 2);
    for (char32_t cp : text.toUcs4()) {
        if (cp < 0x80) {
            result.append(char(cp));
            continue;
        }
        auto found = known.constFind(cp);
        if (found == known.cend()) {
            const QByteArray utf8 = QString::fromUcs4(&cp, 1).toUtf8();
            QByteArray bytes, back;
            // Kept only when it reads back as the same character.
            if (!encoder.Convert(utf8, bytes) || !decoder.Convert(bytes, back) || back != utf8)
                bytes = "&#" + QByteArray::number(quint32(cp)) + ';';
            found = known.insert(cp, bytes);
        }
        result.append(*found);
    }
    return result;
}

QByteArray SerializeProjectFile(xmlNodePtr root) {
    if (!root) throw ComError(E_POINTER);
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer) throw ComError(E_OUTOFMEMORY);
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_FORMAT | XML_SAVE_NO_DECL);
    if (!save) {
        xmlBufferFree(buffer);
        throw ComError(E_OUTOFMEMORY);
    }
    const long written = xmlSaveTree(save, root);
    xmlSaveClose(save);
    QString tree = VelmoraCOMMON::FromXmlText(xmlBufferContent(buffer));
    xmlBufferFree(buffer);
    if (written < 0) throw ComError(E_FAIL);

    // Every LF becomes CR LF, which the reader turns back into LF; a text's
    // own CR is already written as "&#13;", so element text comes back unchanged.
    if (!tree.endsWith(u'\n')) tree += u'\n';
    tree.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"yes\"?>\r\n") +
           ToCp932Xml(tree);
}

}  // namespace project
