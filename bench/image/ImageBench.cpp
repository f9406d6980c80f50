// Image comparison benchmark.
//   image_bench gen DIR [W H]  writes DIR/a.png and DIR/b.png (4000x3000 unless given, a few changed areas)
//   image_bench run A B DEFER  one pair: decode + compare + result bitmap; prints the times
//   image_bench pairs DIR N W H  writes N pairs DIR/src/NNN.png, DIR/com/NNN.png of W x H,
//                              each with a few changed areas (for the image-run bench)
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/resource.h>

#include "engine/image/ImageCompare.h"

using namespace VelmoraIMAGE;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A photo-like picture: smooth gradients, soft shapes and a little noise.
QImage Picture(int width = kWidth, int height = kHeight, unsigned seed = 1)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(rng() % 5);
            const int r = (x * 255 / width + n) & 0xFF;
            const int g = (y * 255 / height + n) & 0xFF;
            const int b = (((x / 200 + y / 150) % 2) ? 180 : 60) + n;
            row[x] = qRgb(r, g, b);
        }
    }
    return image;
}

void Shift(QImage& image, int x0, int y0, int w, int h, int delta)
{
    for (int y = y0; y < y0 + h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = x0; x < x0 + w; ++x)
            row[x] = qRgb(qBound(0, qRed(row[x]) + delta, 255), qGreen(row[x]), qBlue(row[x]));
    }
}

int Generate(const QString& dir, int width = kWidth, int height = kHeight)
{
    QImage a = Picture(width, height);
    QImage b = a;
    Shift(b, 300, 200, 400, 300, 60);     // changed
    Shift(b, 2000, 1500, 250, 250, -80);  // changed
    Shift(b, 3500, 2600, 300, 200, 40);   // changed, inside an excluded rectangle
    Shift(b, 1000, 2500, 500, 100, 10);   // below the threshold
    Shift(b, 3900, 100, 100, 100, 90);    // changed, touching the right border
    if (!a.save(dir + "/a.png") || !b.save(dir + "/b.png")) {
        std::fprintf(stderr, "cannot write the images into %s\n", qPrintable(dir));
        return 1;
    }
    return 0;
}

int GeneratePairs(const QString& dir, int count, int width, int height)
{
    if (!QDir().mkpath(dir + "/src") || !QDir().mkpath(dir + "/com"))
        return 1;
    std::mt19937 rng(7);
    for (int i = 1; i <= count; ++i) {
        QImage a = Picture(width, height, unsigned(i));
        QImage b = a;
        for (int k = 0, areas = 1 + int(rng() % 4); k < areas; ++k) {
            const int w = 20 + int(rng() % 200);
            const int h = 20 + int(rng() % 150);
            Shift(b, int(rng() % unsigned(width - w)), int(rng() % unsigned(height - h)), w, h, 60);
        }
        const QString name = QString::asprintf("/%03d.png", i);
        if (!a.save(dir + "/src" + name) || !b.save(dir + "/com" + name)) {
            std::fprintf(stderr, "cannot write the images into %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}

// A handful of rectangles, as a project would have them.
ImageHaniSettings Settings()
{
    ImageHaniSettings s;
    s.CommonHani = {{0, 3400, 2500, 4000, 3000},    // excluded corner
                    {0, 0, 0, 4000, 60},            // excluded header strip
                    {-1, 3000, 0, 4000, 60},        // compared part of the strip
                    {0, 1800, 1400, 2400, 1900}};   // excluded area over a change
    s.HasFileSet = true;
    s.ImgComSetFlag = "1";
    s.IndividualHani = HaniList{{-1, 1900, 1450, 2300, 1800},  // compared again inside it
                                {0, 100, 1000, 300, 1200}};
    return s;
}

int Run(const QString& a, const QString& b, const QString& defer)
{
    QElapsedTimer timer;
    timer.start();
    const ImageCompareOutcome out = CompareImagePair({a, b, {}, defer, 1}, Settings());
    const qint64 ms = timer.elapsed();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const QSize size = QImageReader(a).size();
    std::printf("result=%d diff=%lld outside=%lld ms=%lld maxrss_mb=%.1f decoded_image_mb=%.1f size=%dx%d\n",
                int(out.Result), (long long)out.DiffPoints, (long long)out.OutsidePoints, (long long)ms,
                usage.ru_maxrss / 1024.0, qint64(size.width()) * size.height() * 4 / 1048576.0, size.width(),
                size.height());
    return out.Result == ImageCompareResult::Failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "gen") == 0)
        return Generate(QString::fromLocal8Bit(argv[2]));
    if (argc == 5 && std::strcmp(argv[1], "gen") == 0)
        return Generate(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc == 6 && std::strcmp(argv[1], "pairs") == 0)
        return GeneratePairs(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                             std::atoi(argv[5]));
    if (argc == 5 && std::strcmp(argv[1], "run") == 0)
        return Run(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                   QString::fromLocal8Bit(argv[4]) + "/");
    std::fprintf(stderr, "usage: image_bench gen DIR [W H] | run A B DEFERDIR | pairs DIR N W H\n");
    return 2;
}
