#include "picture/JpegFile.h"

#include <QByteArray>
#include <algorithm>
#include <csetjmp>
#include <memory>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

// clang-format off: jerror.h lists the arithmetic-coding messages by jpeglib.h's configuration
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "picture/ImageMemory.h"

namespace picture {

namespace {

constexpr qint64 kChunkBytes = 64 * 1024;

// The file as libjpeg's data source, read a chunk at a time.
struct Source {
    jpeg_source_mgr manager;
    QIODevice* file;
    QByteArray chunk;
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// At the file's end libjpeg gets an end marker and the warning that the file
// ended early, as from its own file source.
boolean FillInputBuffer(j_decompress_ptr info) {
    static const JOCTET kEnd[] = {0xFF, JPEG_EOI};
    auto* source = reinterpret_cast<Source*>(info->src);
    const qint64 got = source->file->read(source->chunk.data(), source->chunk.size());
    if (got <= 0) {
        WARNMS(info, JWRN_JPEG_EOF);
        source->manager.next_input_byte = kEnd;
        source->manager.bytes_in_buffer = sizeof kEnd;
    } else {
        source->manager.next_input_byte = reinterpret_cast<const JOCTET*>(source->chunk.constData());
        source->manager.bytes_in_buffer = size_t(got);
    }
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    jpeg_source_mgr& manager = *info->src;
    while (count > long(manager.bytes_in_buffer)) {
        count -= long(manager.bytes_in_buffer);
        FillInputBuffer(info);
    }
    if (count <= 0) return;
    manager.next_input_byte += count;
    manager.bytes_in_buffer -= size_t(count);
}

// Errors end the decoding; warnings that mean made-up pixels are noted.
struct Errors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool dataLost = false;
    bool overMemory = false;  // libjpeg would have needed more memory than it was given
};

void ErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<Errors*>(info->err);
    errors->overMemory = errors->manager.msg_code == JERR_NO_BACKING_STORE;
    std::longjmp(errors->jump, 1);
}

void EmitMessage(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    auto* errors = reinterpret_cast<Errors*>(info->err);
    ++errors->manager.num_warnings;
    switch (errors->manager.msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
        errors->dataLost = true;
        break;
    case JWRN_EXTRANEOUS_DATA:  // before the end marker: the last scan ended before its data did
        errors->dataLost = errors->manager.msg_parm.i[1] == JPEG_EOI;
        break;
    default:  // harmless, such as extraneous bytes before another marker
        break;
    }
}

void OutputMessage(j_common_ptr) {}

// CMYK pixels to RGB in place, as Qt's reader does it.
void CmykToRgb(uchar* row, int width) {
    auto* out = reinterpret_cast<QRgb*>(row);
    for (int x = 0; x < width; ++x, row += 4) {
        const int k = row[3];
        out[x] = qRgb(k * row[0] / 255, k * row[1] / 255, k * row[2] / 255);
    }
}

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32 = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE kRgb32 = JCS_EXT_XRGB;
#endif

}  // namespace

JpegDecode DecodeJpeg(QIODevice& file, qint64 maxBytes) {
    Errors errors;
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = ErrorExit;
    errors.manager.emit_message = EmitMessage;
    errors.manager.output_message = OutputMessage;
    Source source{};
    source.file = &file;
    source.chunk.resize(kChunkBytes);
    // Kept on the heap: what changes after setjmp must be reached through memory.
    const auto image = std::make_unique<QImage>();
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return {QImage(), errors.overMemory};
    }
    jpeg_create_decompress(&info);
    source.manager.init_source = InitSource;
    source.manager.fill_input_buffer = FillInputBuffer;
    source.manager.skip_input_data = SkipInputData;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = TermSource;
    info.src = &source.manager;

    jpeg_read_header(&info, TRUE);
    const bool grey = info.num_components == 1;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : kRgb32;
    // What libjpeg keeps of the whole picture (the coefficients of a
    // progressive or multi-scan file) counts with the image under maxBytes;
    // above it libjpeg stops with "no backing store". 0 would mean no limit.
    const qint64 imageBytes = qint64(info.image_width) * info.image_height * (grey ? 1 : 4);
    info.mem->max_memory_to_use = long(std::max<qint64>(maxBytes - imageBytes, 1));
    jpeg_start_decompress(&info);
    const int width = int(info.output_width), height = int(info.output_height);
    *image = grey ? QImage(width, height, QImage::Format_Grayscale8) : AllocateImage(width, height, QImage::Format_RGB32);
    if (image->isNull()) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    while (info.output_scanline < info.output_height) {
        uchar* row = image->scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk) CmykToRgb(row, width);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (errors.dataLost) return {};
    return {std::move(*image), false};
}

}  // namespace picture
