/*
 * Turns the individual and common rectangle lists into a plan of which pixels to compare.
 * IsPointCompared decides one pixel from the switches and the last rectangle holding it in each
 * list. PlanHani cuts the image at every clipped rectangle edge into horizontal bands. It splits
 * each band into column runs that are either all compared or all excluded, which CompareImages
 * walks without testing each pixel.
 */
#include "engine/image/ImageHani.h"

#include <algorithm>

#include "common/Log.h"

namespace VelmoraIMAGE {

namespace {

bool Contains(const stSetHani& r, qint64 x, qint64 y)
{
    // The rectangle is half-open: Left and Top lie inside it, while Right and Bottom lie outside.
    return r.Left <= x && x < r.Right && r.Top <= y && y < r.Bottom;
}

// The last rectangle of the list holding (x, y), or null.
const stSetHani* LastHolding(const HaniList& set, qint64 x, qint64 y)
{
    const int i = LastHaniHolding(set, x, y);
    return i < 0 ? nullptr : &set[size_t(i)];
}

bool IsEmpty(const stSetHani& r)
{
    return r.Left >= r.Right || r.Top >= r.Bottom;
}

int Clip(qint64 v, int limit)
{
    return static_cast<int>(std::clamp<qint64>(v, 0, limit));
}

void SortUnique(std::vector<int>& v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

int LastHaniHolding(const HaniList& set, qint64 x, qint64 y)
{
    // The scan runs from the end, so where rectangles overlap, the later one in the list decides.
    for (size_t i = set.size(); i-- > 0;) {
        if (Contains(set[i], x, y))
            return int(i);
    }
    return -1;
}

bool IsTaisyo(const stSetHani& r)
{
    // Only the low 16 bits of Taisyo count; a nonzero value means the area is compared.
    return static_cast<qint16>(r.Taisyo) != 0;
}

HaniSwitches GetHaniSwitches(const ImageHaniSettings& settings)
{
    HaniSwitches s;
    s.UseIndividual = settings.HasFileSet && settings.IndividualEnableFlag == -1;
    s.CommonOn = settings.CommonEnableFlag != 0;
    s.ApplyCommon = !(settings.HasFileSet && settings.ImgComSetFlag == QLatin1String("2"));
    return s;
}

bool PtInRectByIndivSet(const HaniList* set, qint64 x, qint64 y, bool& notFound)
{
    notFound = true;
    // With no list, or no rectangle holding the point, the point is compared and notFound stays
    // true, so the common list may still decide it.
    if (!set)
        return true;
    const stSetHani* hit = LastHolding(*set, x, y);
    if (!hit)
        return true;
    notFound = false;
    return IsTaisyo(*hit);
}

bool PtInRectByCommSet(const HaniList& set, qint64 x, qint64 y)
{
    const stSetHani* hit = LastHolding(set, x, y);
    return hit ? IsTaisyo(*hit) : true;
}

bool PtInRectByCommHaniSet(const HaniList& set, qint64 x, qint64 y)
{
    const stSetHani* hit = LastHolding(set, x, y);
    // Unlike PtInRectByCommSet, a point outside every common rectangle counts as excluded here.
    return hit ? IsTaisyo(*hit) : false;
}

bool IsPointCompared(const ImageHaniSettings& settings, qint64 x, qint64 y)
{
    const HaniSwitches s = GetHaniSwitches(settings);
    const bool common = s.CommonOn && s.ApplyCommon;
    bool notFound = true;
    if (s.UseIndividual) {
        const HaniList* indiv = settings.IndividualHani ? &*settings.IndividualHani : nullptr;
        // When an individual rectangle excludes the point, only a common rectangle that explicitly
        // compares it brings it back.
        if (!PtInRectByIndivSet(indiv, x, y, notFound))
            return common && PtInRectByCommHaniSet(settings.CommonHani, x, y);
    }
    // The point is excluded only when common applies, no individual rectangle held it, and the
    // last common rectangle holding it is excluded.
    return !(common && notFound && !PtInRectByCommSet(settings.CommonHani, x, y));
}

std::vector<HaniBand> PlanHani(const ImageHaniSettings& settings, int width, int height)
{
    const HaniSwitches s = GetHaniSwitches(settings);
    if (s.UseIndividual && !settings.IndividualHani && width > 0 && height > 0)
        WriteLog("F", "CMBXCompare::PtInRectByIndivSet_nullptr");

    // Only rectangles that can decide a pixel set the band and run edges.
    std::vector<const stSetHani*> rects;
    auto take = [&](const HaniList& list) {
        for (const stSetHani& r : list) {
            // An empty rectangle holds no point, so it could only add needless band and run edges.
            if (!IsEmpty(r))
                rects.push_back(&r);
        }
    };
    if (s.UseIndividual && settings.IndividualHani)
        take(*settings.IndividualHani);
    if (s.CommonOn && s.ApplyCommon)
        take(settings.CommonHani);

    // For example, height 10 and one rectangle with Top 3 and Bottom 6 give the edges {0, 3, 6,
    // 10} and three bands; a height of 0 leaves {0} and no band.
    std::vector<int> ys{0, height};
    for (const stSetHani* r : rects) {
        ys.push_back(Clip(r->Top, height));
        ys.push_back(Clip(r->Bottom, height));
    }
    SortUnique(ys);

    std::vector<HaniBand> bands;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        HaniBand band{ys[i], ys[i + 1], {}};
        // No band edge lies inside the band, so its first row stands for all.
        std::vector<int> xs{0, width};
        for (const stSetHani* r : rects) {
            if (r->Top <= band.Y0 && band.Y0 < r->Bottom) {
                xs.push_back(Clip(r->Left, width));
                xs.push_back(Clip(r->Right, width));
            }
        }
        SortUnique(xs);
        for (size_t j = 0; j + 1 < xs.size(); ++j) {
            const bool compared = IsPointCompared(settings, xs[j], band.Y0);
            // A run that decides the same way as the previous one extends it, so neighbouring runs
            // always alternate between compared and excluded.
            if (!band.Runs.empty() && band.Runs.back().Compared == compared)
                band.Runs.back().X1 = xs[j + 1];
            else
                band.Runs.push_back({xs[j], xs[j + 1], compared});
        }
        bands.push_back(std::move(band));
    }
    return bands;
}

}  // namespace VelmoraIMAGE
