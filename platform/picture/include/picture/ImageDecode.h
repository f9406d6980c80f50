// Decoding image files: the one place of the process that decides whether a
// file is an image that can be read. The image run, the image settings page,
// the evidence pictures and the spreadsheet server's pictures all ask here,
// so they never disagree about a file.
//
// A file is read when a decoder recognises its content, the size it will be
// decoded at (DecodedSize.h) is within the ceiling (ImagePixelCeiling) and
// its pixel data decodes to the end. Qt's BMP and XBM readers answer
// "success" when the data ends early (rows nobody wrote); the BMP decoder's
// reads are watched and the data of XBM files counted, and a reader that ran
// out of data makes the file unreadable. GIF files (GifFile.h), JPEG files
// with libjpeg and its warnings (JpegFile.h), run-length encoded BMPs
// (BmpFile.h) and icons (IconFile.h) are decoded here. Pixels indexing past a
// file's colour table are black in every format (IndexedPixels.h).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

namespace picture {

enum class ImageReadResult {
    Ok,          // decoded to the end; the image is set
    NotAnImage,  // no decoder recognises the content
    Unreadable,  // recognised (or not even opened), but its data cannot be read to the end
    TooLarge,    // it would decode to more pixels than the ceiling, or need more working memory
};

struct ImageFileRead {
    ImageReadResult Result = ImageReadResult::NotAnImage;
    QSize Size;          // the size the file decodes at, from its headers, when they could be read
    QImage Image;        // the decoded image; set only for Ok
    QByteArray Format;   // the format, as QImageReader names it ("bmp", "jpeg" ...), once recognised
    bool ReadToEnd = false;  // the decoder read the file to its last byte: nothing follows the picture
    bool ShownAsDecoded = true;  // a viewer drawing the file itself shows Image: false when its pixels
                                 // index past the colour table, it holds more than one frame, or its
                                 // frame is not its screen (GIF)
    qint64 MemoryNeeded = 0;     // TooLarge for the working memory decoding needs (JPEG): those bytes
};

// Decodes the image file by its content.
ImageFileRead ReadImageFile(const QString& path);

// The size the file will be decoded at, from its headers, without decoding
// the pixels; invalid when no decoder recognises the content or the headers
// give none.
QSize ReadImageSize(const QString& path);

// The most pixels an image may have to be decoded: 250,000,000 (1 GB at four
// bytes a pixel), and at most what an eighth of physicalMemory holds at four
// bytes a pixel (a comparison holds two images and its result, the settings
// page its picture and the scaled copies). The no-argument form takes this
// machine's physical memory.
qint64 ImagePixelCeiling(qint64 physicalMemory);
qint64 ImagePixelCeiling();

// Why a file that is not Ok cannot be used, for a message or an evidence
// text: "<what>(<path>)を読み込めません", or for TooLarge
// "<what>(<path>)は大きすぎて読み込めません(<w>×<h>ピクセル、上限<n>メガピクセル)", or when the
// working memory is what decoding lacks (as much as the largest image takes is allowed)
// "<what>(<path>)は大きすぎて読み込めません(<w>×<h>ピクセル、展開に必要な作業メモリ<m>メガバイト、上限<n>メガバイト)".
QString ImageReadMessage(const QString& what, const QString& path, const ImageFileRead& read);

}  // namespace picture
