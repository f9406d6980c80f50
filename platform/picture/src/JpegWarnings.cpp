#include "picture/JpegWarnings.h"

#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <cstring>

namespace picture {

namespace {

thread_local JpegDataLossWatch* t_watch = nullptr;
QtMessageHandler g_previous = nullptr;

// libjpeg's warnings (jerror.h) about scan data that ends or is broken; the
// pixels after them are made up.
bool SaysDataLost(const char* text) {
    static const char* const lost[] = {
        "Premature end of JPEG file",                         // JWRN_JPEG_EOF
        "Corrupt JPEG data: premature end of data segment",  // JWRN_HIT_MARKER
        "Corrupt JPEG data: bad Huffman code",                // JWRN_HUFF_BAD_CODE
        "Corrupt JPEG data: bad arithmetic code",             // JWRN_ARITH_BAD_CODE
        "Corrupt JPEG data: found marker",                    // JWRN_MUST_RESYNC
    };
    for (const char* start : lost)
        if (std::strncmp(text, start, std::strlen(start)) == 0) return true;
    return false;
}

}  // namespace

// The process's message handler from the first watch on: notes the JPEG
// reader's warnings for the watch of the thread, then hands every message on.
struct JpegMessages {
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (t_watch && context.category && std::strcmp(context.category, "qt.gui.imageio.jpeg") == 0 &&
            SaysDataLost(message.toUtf8().constData()))
            t_watch->m_lost = true;
        if (g_previous) g_previous(type, context, message);
    }
};

JpegDataLossWatch::JpegDataLossWatch() {
    static const bool installed = [] {
        g_previous = qInstallMessageHandler(JpegMessages::Handle);
        return true;
    }();
    (void)installed;
    t_watch = this;
}

JpegDataLossWatch::~JpegDataLossWatch() { t_watch = nullptr; }

}  // namespace picture
