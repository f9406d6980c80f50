#include "picture/JpegFile.h"

#include <QByteArray>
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
};

void ErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1); }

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

// What libjpeg keeps of the whole picture while it decodes: a progressive or
// multi-scan file's coefficients, every component's blocks (padded to its
// sampling factors) of 64 coefficients of two bytes. Its other buffers hold a
// few rows.
qint64 WholePictureBytes(const jpeg_decompress_struct& info) {
    if (!info.progressive_mode && info.comps_in_scan >= info.num_components) return 0;
    qint64 bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const auto padded = [](qint64 blocks, qint64 factor) { return (blocks + factor - 1) / factor * factor; };
        bytes += padded(component.width_in_blocks, component.h_samp_factor) *
                 padded(component.height_in_blocks, component.v_samp_factor) * qint64(sizeof(JBLOCK));
    }
    return bytes;
}

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32 = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE kRgb32 = JCS_EXT_XRGB;
#endif

}  // namespace

JpegDecode DecodeJpeg(QIODevice& file, qint64 maxWorkBytes) {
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
        return {};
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
    const qint64 workBytes = WholePictureBytes(info);
    if (workBytes > maxWorkBytes) {
        jpeg_destroy_decompress(&info);
        return {QImage(), workBytes};
    }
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
    return {std::move(*image)};
}

}  // namespace picture
