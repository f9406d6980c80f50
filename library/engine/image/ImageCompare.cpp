#include "engine/image/ImageCompare.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

#include "common/Log.h"
#include "common/PathHelpers.h"
#include "engine/image/ResultFile.h"
#include "picture/ImageDecode.h"
#include "picture/ImageMemory.h"
#include "picture/ReadRecord.h"
#include "win/systemreason.h"
#include "win/workerpool.h"

namespace VelmoraIMAGE {

namespace {

constexpr int kThreshold = 15;       // a byte difference from here on is a difference
constexpr unsigned kCompared = 155;  // brightness of compared pixels, of 255
constexpr unsigned kExcluded = 80;   // brightness of excluded pixels, of 255
constexpr QRgb kBlack = 0xFF000000u;

// Only the blue, green and red bytes change; the fourth byte stays.
inline QRgb Red(QRgb o)
{
    return (o & 0xFF000000u) | 0x00FF0000u;
}

inline QRgb Dim(QRgb o, unsigned f)
{
    const unsigned b = (o & 0xFFu) * f / 255u;
    const unsigned g = ((o >> 8) & 0xFFu) * f / 255u;
    const unsigned r = ((o >> 16) & 0xFFu) * f / 255u;
    return (o & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

// 32 bits per pixel with the colour bytes as decoded (not premultiplied).
QImage::Format Work32(const QImage& image)
{
    return image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// Compares the columns [x0, x1) of one row inside both images; marks and
// counts the points whose colours differ.
qint64 CompareRow(const QRgb* a, QRgb* r, uint8_t* mark, int x0, int x1)
{
    qint64 n = 0;
    for (int x = x0; x < x1; ++x) {
        const QRgb o = r[x];
        const QRgb p = a[x];
        const int db = std::abs(int(o & 0xFFu) - int(p & 0xFFu));
        const int dg = std::abs(int((o >> 8) & 0xFFu) - int((p >> 8) & 0xFFu));
        const int dr = std::abs(int((o >> 16) & 0xFFu) - int((p >> 16) & 0xFFu));
        const bool differs = std::max(db, std::max(dg, dr)) >= kThreshold;
        r[x] = differs ? Red(o) : Dim(o, kCompared);
        mark[x] = differs;
        n += differs;
    }
    return n;
}

// The marks of the rows that have differing points, a bit a point (bit x % 64
// of word x / 64 set where point x differs); other rows have none, so that an
// image with few differences needs little.
using RowMarks = std::vector<std::unique_ptr<uint64_t[]>>;

int MarkWords(int width)
{
    return (width + 63) / 64;
}

// The row's marks as bits (`row` holds 1 where a point differs).
std::unique_ptr<uint64_t[]> PackMarks(const std::vector<uint8_t>& row)
{
    const int words = MarkWords(int(row.size()));
    auto bits = std::make_unique<uint64_t[]>(size_t(words));
    for (size_t x = 0; x < row.size(); ++x)
        bits[x / 64] |= uint64_t(row[x]) << (x % 64);
    return bits;
}

// Paints red every pixel within 2 columns and 2 rows of a marked point.
// Marks are dilated in place along each row, then ORed over five rows.
void PaintSquares(QImage& result, RowMarks& marks)
{
    const int w = result.width();
    const int h = result.height();
    const int words = MarkWords(w);
    std::vector<uint64_t> row(size_t(words) + 2, 0);  // a zero word at each end
    for (int y = 0; y < h; ++y) {
        if (!marks[y])
            continue;
        uint64_t* m = marks[y].get();
        std::copy(m, m + words, row.begin() + 1);
        for (int i = 0; i < words; ++i) {
            const uint64_t lower = row[size_t(i)], v = row[size_t(i) + 1], higher = row[size_t(i) + 2];
            m[i] = v | v << 1 | lower >> 63 | v << 2 | lower >> 62 | v >> 1 | higher << 63 | v >> 2 | higher << 62;
        }
    }
    std::vector<uint64_t> any(static_cast<size_t>(words));
    for (int y = 0; y < h; ++y) {
        const int y0 = std::max(0, y - 2);
        const int y1 = std::min(h - 1, y + 2);
        bool some = false;
        for (int k = y0; k <= y1; ++k)
            some = some || marks[k];
        if (!some)
            continue;
        std::fill(any.begin(), any.end(), 0);
        for (int k = y0; k <= y1; ++k) {
            if (!marks[k])
                continue;
            const uint64_t* m = marks[k].get();
            for (int i = 0; i < words; ++i)
                any[size_t(i)] |= m[i];
        }
        QRgb* r = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int i = 0; i < words; ++i) {
            for (uint64_t bits = any[size_t(i)]; bits != 0; bits &= bits - 1) {
                const int x = i * 64 + std::countr_zero(bits);
                if (x < w)  // the dilation reaches past the last column
                    r[x] = Red(r[x]);
            }
        }
    }
}

struct Counts {
    qint64 diff = 0;
    qint64 outside = 0;
};

// The result's pixel rows as the stripes write them: taken once on the calling
// thread, so that no stripe touches the image itself (a QImage whose pixels
// are shared copies them on the first write, and its counters change on
// every one, which several threads must not do at once).
struct PixelRows {
    uchar* bits;
    qsizetype stride;
    int width;
    QRgb* Row(int y) const { return reinterpret_cast<QRgb*>(bits + y * stride); }
};

// Compares the rows [y0, y1) of the plan: dims, reddens and counts; marks
// stay for the rows that have differing points. Rows of other stripes are
// not touched, so stripes can be compared at the same time. Points within
// wIn x hIn lie in both images.
Counts CompareStripe(const QImage& a32, const PixelRows& result, const std::vector<HaniBand>& plan, int wIn,
                     int hIn, int y0, int y1, RowMarks& marks)
{
    const int w = result.width;
    std::vector<uint8_t> row(static_cast<size_t>(w));
    Counts counts;
    for (const HaniBand& band : plan) {
        for (int y = std::max(band.Y0, y0); y < std::min(band.Y1, y1); ++y) {
            QRgb* r = result.Row(y);
            const QRgb* ar = y < hIn ? reinterpret_cast<const QRgb*>(a32.constScanLine(y)) : nullptr;
            const int inside = y < hIn ? wIn : 0;  // columns [0, inside) lie in both images
            std::fill(row.begin(), row.end(), 0);
            qint64 diffs = 0;
            for (const HaniRun& run : band.Runs) {
                if (!run.Compared) {
                    for (int x = run.X0; x < run.X1; ++x)
                        r[x] = Dim(r[x], kExcluded);
                    continue;
                }
                const int mid = std::clamp(inside, run.X0, run.X1);
                diffs += CompareRow(ar, r, row.data(), run.X0, mid);
                for (int x = mid; x < run.X1; ++x)
                    r[x] = Red(r[x]);
                counts.outside += run.X1 - mid;
            }
            if (diffs != 0)
                marks[y] = PackMarks(row);
            counts.diff += diffs;
        }
    }
    return counts;
}

void Put16(uchar* p, unsigned v)
{
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
}

void Put32(uchar* p, quint32 v)
{
    Put16(p, v & 0xFFFFu);
    Put16(p + 2, v >> 16);
}

// Writes a 32-bit image as a bottom-up 24-bit BMP, through a temporary file
// that replaces `path` only when complete. Empty when written, else the reason.
QString SaveBitmap(const QImage& image, const QString& path)
{
    constexpr int kHeader = 14 + 40;  // file header and info header
    const int w = image.width();
    const int h = image.height();
    const qint64 rowBytes = (qint64(w) * 3 + 3) & ~qint64(3);  // rows padded to 4 bytes
    const qint64 fileBytes = kHeader + rowBytes * h;
    if (fileBytes > qint64(UINT32_MAX))
        return QStringLiteral("BMPファイルの上限(4GB)を超えます");
    uchar header[kHeader] = {'B', 'M'};
    Put32(header + 2, quint32(fileBytes));
    Put32(header + 10, kHeader);
    Put32(header + 14, 40);
    Put32(header + 18, quint32(w));
    Put32(header + 22, quint32(h));  // positive: the last row comes first
    Put16(header + 26, 1);
    Put16(header + 28, 24);
    Put32(header + 34, quint32(rowBytes * h));
    Put32(header + 38, quint32(image.dotsPerMeterX()));
    Put32(header + 42, quint32(image.dotsPerMeterY()));

    ResultFile file(path);
    if (!file.Write(header, kHeader)) return file.Commit();
    // Chunks below the heap's mapping threshold (128 KB), so that the heap's
    // pages serve each bitmap instead of a fresh mapping faulted in page by page.
    const int rowsPerChunk = int(std::max<qint64>(1, (qint64(96) << 10) / rowBytes));
    std::vector<uchar> chunk(size_t(rowBytes) * rowsPerChunk, 0);
    for (int y = h - 1; y >= 0;) {
        int n = 0;
        for (; n < rowsPerChunk && y >= 0; ++n, --y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            uchar* dst = chunk.data() + size_t(n) * rowBytes;
            for (int x = 0; x < w; ++x) {
                dst[3 * x] = uchar(src[x]);
                dst[3 * x + 1] = uchar(src[x] >> 8);
                dst[3 * x + 2] = uchar(src[x] >> 16);
            }
        }
        const qint64 bytes = rowBytes * n;
        if (!file.Write(chunk.data(), bytes)) break;
    }
    return file.Commit();
}

// Makes the folder `path` (one level): 0, or the system's error number; a
// folder already there is made.
int MakeFolder(const QString& path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) return 0;
    const int error = errno;
    return error == EEXIST && QFileInfo(path).isDir() ? 0 : error;
}

void LogError(const QString& message)
{
    WriteLog("E", QStringLiteral("CMBXCompare::CompareImage\t") + message.left(255));
}

ImageCompareOutcome Fail(const QString& message)
{
    LogError(message);
    ImageCompareOutcome out;
    out.Result = ImageCompareResult::Failed;
    out.Message = message;
    return out;
}

// The reader's verdict on a result bitmap just written, which it would read
// as the pixels written, so that the workbook takes its rows without decoding it.
void RememberResultBitmap(const QString& path, QSize size)
{
    const std::optional<picture::FileStamp> stamp = picture::StampOfFile(path);
    if (stamp && qint64(size.width()) * size.height() <= picture::ImagePixelCeiling())
        picture::RememberVerdict(*stamp, {picture::ImageReadResult::Ok, size, "bmp", true, true});
}

}  // namespace

QString ResultBitmapPath(const QString& deferDir, int number, const QString& sorPath)
{
    return deferDir + QString::number(number) + QLatin1Char('_') + VelmoraCOMMON::GetFileTitle(sorPath) +
           QStringLiteral("_result.bmp");
}

DeferFolder PrepareDeferFolder(const QString& evidenceFile)
{
    DeferFolder out;
    out.Path = VelmoraCOMMON::GetDirPath(evidenceFile) + QStringLiteral("Defer/");
    const int error = QFileInfo(out.Path).isDir() ? 0 : MakeFolder(out.Path);
    out.Ok = error == 0;
    if (!out.Ok) {
        WriteLog("F", "CMBXCompare::CompareImageAll_CreateDirectoryERR");
        out.Message = QStringLiteral("結果フォルダ(%1)を作成できません(%2)").arg(out.Path, win::SystemReason(error));
    }
    return out;
}

ImageCompareOutcome CompareImages(const QImage& a, QImage b, const std::vector<HaniBand>& plan, QImage& result)
{
    const QImage a32 = a.format() == Work32(a) ? a : a.convertToFormat(Work32(a));
    b.convertTo(Work32(b));
    if (a32.isNull() || b.isNull())
        throw std::bad_alloc();
    const int w = std::max(a32.width(), b.width());
    const int h = std::max(a32.height(), b.height());
    const int wIn = std::min(a32.width(), b.width());
    const int hIn = std::min(a32.height(), b.height());
    for (const HaniBand& band : plan) {
        if (band.Y0 < 0 || band.Y1 > h || (!band.Runs.empty() && (band.Runs.front().X0 < 0 || band.Runs.back().X1 > w)))
            throw std::invalid_argument("plan larger than the images");
    }

    // The result starts as the compare image on black; it replaces b.
    if (b.width() == w && b.height() == h) {
        result = std::move(b);
    } else {
        result = picture::AllocateImage(w, h, b.format());
        if (result.isNull())
            throw std::bad_alloc();
        result.fill(kBlack);
        for (int y = 0; y < b.height(); ++y)
            std::memcpy(result.scanLine(y), b.constScanLine(y), size_t(b.width()) * 4);
        b = QImage();
    }

    // Stripes of rows are compared on a few of the pool's workers at once.
    const PixelRows rows{result.bits(), result.bytesPerLine(), result.width()};
    ImageCompareOutcome out;
    RowMarks marks(static_cast<size_t>(h));
    const int stripes = std::clamp(int(win::PoolWorkers()), 1, 4);
    const int rowsPerStripe = (h + stripes - 1) / stripes;
    std::vector<win::PoolTask<Counts>> others;
    for (int k = 1; k < stripes; ++k) {
        const int y0 = std::min(h, k * rowsPerStripe);
        const int y1 = std::min(h, y0 + rowsPerStripe);
        others.push_back(
            win::RunOnPool([&, y0, y1] { return CompareStripe(a32, rows, plan, wIn, hIn, y0, y1, marks); }));
    }
    std::vector<Counts> counts{CompareStripe(a32, rows, plan, wIn, hIn, 0, std::min(h, rowsPerStripe), marks)};
    for (auto& other : others)
        counts.push_back(other.Get());
    for (const Counts& c : counts) {
        out.DiffPoints += c.diff;
        out.OutsidePoints += c.outside;
    }
    const bool differ = out.DiffPoints != 0 || out.OutsidePoints != 0;
    if (out.DiffPoints != 0)
        PaintSquares(result, marks);
    out.Result = differ ? ImageCompareResult::Differ : ImageCompareResult::Equal;
    return out;
}

ImageCompareOutcome CompareImagePair(const ImageComparePair& pair, const ImageHaniSettings& settings)
{
    try {
        // The compare image decodes on a worker while the source image (unless
        // given) decodes on this thread; decoding is most of the time. The
        // verdicts are remembered for the workbook's pictures (ReadRecord.h).
        auto decodeB = win::RunOnPool([path = pair.ComPath] { return picture::ReadImageFileRemembered(path); });
        QImage a = pair.Source;
        picture::ImageFileRead readA;
        if (a.isNull()) {
            readA = picture::ReadImageFileRemembered(pair.SorPath);
            a = std::move(readA.Image);
        }
        picture::ImageFileRead readB = std::move(decodeB.Get());
        if (a.isNull())
            return Fail(picture::ImageReadMessage(QStringLiteral("比較元画像"), pair.SorPath, readA));
        if (readB.Result != picture::ImageReadResult::Ok)
            return Fail(picture::ImageReadMessage(QStringLiteral("比較先画像"), pair.ComPath, readB));
        QImage b = std::move(readB.Image);

        const auto plan =
            PlanHani(settings, std::max(a.width(), b.width()), std::max(a.height(), b.height()));
        QImage result;
        ImageCompareOutcome out = CompareImages(a, std::move(b), plan, result);
        a = QImage();
        if (out.Result == ImageCompareResult::Differ) {
            // The pair differs whether or not its picture can be kept.
            const QString path = ResultBitmapPath(pair.DeferDir, pair.Number, pair.SorPath);
            const QString reason = SaveBitmap(result, path);
            if (reason.isEmpty()) {
                out.ResultPath = path;
                RememberResultBitmap(path, result.size());
            } else {
                out.ResultMissing = QStringLiteral("結果画像(%1)を保存できません(%2)").arg(path, reason);
                LogError(out.ResultMissing);
            }
            WriteLog("F", "CMBXCompare::CompareImage_Diff");
        }
        WriteLog("F", "CMBXCompare::CompareImage");
        return out;
    } catch (const std::exception& e) {
        return Fail(QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace VelmoraIMAGE
