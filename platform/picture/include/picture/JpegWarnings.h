// The warnings of Qt's JPEG reader that mean pixel data is missing. When the
// scan data ends early or breaks off, libjpeg fills the rest of the picture
// in grey and only warns; Qt passes the warning on as a message of the
// category "qt.gui.imageio.jpeg" and answers "success".
#pragma once

namespace picture {

// Watches the messages of this thread while it lives (one decoding);
// messages still reach the handler that was installed before.
// libjpeg reports only the first warning of a picture, so data missing after
// a harmless warning (extraneous bytes before a marker) goes unnoticed.
class JpegDataLossWatch {
public:
    JpegDataLossWatch();
    ~JpegDataLossWatch();
    JpegDataLossWatch(const JpegDataLossWatch&) = delete;
    JpegDataLossWatch& operator=(const JpegDataLossWatch&) = delete;

    // Whether a warning said that pixel data is missing or broken.
    bool DataLost() const { return m_lost; }

private:
    friend struct JpegMessages;
    bool m_lost = false;
};

}  // namespace picture
