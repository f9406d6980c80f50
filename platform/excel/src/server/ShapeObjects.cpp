// Shapes (pictures of a worksheet) and Shape.
#include <QFile>
#include <QImage>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "core/Metrics.h"
#include "core/PngEncoder.h"
#include "picture/ImageDecode.h"
#include "picture/ReadRecord.h"
#include "server/Objects.h"
#include "win/workerpool.h"

using namespace excel::server;

namespace {
constexpr WORD G = DISPATCH_PROPERTYGET, P = DISPATCH_PROPERTYPUT, M = DISPATCH_METHOD;

const com::DispMember kShapesMembers[] = {
    {u"AddPicture", kAddPicture, M}, {u"Count", kCount, G}, {u"Item", kItem, G | M}};
const com::DispMember kShapeMembers[] = {
    {u"ScaleHeight", kScaleHeight, M}, {u"ScaleWidth", kScaleWidth, M},
    {u"LockAspectRatio", kLockAspectRatio, G | P}, {u"Width", kWidth, G | P},
    {u"Height", kHeight, G | P}, {u"Left", kLeft, G | P}, {u"Top", kTop, G | P}};

// Bytes moved to the workbook's spill file when it can take them (so that a sheet of many
// pictures does not hold them all), else kept in memory.
excel::PictureBytes keepAside(QByteArray bytes, const QString& file) {
    if (!file.isEmpty()) {
        QFile out(file);
        bool ok = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
        if (ok) {
            out.close();
            ok = out.error() == QFileDevice::NoError;
        }
        if (ok) return {file, {}};
        out.remove();
    }
    return {{}, std::move(bytes)};
}

// A picture's bytes made on a worker of the pool (`make`: a PNG encoded, or a file's bytes
// as they are) and put aside into file while the caller goes on. At most as many in flight
// as the pool has workers, and holding at most kPicturesInFlight bytes (`held`: what the
// job holds) unless alone, so that large pictures are encoded one or two at a time.
constexpr qint64 kPicturesInFlight = qint64(256) << 20;

win::PoolTask<excel::PictureBytes> putAside(std::function<QByteArray()> make, QString file, qint64 held) {
    static std::mutex lock;
    static std::deque<std::pair<win::PoolTask<excel::PictureBytes>, qint64>> running;
    static qint64 holding = 0;
    const std::size_t most = std::max<std::size_t>(2, win::PoolWorkers());
    std::lock_guard guard(lock);
    while (!running.empty() && (running.size() >= most || holding + held > kPicturesInFlight ||
                                running.front().first.Ready())) {
        running.front().first.Wait();
        holding -= running.front().second;
        running.pop_front();
    }
    // What makes the bytes is let go as soon as they are made.
    auto done = win::RunOnPool([make = std::move(make), file = std::move(file)]() mutable {
        QByteArray bytes = std::exchange(make, nullptr)();
        return keepAside(std::move(bytes), file);
    });
    running.emplace_back(done, held);
    holding += held;
    return done;
}

// Embeds the picture file's own bytes where they show what the reader read (verdict): a PNG,
// JPEG or GIF file it read to its last byte, and which a viewer shows as it was decoded (one
// frame, every colour index in its table), as it is; an uncompressed 24-bit BMP as PNG made
// straight from its rows, read no further than they go, the decoded image let go first (its
// rows take less room). `file` is the file of `stamp`. False for any other picture, and when
// the file cannot be read again unchanged.
bool embedFileBytes(const picture::ReadVerdict& verdict, QFile& file, const picture::FileStamp& stamp, QImage& decoded,
                    excel::Picture& pic, const QString& spillFile) {
    const QByteArray& format = verdict.Format;
    const bool asItIs =
        verdict.ReadToEnd && verdict.ShownAsDecoded && (format == "png" || format == "jpeg" || format == "gif");
    if (!asItIs && format != "bmp") return false;
    std::optional<excel::Bmp24Rows> rows;
    if (!asItIs && !(rows = excel::bmp24Rows(file.peek(excel::kBmpHeadBytes), stamp.Size))) return false;
    decoded = QImage();
    const qint64 length = asItIs ? qint64(stamp.Size) : rows->end();
    QByteArray bytes = file.read(length);
    if (bytes.size() != length || picture::StampOfOpenFile(file.handle()) != stamp) return false;
    if (asItIs) {
        pic.extension = QString::fromLatin1(format);
        pic.encoding = putAside([bytes = std::move(bytes)]() mutable { return std::move(bytes); }, spillFile, length);
        return true;
    }
    pic.extension = QStringLiteral("png");
    const qint64 held = 2 * length;  // the rows and their PNG
    pic.encoding = putAside([bytes = std::move(bytes), rows = *rows] { return excel::encodePng(bytes, rows); },
                            spillFile, held);
    return true;
}

// Reads an image file into a picture as the process's picture reader (picture/ImageDecode.h)
// reads it, so that a workbook shows what a comparison saw: the verdict the comparison's read
// left for this very file, unchanged since (picture/ReadRecord.h), or else the reader's own.
// The file's bytes where they serve (embedFileBytes), else PNG of the decoded image
// (core/PngEncoder.h). The bytes go to spillFile. A file the reader refuses fails with its
// reason, which names the file.
excel::Status loadPicture(const QString& path, excel::Picture& pic, const QString& spillFile) {
    QFile file(path);
    const std::optional<picture::FileStamp> stamp =
        file.open(QIODevice::ReadOnly) ? picture::StampOfOpenFile(file.handle()) : std::nullopt;
    std::optional<picture::ReadVerdict> verdict = stamp ? picture::RememberedVerdict(*stamp) : std::nullopt;
    picture::ImageFileRead read;
    if (!verdict) {
        read = picture::ReadImageFile(path);
        // A file changed meanwhile serves by its decoded image alone.
        if (stamp && stamp == picture::StampOfFile(path)) verdict = picture::VerdictOf(read);
    } else {
        read.Result = verdict->Result;
        read.Size = verdict->Size;
        read.MemoryNeeded = verdict->MemoryNeeded;
    }
    if (read.Result == picture::ImageReadResult::Ok) {
        pic.originalWidth = read.Size.width() * excel::kPointsPerPixel;
        pic.originalHeight = read.Size.height() * excel::kPointsPerPixel;
        if (verdict && embedFileBytes(*verdict, file, *stamp, read.Image, pic, spillFile)) return {};
        if (read.Image.isNull()) read = picture::ReadImageFile(path);  // decoded for its pixels
    }
    if (read.Result != picture::ImageReadResult::Ok)
        return {E_FAIL, picture::ImageReadMessage(QStringLiteral("画像"), path, read)};
    pic.extension = QStringLiteral("png");
    const qint64 held = 2 * read.Image.sizeInBytes();
    pic.encoding = putAside([image = std::move(read.Image)]() mutable { return excel::encodePng(std::move(image)); },
                            spillFile, held);
    return {};
}
}  // namespace

const com::DispTable com::DispTableOf<IXlShapes>::value{
    &IID_IXlShapes, u"Shapes", kShapesMembers, std::size(kShapesMembers), &Shapes::invokeThunk};
const com::DispTable com::DispTableOf<IXlShape>::value{
    &IID_IXlShape, u"Shape", kShapeMembers, std::size(kShapeMembers), &Shape::invokeThunk};

namespace excel::server {

IDispatch* newShapesObject(const std::shared_ptr<Workbook>& wb, const std::shared_ptr<Sheet>& sheet) {
    auto* o = make<Shapes>();
    if (o) {
        o->workbook = wb;
        o->sheet = sheet;
    }
    return o;
}

static IDispatch* newShapeObject(const std::shared_ptr<Sheet>& sheet, std::size_t index) {
    auto* o = make<Shape>();
    if (o) {
        o->sheet = sheet;
        o->index = index;
    }
    return o;
}

HRESULT Shapes::invoke(DISPID id, WORD, DISPPARAMS* params, VARIANT* result, UINT* argErr) {
    switch (id) {
    case kCount:
        return returnI4(LONG(sheet->pictures().size()), result);
    case kItem: {
        LONG n = 0;
        if (HRESULT hr = argI4(params, 0, n, argErr); FAILED(hr)) return hr;
        if (n < 1 || std::size_t(n) > sheet->pictures().size()) return DISP_E_BADINDEX;
        return returnObject(newShapeObject(sheet, std::size_t(n - 1)), result);
    }
    case kAddPicture: {
        QString file;
        bool link = false, save = true;
        double left = 0, top = 0, width = 0, height = 0;
        HRESULT hr = argText(params, 0, file, argErr);
        if (SUCCEEDED(hr)) hr = argBool(params, 1, link, argErr);
        if (SUCCEEDED(hr)) hr = argBool(params, 2, save, argErr);
        if (SUCCEEDED(hr)) hr = argR8(params, 3, left, argErr);
        if (SUCCEEDED(hr)) hr = argR8(params, 4, top, argErr);
        if (SUCCEEDED(hr)) hr = argR8(params, 5, width, argErr, -1.0);
        if (SUCCEEDED(hr)) hr = argR8(params, 6, height, argErr, -1.0);
        if (FAILED(hr)) return hr;
        if (link || !save) return fail({E_NOTIMPL, QStringLiteral("pictures are always embedded, never linked")});
        if (sheet->isForeign()) return fail({E_FAIL, QStringLiteral("ファイルから読み込んだシートには図を追加できません")});
        Picture pic;
        if (Status st = loadPicture(file, pic, workbook->newSpillFile()); !st.ok()) return fail(st);
        pic.left = left;
        pic.top = top;
        pic.width = width < 0 ? pic.originalWidth : width;   // -1: the picture's own size
        pic.height = height < 0 ? pic.originalHeight : height;
        pic.name = QStringLiteral("Picture %1").arg(sheet->pictures().size() + 1);
        sheet->pictures().push_back(std::move(pic));
        return returnObject(newShapeObject(sheet, sheet->pictures().size() - 1), result);
    }
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT Shape::invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) {
    Picture& p = sheet->pictures()[index];
    const bool put = flags & DISPATCH_PROPERTYPUT;
    double v = 0;
    if (put && id != kLockAspectRatio)
        if (HRESULT hr = putR8(params, v, argErr); FAILED(hr)) return hr;
    if (put && (id == kWidth || id == kHeight) && (v < 0 || v > 169056))
        return fail({E_INVALIDARG, QStringLiteral("the size is out of range")});
    switch (id) {
    case kScaleHeight:
    case kScaleWidth: {
        double factor = 1;
        bool relativeToOriginal = false;
        HRESULT hr = argR8(params, 0, factor, argErr);
        if (SUCCEEDED(hr)) hr = argBool(params, 1, relativeToOriginal, argErr, false);
        if (FAILED(hr)) return hr;
        if (factor <= 0) return fail({E_INVALIDARG, QStringLiteral("the factor must be above 0")});
        const bool height = id == kScaleHeight;
        const double base = relativeToOriginal ? (height ? p.originalHeight : p.originalWidth) : (height ? p.height : p.width);
        const double before = height ? p.height : p.width;
        (height ? p.height : p.width) = base * factor;
        if (p.lockAspectRatio && before > 0) (height ? p.width : p.height) *= (base * factor) / before;
        return S_OK;
    }
    case kLockAspectRatio: {
        if (!put) return returnI4(p.lockAspectRatio ? -1 : 0, result);
        LONG tri = 0;
        VARIANT value;
        VariantInit(&value);
        HRESULT hr = com::DispGetPutValue(params, VT_I4, &value, argErr);
        if (FAILED(hr)) return hr;
        tri = value.lVal;
        p.lockAspectRatio = tri != 0;
        return S_OK;
    }
    case kWidth:
        if (!put) return returnR4(float(p.width), result);
        if (p.lockAspectRatio && p.width > 0) p.height *= v / p.width;
        p.width = v;
        return S_OK;
    case kHeight:
        if (!put) return returnR4(float(p.height), result);
        if (p.lockAspectRatio && p.height > 0) p.width *= v / p.height;
        p.height = v;
        return S_OK;
    case kLeft:
        if (!put) return returnR4(float(p.left), result);
        p.left = v;
        return S_OK;
    case kTop:
        if (!put) return returnR4(float(p.top), result);
        p.top = v;
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

}  // namespace excel::server
