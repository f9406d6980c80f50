// The image settings page's picture work on one large image, painted into an
// off-screen page as the page paints itself.
//   imageset_bench IMAGE [ROUNDS]
// Prints: load + fit + first paint; one frame of a drag (the cached scaled
// picture and the tracker); one recomposition after a rectangle changed.
#include <QElapsedTimer>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "picture/ImageDecode.h"
#include "imageset/HaniPicture.h"
#include "imageset/ImageGeometry.h"
#include "imageset/RectTracker.h"

using namespace imageset;
using VelmoraIMAGE::HaniList;

namespace {

const QSize kPage(660, 620);
const QRect kFrame(5, 118, 644, 460);  // the picture frame in the page, in pixels

struct Page {
    QImage surface{kPage, QImage::Format_ARGB32_Premultiplied};
    HaniPicture picture;
    ImageGeometry geometry;
    HaniList common;
    HaniList own;
    CRectTracker tracker{{}, CRectTracker::dottedLine | CRectTracker::resizeInside};

    void Paint()
    {
        QPainter p(&surface);
        p.fillRect(surface.rect(), Qt::lightGray);
        p.fillRect(kFrame, Qt::black);
        picture.Update(&common, own);
        const QRect display = geometry.Display().toQRect().translated(kFrame.topLeft());
        p.drawImage(display.topLeft(), picture.Scaled(display.size()));
        tracker.Draw(p);
    }
};

double Ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Ten rectangles of both kinds spread over the image, and two common ones.
void AddRectangles(Page& page, QSize image)
{
    const int w = image.width() / 10;
    const int h = image.height() / 10;
    for (int i = 0; i < 10; ++i)
        page.own.push_back({i % 2, i * w / 2 + w, i * h / 2 + h, i * w / 2 + 4 * w, i * h / 2 + 3 * h});
    page.common = {{0, 0, 0, image.width(), h}, {1, 0, 9 * h, image.width(), 10 * h}};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: imageset_bench IMAGE [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<double> first, frame, worstFrame, recompose;
    for (int round = 0; round < rounds; ++round) {
        Page page;
        QElapsedTimer t;
        t.start();
        const QImage image = picture::ReadImageFile(QString::fromLocal8Bit(argv[1])).Image;
        if (image.isNull()) {
            std::fprintf(stderr, "cannot load %s\n", argv[1]);
            return 1;
        }
        page.geometry = ImageGeometry(image.size(), FitImage(kFrame.size(), image.size()), kFrame.topLeft());
        page.picture.SetImage(image);
        AddRectangles(page, image.size());
        page.tracker.m_rect = page.geometry.ChangeSizeImageToDisplay(EdgesOf(page.own[3]));
        page.Paint();
        first.push_back(Ms(t));

        // A drag of 60 frames: the tracker follows, the picture is not composed again.
        const EdgeRect shown = page.tracker.m_rect;
        const QPoint start((shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2);
        page.tracker.Track(start);
        std::vector<double> frames;
        for (int i = 1; i <= 60; ++i) {
            t.restart();
            page.tracker.MouseMove(start + QPoint(i, i / 2));
            page.Paint();
            frames.push_back(Ms(t));
        }
        page.tracker.Release(start + QPoint(60, 30));
        frame.push_back(Median(frames));
        worstFrame.push_back(*std::max_element(frames.begin(), frames.end()));

        // The drag stored: the list changed, so the next paint composes again.
        t.restart();
        VelmoraIMAGE::stSetHani& moved = page.own[3];
        const EdgeRect stored = EdgesOf(moved).normalized();
        const EdgeRect clamped = imageset::MoveSetRectToImg(page.geometry.ImageArea(), page.tracker.m_rect);
        SetEdges(moved, imageset::KeepUnmovedEdges(stored, page.geometry.ChangeSizeImageToDisplay(stored), clamped,
                                                   page.geometry.ChangeSizeDisplayToImage(clamped)));
        page.Paint();
        recompose.push_back(Ms(t));
    }
    std::printf("image %s, median of %d rounds (ms):\n", argv[1], rounds);
    std::printf("  load + fit + first paint  %8.1f  (goal <= 1000)\n", Median(first));
    std::printf("  drag frame (median/worst) %8.2f / %.2f  (goal <= 16)\n", Median(frame), Median(worstFrame));
    std::printf("  recomposition             %8.1f  (goal <= 150)\n", Median(recompose));
    return 0;
}
