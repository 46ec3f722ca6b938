#include "handwriting/preparation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <span>

namespace horomi::handwriting {

namespace {

// The pen's width as a part of the ink's height: MNIST's strokes are about a
// tenth of its 20-pixel box.
constexpr double kPenPerHeight = 0.11;
// The pen's radius and the raster's margin, in raster pixels.
constexpr double kPenRadius = kPenPerHeight * kRasterInkHeight / 2.0;
// More than kPenRadius + 2 whole pixels, so a stroke along the ink's edge, with its soft rim,
// still lies inside the raster.
constexpr int kMargin = static_cast<int>(kPenRadius) + 3;
// A digit is drawn again at most this much larger than the whole ink.
constexpr double kMaxZoom = 3.0;
// Nor when it is about as large already.
constexpr double kLeastZoom = 1.1;
// Coverage from which a pixel counts as ink when looking for digits.
constexpr float kInkLevel = 0.2f;
// Coverage from which a pixel belongs to a digit's box.
constexpr float kBoxLevel = 0.05f;
// A run of columns this much smaller than the ink's height in both
// directions is a fragment, not a digit of its own.
constexpr double kFragment = 0.4;
// A shape at least this many times as wide as high may be two digits.
constexpr double kMinTouchingAspect = 1.0;
// MNIST's digits are fitted into this box and their centre of mass put on
// this pixel.
constexpr int kBox = 20;
constexpr double kCentre = 14.0;

// Two digits side by side: each one's middle lies outside the other's
// columns, give or take this part of the taller one's height. A digit's own
// strokes (the bar of a 4, the flag of a 5) lie across its middle.
constexpr double kBesideSlack = 0.12;
// ... and their middles at least this part of the taller one's height
// apart: a bar gone over twice is one 1, not 11.
constexpr double kLeastApart = 0.1;
// Nor is either digit much smaller than the other: a part this much smaller
// in both directions is a piece of a digit, not a digit of its own.
constexpr double kLeastPart = 0.4;

// In the area's pixels when it comes from forEachPoint, in raster pixels when it goes to
// drawSegment.
struct Point {
    double x;
    double y;
};

// Rows lie one after the other. With x = 0 and y = height it gives the number of pixels, which is
// how rasterise sizes its buffer.
std::size_t index(int x, int y, int width) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
}

// Ink of a round pen of `radius` from a to b, kept as the darker of what
// was there and this stroke.
void drawSegment(Raster& raster, Point a, Point b, double radius) {
    // Coverage reaches 0 at radius + 0.5 from the line, so a box one pixel wider than the radius
    // leaves out no inked pixel and spares a walk over the whole raster.
    const double reach = radius + 1.0;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - reach)));
    const int x1 =
        std::min(raster.width - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + reach)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - reach)));
    const int y1 =
        std::min(raster.height - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + reach)));
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5 - a.x;
            const double py = y + 0.5 - a.y;
            // The place on the segment nearest to the pixel's centre, 0 at a and 1 at b. When both
            // ends coincide there is no direction to divide by, and t = 0 measures the distance to
            // the point, which draws a dot.
            const double t =
                length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
            const double ex = px - t * dx;
            const double ey = py - t * dy;
            // Full ink up to radius - 0.5, none from radius + 0.5, and a straight ramp between:
            // with a radius of 5, a pixel centre 5.2 away gets 0.3.
            const double coverage =
                std::clamp(radius + 0.5 - std::sqrt(ex * ex + ey * ey), 0.0, 1.0);
            float& pixel = raster.pixels[index(x, y, raster.width)];
            pixel = std::max(pixel, static_cast<float>(coverage));
        }
    }
}

bool finite(float x, float y) { return std::isfinite(x) && std::isfinite(y); }

// Calls visit(stroke, point) for every finite point of the ink's strokes.
template <typename Visit>
void forEachPoint(const Ink& ink, Visit&& visit) {
    // An odd value at the end of xy has no partner and is dropped.
    const std::size_t available = ink.xy.size() / 2;
    std::size_t next = 0;
    for (std::size_t stroke = 0; stroke < ink.strokeSizes.size() && next < available; ++stroke) {
        // A stroke that claims more points than are left is cut short: 5 points shared out as 3
        // and 4 give strokes of 3 and 2.
        const std::size_t end = std::min<std::size_t>(available, next + ink.strokeSizes[stroke]);
        for (; next < end; ++next) {
            const float x = ink.xy[2 * next];
            const float y = ink.xy[2 * next + 1];
            // A skipped point does not end its stroke, so rasterise joins the finite points on
            // either side of it with a straight line.
            if (finite(x, y)) {
                visit(stroke, Point{x, y});
            }
        }
    }
}

// Starts inside out, so that the first point sets all four sides. With points at 0 the sides are
// still infinite and must not be used.
struct Bounds {
    double left = std::numeric_limits<double>::infinity();
    double top = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    double bottom = -std::numeric_limits<double>::infinity();
    std::size_t points = 0;
};

Bounds boundsOf(const Ink& ink) {
    Bounds bounds;
    forEachPoint(ink, [&](std::size_t, Point p) {
        bounds.left = std::min(bounds.left, p.x);
        bounds.right = std::max(bounds.right, p.x);
        bounds.top = std::min(bounds.top, p.y);
        bounds.bottom = std::max(bounds.bottom, p.y);
        ++bounds.points;
    });
    return bounds;
}

// The extent of some of the ink's strokes.
struct StrokeBox {
    double left = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    double top = std::numeric_limits<double>::infinity();
    double bottom = -std::numeric_limits<double>::infinity();

    void add(const StrokeBox& other) {
        left = std::min(left, other.left);
        right = std::max(right, other.right);
        top = std::min(top, other.top);
        bottom = std::max(bottom, other.bottom);
    }
    double middle() const { return (left + right) / 2; }
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

// The boxes of the ink's strokes that have a finite point, in drawing order.
std::vector<StrokeBox> strokeBoxes(const Ink& ink) {
    std::vector<StrokeBox> boxes;
    std::size_t last = std::numeric_limits<std::size_t>::max();
    forEachPoint(ink, [&](std::size_t stroke, Point p) {
        if (stroke != last) {
            boxes.emplace_back();
            last = stroke;
        }
        boxes.back().add({p.x, p.x, p.y, p.y});
    });
    return boxes;
}

StrokeBox boxOf(std::span<const StrokeBox> boxes, StrokeSet strokes) {
    StrokeBox box;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if ((strokes >> i & 1U) != 0) {
            box.add(boxes[i]);
        }
    }
    return box;
}

}  // namespace

PenPath penPath(const Ink& ink) {
    // The path as segments: each from a point to the next, lifted when the
    // next starts a stroke.
    struct Step {
        Point from;
        Point to;
        bool lifted;
        double length;
    };
    std::vector<Step> steps;
    const Bounds bounds = boundsOf(ink);
    PenPath path{};
    if (bounds.points == 0) {
        return path;
    }
    std::size_t last = std::numeric_limits<std::size_t>::max();
    Point previous{};
    forEachPoint(ink, [&](std::size_t stroke, Point p) {
        if (last != std::numeric_limits<std::size_t>::max()) {
            steps.push_back(
                {previous, p, stroke != last, std::hypot(p.x - previous.x, p.y - previous.y)});
        }
        last = stroke;
        previous = p;
    });
    const double extent = std::max({bounds.right - bounds.left, bounds.bottom - bounds.top, 1e-9});
    const double middleX = (bounds.left + bounds.right) / 2;
    const double middleY = (bounds.top + bounds.bottom) / 2;
    double total = 0;
    for (const Step& step : steps) {
        total += step.length;
    }
    // The points at kPathPoints even distances along the path (all at the
    // one point when it has no length).
    std::array<Point, kPathPoints + 1> at{};
    std::array<bool, kPathPoints + 1> lifted{};
    std::size_t step = 0;
    double walked = 0;
    for (int i = 0; i <= kPathPoints; ++i) {
        const double target = total * i / kPathPoints;
        while (step + 1 < steps.size() && walked + steps[step].length < target) {
            walked += steps[step].length;
            ++step;
        }
        if (steps.empty()) {
            at[static_cast<std::size_t>(i)] = previous;
            continue;
        }
        const Step& s = steps[step];
        const double t = s.length > 0 ? std::clamp((target - walked) / s.length, 0.0, 1.0) : 0.0;
        at[static_cast<std::size_t>(i)] = {s.from.x + t * (s.to.x - s.from.x),
                                           s.from.y + t * (s.to.y - s.from.y)};
        lifted[static_cast<std::size_t>(i)] = s.lifted;
    }
    for (std::size_t i = 0; i < kPathPoints; ++i) {
        const double dx = at[i + 1].x - at[i].x;
        const double dy = at[i + 1].y - at[i].y;
        const double length = std::hypot(dx, dy);
        float* out = path.data() + i * kPathValues;
        out[0] = static_cast<float>((at[i].x - middleX) / extent);
        out[1] = static_cast<float>((at[i].y - middleY) / extent);
        out[2] = length > 0 ? static_cast<float>(dx / length) : 0.0f;
        out[3] = length > 0 ? static_cast<float>(dy / length) : 0.0f;
        out[4] = lifted[i] ? 1.0f : 0.0f;
    }
    return path;
}

std::vector<Parting> partings(const Ink& ink) {
    const std::vector<StrokeBox> boxes = strokeBoxes(ink);
    if (boxes.size() < 2 || boxes.size() > kMaxPartedStrokes) {
        return {};
    }
    std::vector<std::size_t> byMiddle(boxes.size());
    std::iota(byMiddle.begin(), byMiddle.end(), std::size_t{0});
    std::stable_sort(byMiddle.begin(), byMiddle.end(), [&](std::size_t a, std::size_t b) {
        return boxes[a].middle() < boxes[b].middle();
    });
    const StrokeSet all = (StrokeSet{1} << boxes.size()) - 1;
    std::vector<StrokeSet> firsts;
    StrokeSet written = 0;
    StrokeSet leftmost = 0;
    for (std::size_t k = 0; k + 1 < boxes.size(); ++k) {
        written |= StrokeSet{1} << k;
        leftmost |= StrokeSet{1} << byMiddle[k];
        firsts.push_back(written);
        if (leftmost != written) {
            firsts.push_back(leftmost);
        }
    }
    std::vector<Parting> ways;
    for (const StrokeSet first : firsts) {
        const StrokeBox a = boxOf(boxes, first);
        const StrokeBox b = boxOf(boxes, all & ~first);
        const double tall = std::max(a.height(), b.height());
        const double slack = kBesideSlack * tall;
        const auto size = [](const StrokeBox& box) { return std::max(box.height(), box.width()); };
        if (tall > 0 && a.middle() < b.left + slack && b.middle() > a.right - slack &&
            b.middle() - a.middle() >= kLeastApart * tall &&
            std::min(size(a), size(b)) >= kLeastPart * tall) {
            ways.push_back({first, all & ~first, std::max(0.0, a.right - b.left) / tall});
        }
    }
    return ways;
}

Ink partOf(const Ink& ink, StrokeSet strokes) {
    Ink part{ink.areaWidth, ink.areaHeight, {}, {}};
    std::size_t index = 0;
    std::size_t last = std::numeric_limits<std::size_t>::max();
    forEachPoint(ink, [&](std::size_t stroke, Point p) {
        if (stroke != last) {
            if (last != std::numeric_limits<std::size_t>::max()) {
                ++index;
            }
            last = stroke;
            if (index < 64 && (strokes >> index & 1U) != 0) {
                part.strokeSizes.push_back(0);
            }
        }
        if (index < 64 && (strokes >> index & 1U) != 0) {
            part.xy.push_back(static_cast<float>(p.x));
            part.xy.push_back(static_cast<float>(p.y));
            ++part.strokeSizes.back();
        }
    });
    return part;
}

// Counts the points that can really be drawn, which may be fewer than strokeSizes adds up to.
std::size_t finitePointCount(const Ink& ink) {
    std::size_t count = 0;
    forEachPoint(ink, [&](std::size_t, Point) { ++count; });
    return count;
}

// Tells whether the ink is tiny for its area: in an area of 300 x 120 the limit is 12, so ink 11
// pixels in extent is a speck and ink 13 in extent is not. No ink at all is not a speck.
bool isSpeck(const Ink& ink) {
    const Bounds bounds = boundsOf(ink);
    if (bounds.points == 0) {
        return false;
    }
    const double extent = std::max(bounds.right - bounds.left, bounds.bottom - bounds.top);
    const double side = std::min<double>(ink.areaWidth, ink.areaHeight);
    // Without a usable area size there is nothing to compare with, and only ink whose points all
    // coincide counts as a speck.
    if (!std::isfinite(side) || side <= 0) {
        return extent <= 0;
    }
    return extent < 0.1 * side;
}

std::optional<Raster> rasterise(const Ink& ink, double zoom) {
    // Both limits are tested before anything is drawn, since the work grows with the number of
    // points. An empty result also stands for ink without a finite point.
    if (ink.strokeSizes.size() > kMaxStrokes) {
        return std::nullopt;
    }
    const Bounds bounds = boundsOf(ink);
    if (bounds.points == 0 || bounds.points > kMaxPoints) {
        return std::nullopt;
    }
    const double inkWidth = bounds.right - bounds.left;
    const double inkHeight = bounds.bottom - bounds.top;
    // Wide ink is scaled by a third of its width instead of its height. A dash 600 wide and 30
    // high has the reference 200, so it becomes three times kRasterInkHeight wide and not twenty
    // times, which also bounds the raster's width.
    const double reference = std::max(inkHeight, inkWidth / 3.0);
    // A single tap has no extent and keeps its scale of 1. A zoom that is not finite counts as 1,
    // and others are held to 1..kMaxZoom.
    const double scale = (reference > 0 ? kRasterInkHeight / reference : 1.0) *
                         std::clamp(std::isfinite(zoom) ? zoom : 1.0, 1.0, kMaxZoom);

    Raster raster;
    raster.width = static_cast<int>(std::ceil(inkWidth * scale)) + 2 * kMargin;
    raster.height = static_cast<int>(std::ceil(inkHeight * scale)) + 2 * kMargin;
    raster.pixels.assign(index(0, raster.height, raster.width), 0.0f);

    // A value no stroke index has, so that the first point starts a stroke and is not joined to
    // the empty previous.
    std::size_t stroke = std::numeric_limits<std::size_t>::max();
    Point previous{};
    forEachPoint(ink, [&](std::size_t s, Point p) {
        // The ink's top left corner lands on (kMargin, kMargin) whatever the zoom. The redrawing
        // normaliseDigit relies on this to carry a box from one raster to another.
        const Point at{(p.x - bounds.left) * scale + kMargin, (p.y - bounds.top) * scale + kMargin};
        // A stroke's first point is a dot of its own, so that a tap shows.
        drawSegment(raster, s == stroke ? previous : at, at, kPenRadius);
        stroke = s;
        previous = at;
    });
    return raster;
}

std::vector<Segment> splitDigits(const Raster& raster) {
    std::vector<Segment> runs;
    int top = raster.height;
    int bottom = 0;
    bool inRun = false;
    for (int x = 0; x < raster.width; ++x) {
        int columnTop = raster.height;
        int columnBottom = 0;
        for (int y = 0; y < raster.height; ++y) {
            if (raster.at(x, y) >= kInkLevel) {
                columnTop = std::min(columnTop, y);
                columnBottom = y + 1;
            }
        }
        // An inked column has a bottom of at least 1, so 0 means that it is empty and the run ends
        // here.
        if (columnBottom == 0) {
            inRun = false;
            continue;
        }
        if (!inRun) {
            runs.push_back({x, x + 1, columnTop, columnBottom});
            inRun = true;
        }
        Segment& run = runs.back();
        run.right = x + 1;
        run.top = std::min(run.top, columnTop);
        run.bottom = std::max(run.bottom, columnBottom);
        top = std::min(top, columnTop);
        bottom = std::max(bottom, columnBottom);
    }
    // A lone run is returned however small it is, and a blank raster gives an empty list.
    if (runs.size() < 2) {
        return runs;
    }

    // Measured against the height of all runs together. If that is 100, a run 90 high and 8 wide
    // is a digit by its height, a bar 50 wide is one by its width, and a mark of 12 x 20 is a
    // fragment.
    const double minimum = kFragment * (bottom - top);
    const auto isDigit = [&](const Segment& run) {
        return run.bottom - run.top >= minimum || run.right - run.left >= minimum;
    };
    // Happens when small marks are spread over the height, such as three pieces 30 high that climb
    // over 100. They are taken as one shape. The loop below needs at least one digit, because a
    // last lone fragment would have no neighbour to join.
    if (std::none_of(runs.begin(), runs.end(), isDigit)) {
        Segment all = runs.front();
        all.right = runs.back().right;
        all.top = top;
        all.bottom = bottom;
        return {all};
    }
    // Each fragment joins the nearer of its neighbours, until only digits
    // are left.
    const auto join = [](Segment& into, const Segment& from) {
        into.left = std::min(into.left, from.left);
        into.right = std::max(into.right, from.right);
        into.top = std::min(into.top, from.top);
        into.bottom = std::max(into.bottom, from.bottom);
    };
    for (std::size_t i = 0; i < runs.size();) {
        if (isDigit(runs[i])) {
            ++i;
            continue;
        }
        const bool hasLeft = i > 0;
        const bool hasRight = i + 1 < runs.size();
        const int leftGap = hasLeft ? runs[i].left - runs[i - 1].right : 0;
        const int rightGap = hasRight ? runs[i + 1].left - runs[i].right : 0;
        // On equal gaps the left neighbour wins. A fragment 6 columns from the left run and 4 from
        // the right one joins the right.
        const std::size_t into = hasLeft && (!hasRight || leftGap <= rightGap) ? i - 1 : i + 1;
        // Joining comes before erasing, because erase moves the later runs down and into would
        // then point at the wrong one.
        join(runs[into], runs[i]);
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i));
        // Starting over is simple and still ends, as each join leaves one run fewer. Boxes only
        // grow, so a digit stays a digit.
        i = 0;
    }
    return runs;
}

std::optional<std::array<Segment, 2>> splitTouching(const Raster& raster, const Segment& segment) {
    const int left = std::clamp(segment.left, 0, raster.width);
    const int right = std::clamp(segment.right, left, raster.width);
    const int top = std::clamp(segment.top, 0, raster.height);
    const int bottom = std::clamp(segment.bottom, top, raster.height);
    const int width = right - left;
    // Narrower shapes are left whole. From a width of 4 on, the range searched below holds a
    // column and leaves at least one on each side of it.
    if (width < kMinTouchingAspect * (bottom - top) || width < 4) {
        return std::nullopt;
    }
    int best = -1;
    double least = std::numeric_limits<double>::infinity();
    // Searches the middle only, so that a thin start or end of a stroke is not taken for the join.
    // For left = 10 and width = 50 these are columns 25..44.
    for (int x = left + width * 3 / 10; x < left + width * 7 / 10; ++x) {
        double ink = 0;
        for (int y = top; y < bottom; ++y) {
            ink += raster.at(x, y);
        }
        // Sums coverage instead of counting pixels, so faint columns win over dark ones. Of
        // equally light columns the leftmost is kept.
        if (ink < least) {
            least = ink;
            best = x;
        }
    }
    if (best < 0) {
        return std::nullopt;
    }
    // The lightest column itself goes to neither half. Both keep the full height, which
    // normaliseDigit trims to the ink it finds.
    return std::array<Segment, 2>{Segment{left, best, top, bottom},
                                  Segment{best + 1, right, top, bottom}};
}

DigitImage normaliseDigit(const Raster& raster, const Segment& segment) {
    DigitImage image{};
    const int left0 = std::clamp(segment.left, 0, raster.width);
    const int right0 = std::clamp(segment.right, left0, raster.width);
    const int top0 = std::clamp(segment.top, 0, raster.height);
    const int bottom0 = std::clamp(segment.bottom, top0, raster.height);
    // Starts inside out within the clamped segment. If no pixel reaches kBoxLevel, left stays at
    // or beyond right and the blank image is returned.
    int left = right0;
    int right = left0;
    int top = bottom0;
    int bottom = top0;
    for (int y = top0; y < bottom0; ++y) {
        for (int x = left0; x < right0; ++x) {
            if (raster.at(x, y) >= kBoxLevel) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    if (left >= right || top >= bottom) {
        return image;
    }

    // The box filter of the crop onto the digit's size in the 20x20 box.
    const int width = right - left;
    const int height = bottom - top;
    // Raster pixels per box pixel, taken from the longer side so that it fills the box and the
    // proportions stay: a crop of 30 x 60 has a step of 3 and becomes 10 x 20.
    const double step = static_cast<double>(std::max(width, height)) / kBox;
    // The lower limit keeps thin strokes: 2 x 100 has a step of 5, and 2 / 5 would round to no
    // column at all.
    const int outWidth = std::clamp(static_cast<int>(std::lround(width / step)), 1, kBox);
    const int outHeight = std::clamp(static_cast<int>(std::lround(height / step)), 1, kBox);
    std::array<float, kBox * kBox> box{};
    double mass = 0;
    double massX = 0;
    double massY = 0;
    for (int oy = 0; oy < outHeight; ++oy) {
        const double sy0 = oy * step;
        // Rounding up can carry the last row or column past the crop: 32 x 60 has a step of 3 and
        // 11 columns, the last from 30 to 33, cut here to 32.
        const double sy1 = std::min<double>(height, (oy + 1) * step);
        for (int ox = 0; ox < outWidth; ++ox) {
            const double sx0 = ox * step;
            const double sx1 = std::min<double>(width, (ox + 1) * step);
            double sum = 0;
            double area = 0;
            for (int sy = static_cast<int>(sy0); sy < height && sy < sy1; ++sy) {
                // The share of the raster row inside this box pixel. With a step of 2.5 the second
                // pixel spans 2.5 to 5 and takes half of row 2 and all of rows 3 and 4.
                const double wy = std::min<double>(sy + 1, sy1) - std::max<double>(sy, sy0);
                for (int sx = static_cast<int>(sx0); sx < width && sx < sx1; ++sx) {
                    const double wx = std::min<double>(sx + 1, sx1) - std::max<double>(sx, sx0);
                    sum += wx * wy * raster.at(left + sx, top + sy);
                    area += wx * wy;
                }
            }
            // Divides by the area really covered, not by step * step, so that a pixel cut off at
            // the crop's edge is not paler than the rest.
            const double value = area > 0 ? sum / area : 0.0;
            box[static_cast<std::size_t>(oy * kBox + ox)] = static_cast<float>(value);
            mass += value;
            massX += value * ox;
            massY += value * oy;
        }
    }
    if (mass <= 0) {
        return image;
    }
    // Moves by whole pixels, so nothing is blurred again. A centre of mass at 4.5 gives 14 - 4.5 =
    // 9.5, rounded to a shift of 10.
    const int shiftX = static_cast<int>(std::lround(kCentre - massX / mass));
    const int shiftY = static_cast<int>(std::lround(kCentre - massY / mass));
    for (int oy = 0; oy < outHeight; ++oy) {
        const int y = oy + shiftY;
        // A lopsided digit can be pushed over the edge by centring its mass: with a shift of 12, a
        // row 19 would land on 31. Such pixels are dropped. Without the test they would be written
        // outside the image.
        if (y < 0 || y >= kDigitSide) {
            continue;
        }
        for (int ox = 0; ox < outWidth; ++ox) {
            const int x = ox + shiftX;
            if (x >= 0 && x < kDigitSide) {
                image[index(x, y, kDigitSide)] = box[static_cast<std::size_t>(oy * kBox + ox)];
            }
        }
    }
    return image;
}

DigitImage normaliseDigit(const Ink& ink, const Raster& raster, const Segment& segment) {
    // The segment's size without the pen's width, against the whole ink's
    // kRasterInkHeight.
    const double pen = 2 * kPenRadius;
    // The same measure as the reference in rasterise, height or a third of the width. The pen is
    // taken off because its width is the same at any zoom.
    const double size = std::max<double>(segment.bottom - segment.top - pen,
                                         (segment.right - segment.left - pen) / 3.0);
    // A digit half as high as the standard is drawn at twice the size, one a fifth as high at
    // kMaxZoom. A mere dot has no size left without the pen and keeps the first raster.
    const double zoom = size > 0 ? std::min(kRasterInkHeight / size, kMaxZoom) : 1.0;
    if (zoom < kLeastZoom) {
        return normaliseDigit(raster, segment);
    }
    // The whole ink is drawn again, not the crop enlarged, so the small digit's strokes get the
    // pen width of a full-sized one in place of thick, blurred lines.
    const std::optional<Raster> larger = rasterise(ink, zoom);
    if (!larger) {
        return normaliseDigit(raster, segment);
    }
    // The segment's box drawn larger holds the same ink, and the pen is no
    // wider, so it reaches no nearer the next digit.
    const auto scaled = [&](int at, bool up) {
        // Distances grow from the margin, not from the raster's edge: a column 10 past the margin
        // at a zoom of 2.5 lies 25 past it. Near sides round down and far sides up, so that
        // rounding does not trim the box.
        const double x = (at - kMargin) * zoom + kMargin;
        return static_cast<int>(up ? std::ceil(x) : std::floor(x));
    };
    return normaliseDigit(*larger,
                          Segment{scaled(segment.left, false), scaled(segment.right, true),
                                  scaled(segment.top, false), scaled(segment.bottom, true)});
}

}  // namespace horomi::handwriting
