/*
 * Gets back a palette PNG's raw indexes when some of them point past its palette.
 * RestorePngIndexesPastPalette reads the file again from its start through libpng into an Indexed8
 * image, gives it the decoded image's colour table cut or padded to the PLTE length, and replaces
 * the decoded image only when a pixel uses an index past that table.
 */
#include "picture/PngPalette.h"

#include <csetjmp>
#include <memory>
#include <optional>
#include <png.h>
#include <vector>

#include "picture/IndexedPixels.h"

namespace picture {

namespace {

void ReadData(png_structp png, png_bytep data, size_t length) {
    auto* file = static_cast<QIODevice*>(png_get_io_ptr(png));
    // A short read raises png_error, which ends in Failed and jumps back to the setjmp in
    // ReadIndexes.
    if (file->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length)) png_error(png, "short read");
}

// libpng's error handler must not return, so it jumps back to the setjmp.
void Failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Warned(png_structp, png_const_charp) {}

struct Reading {
    png_structp png = nullptr;
    png_infop info = nullptr;
    QImage indexes;  // reached through memory after setjmp
    // Frees whichever structs were made, also after the jump back, because the Reading lives on
    // the heap and its unique_ptr is destroyed as ReadIndexes returns.
    ~Reading() { png_destroy_read_struct(&png, &info, nullptr); }
};

// The pixels of a palette PNG as its indexes, one byte each, with its palette
// as the colour table; none for other PNGs or data libpng cannot read.
std::optional<QImage> ReadIndexes(QIODevice& file) {
    const auto reading = std::make_unique<Reading>();
    reading->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Failed, Warned);
    if (!reading->png) return std::nullopt;
    reading->info = png_create_info_struct(reading->png);
    if (!reading->info) return std::nullopt;
    png_structp png = reading->png;
    png_infop info = reading->info;
    // Every libpng error after this returns none from here.
    if (setjmp(png_jmpbuf(png))) return std::nullopt;
    png_set_read_fn(png, &file, ReadData);
    png_read_info(png, info);
    png_colorp palette = nullptr;
    int colors = 0;
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || !png_get_PLTE(png, info, &palette, &colors))
        return std::nullopt;
    // Packing widens 1, 2 and 4-bit indexes to a byte each; interlace handling makes
    // png_read_image put all passes together.
    png_set_packing(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    reading->indexes = QImage(int(png_get_image_width(png, info)), int(png_get_image_height(png, info)),
                              QImage::Format_Indexed8);
    if (reading->indexes.isNull()) return std::nullopt;
    std::vector<png_bytep> rows(size_t(reading->indexes.height()));
    for (int y = 0; y < reading->indexes.height(); ++y) rows[size_t(y)] = reading->indexes.scanLine(y);
    png_read_image(png, rows.data());
    reading->indexes.setColorCount(colors);
    return std::move(reading->indexes);
}

}  // namespace

void RestorePngIndexesPastPalette(QIODevice& file, QImage& image) {
    // Images without a colour table are left as they are, as is a file that cannot be read again
    // from its start.
    if (image.colorCount() == 0 || !file.seek(0)) return;
    std::optional<QImage> indexes = ReadIndexes(file);
    if (!indexes || indexes->size() != image.size()) return;
    QList<QRgb> colors = image.colorTable();
    // With 16 decoded colours and a PLTE of 5, the first 5 are kept, and any index of 5 or more
    // then counts as past the table.
    colors.resize(indexes->colorCount());
    indexes->setColorTable(colors);
    if (IndexesPastColorTable(*indexes)) image = std::move(*indexes);
}

}  // namespace picture
