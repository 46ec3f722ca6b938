/*
 * Turns bitmaps of digits back into pen strokes and lays strokes out as ink. traceStrokes()
 * enlarges the bitmap, cuts it to ink and paper, hollows out blobs, thins the rest to a skeleton
 * and walks that skeleton's edges into polylines; each stage needs the result of the one before.
 * writtenDigit() and writtenPair() trace their bitmaps this way and place the strokes in an area
 * through inkOf(). The strokes stay in the bitmap's pixel units until inkOf() scales them.
 */
#include "handwriting/testing/trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace horomi::handwriting::testing {

namespace {

// The scale of a traced MNIST digit (28 pixels) in the test area.
constexpr float kInkScale = 1.8f;

// Neighbours clockwise from north: the order of the thinning rule.
constexpr std::array<std::array<int, 2>, 8> kAround = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

// A bitmap of small values, stored row by row. Reading outside it gives 0, so neighbours can be
// looked up at the edges without a check; writing has no such guard and must stay inside.
class Grid {
public:
    Grid(int width, int height)
        : m_width(width), m_height(height), m_cells(static_cast<std::size_t>(width * height), 0) {}

    std::uint8_t get(int x, int y) const {
        return x < 0 || y < 0 || x >= m_width || y >= m_height ? 0 : m_cells[at(x, y)];
    }
    void set(int x, int y, std::uint8_t value) { m_cells[at(x, y)] = value; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    std::size_t at(int x, int y) const { return static_cast<std::size_t>(y * m_width + x); }
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_cells;
};

// Zhang and Suen's two-pass thinning, to a skeleton one pixel wide.
void thin(Grid& grid) {
    for (bool changed = true; changed;) {
        changed = false;
        for (int pass = 0; pass < 2; ++pass) {
            // Pixels are collected first and cleared after the scan, so that each decision in a
            // pass sees the same picture. Clearing at once would let the scan eat its way through
            // a stroke from one side.
            std::vector<std::array<int, 2>> remove;
            for (int y = 0; y < grid.height(); ++y) {
                for (int x = 0; x < grid.width(); ++x) {
                    if (!grid.get(x, y)) {
                        continue;
                    }
                    std::array<int, 8> p{};
                    for (std::size_t i = 0; i < 8; ++i) {
                        p[i] = grid.get(x + kAround[i][0], y + kAround[i][1]);
                    }
                    int count = 0;
                    int rises = 0;
                    for (std::size_t i = 0; i < 8; ++i) {
                        count += p[i];
                        // Counts the changes from paper to ink going round the pixel. Exactly one
                        // means that its neighbours form a single run, so taking the pixel out
                        // does not part them.
                        rises += p[i] == 0 && p[(i + 1) % 8] == 1;
                    }
                    // Indices 0, 2, 4 and 6 are north, east, south and west. The first pass peels
                    // pixels open to the south or east, or to both north and west, and the second
                    // the opposite sides, so that a stroke shrinks towards its middle.
                    const bool first = pass == 0
                                           ? p[0] * p[2] * p[4] == 0 && p[2] * p[4] * p[6] == 0
                                           : p[0] * p[2] * p[6] == 0 && p[0] * p[4] * p[6] == 0;
                    // A pixel with fewer than two neighbours is the end of a line and stays, or
                    // lines would shorten away; one with more than six lies too deep inside the
                    // ink.
                    if (count >= 2 && count <= 6 && rises == 1 && first) {
                        remove.push_back({x, y});
                    }
                }
            }
            for (const auto& [x, y] : remove) {
                grid.set(x, y, 0);
            }
            changed = changed || !remove.empty();
        }
    }
}

// Each ink pixel's distance to the nearest paper, in thirds of a pixel
// (the 3-4 chamfer: 3 across, 4 diagonally).
std::vector<int> distances(const Grid& grid) {
    const int w = grid.width();
    const int h = grid.height();
    // Greater than any distance these grids give, yet small enough that adding 4 cannot overflow
    // an int.
    constexpr int kFar = 1 << 20;
    std::vector<int> d(static_cast<std::size_t>(w * h));
    const auto at = [&](int x, int y) -> int& { return d[static_cast<std::size_t>(y * w + x)]; };
    const auto get = [&](int x, int y) {
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : at(x, y);
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            at(x, y) = grid.get(x, y) ? kFar : 0;
        }
    }
    // Two sweeps are enough: this one brings distances from the left and above, the next from the
    // right and below, and each looks only at neighbours it has already settled. A bar three
    // pixels wide gets 3, 6, 3 across. Outside the grid counts as paper, so ink at the border gets
    // 3.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (at(x, y)) {
                at(x, y) = std::min({at(x, y), get(x - 1, y) + 3, get(x, y - 1) + 3,
                                     get(x - 1, y - 1) + 4, get(x + 1, y - 1) + 4});
            }
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        for (int x = w - 1; x >= 0; --x) {
            if (at(x, y)) {
                at(x, y) = std::min({at(x, y), get(x + 1, y) + 3, get(x, y + 1) + 3,
                                     get(x + 1, y + 1) + 4, get(x - 1, y + 1) + 4});
            }
        }
    }
    return d;
}

// A loop written small with a bold pen fills up into a blob, and a blob
// thins to a dot or a dash: the loop a pen drew is lost. Where the ink is
// more than twice as thick as its strokes are elsewhere, its core is taken
// out, so that it thins to a ring again, as the pen went round it.
void openBlobs(Grid& grid) {
    // Thinned on a copy, since the grid itself must keep its full thickness for the distances.
    Grid skeleton = grid;
    thin(skeleton);
    const std::vector<int> d = distances(grid);
    std::vector<int> halfWidths;
    for (int y = 0; y < grid.height(); ++y) {
        for (int x = 0; x < grid.width(); ++x) {
            if (skeleton.get(x, y)) {
                halfWidths.push_back(d[static_cast<std::size_t>(y * grid.width() + x)]);
            }
        }
    }
    // Without ink there is no middle element to look up below.
    if (halfWidths.empty()) {
        return;
    }
    // The median half width stands for the pen's usual stroke; a few very thick places hardly move
    // it, as they would an average. nth_element puts only this one element in its sorted place,
    // which is all that is needed.
    const auto middle = halfWidths.begin() + static_cast<std::ptrdiff_t>(halfWidths.size() / 2);
    std::nth_element(halfWidths.begin(), middle, halfWidths.end());
    // With a median of 6, two pixels, the core is whatever lies deeper than 12, so a rim about
    // four pixels thick is left around the hole.
    const int core = 2 * std::max(*middle, 3);
    for (int y = 0; y < grid.height(); ++y) {
        for (int x = 0; x < grid.width(); ++x) {
            if (d[static_cast<std::size_t>(y * grid.width() + x)] > core) {
                grid.set(x, y, 0);
            }
        }
    }
}

unsigned bit(std::size_t direction) { return 1u << direction; }

// The skeleton's pixels per bitmap pixel.
constexpr int kFiner = 2;

// A skeleton pixel's centre in the bitmap's pixels.
std::array<float, 2> centreOf(int x, int y) {
    return {(static_cast<float>(x) + 0.5f) / kFiner, (static_cast<float>(y) + 0.5f) / kFiner};
}

int degree(const Grid& grid, int x, int y) {
    int count = 0;
    for (const auto& [dx, dy] : kAround) {
        count += grid.get(x + dx, y + dy) != 0;
    }
    return count;
}

}  // namespace

std::vector<Polyline> traceStrokes(const Raster& bitmap) {
    // The bitmap at twice its resolution (bilinear between pixel centres),
    // so that the small holes of MNIST's loops stay open when thinned.
    Grid grid(kFiner * bitmap.width, kFiner * bitmap.height);
    const auto coverage = [&](int x, int y) {
        // The samples at the border reach one pixel beyond the bitmap; they take the nearest edge
        // pixel instead.
        return bitmap.at(std::clamp(x, 0, bitmap.width - 1), std::clamp(y, 0, bitmap.height - 1));
    };
    for (int y = 0; y < grid.height(); ++y) {
        const float fy = (static_cast<float>(y) + 0.5f) / kFiner - 0.5f;
        // Rounds down rather than towards zero, as fy starts below 0: row 0 gives -0.25, so y0 is
        // -1 and wy 0.75. A plain cast would give row 0 and a negative weight.
        const int y0 = static_cast<int>(std::floor(fy));
        const float wy = fy - static_cast<float>(y0);
        for (int x = 0; x < grid.width(); ++x) {
            const float fx = (static_cast<float>(x) + 0.5f) / kFiner - 0.5f;
            const int x0 = static_cast<int>(std::floor(fx));
            const float wx = fx - static_cast<float>(x0);
            const float value =
                (1 - wy) * ((1 - wx) * coverage(x0, y0) + wx * coverage(x0 + 1, y0)) +
                wy * ((1 - wx) * coverage(x0, y0 + 1) + wx * coverage(x0 + 1, y0 + 1));
            grid.set(x, y, value >= 0.5f ? 1 : 0);
        }
    }
    // Has to come before thinning, which removes the thickness that this step judges by.
    openBlobs(grid);
    thin(grid);

    // Edges between neighbouring skeleton pixels, walked once each: the
    // pixel's bit i marks the edge towards kAround[i] as walked.
    Grid walked(grid.width(), grid.height());
    const auto walk = [&](int x, int y, std::size_t direction) {
        const int nx = x + kAround[direction][0];
        const int ny = y + kAround[direction][1];
        walked.set(x, y, static_cast<std::uint8_t>(walked.get(x, y) | bit(direction)));
        // The same edge seen from its other end: directions four apart are opposite, so north-east
        // (1) is marked as south-west (5) there. Without this mark the walk could turn straight
        // back.
        walked.set(nx, ny,
                   static_cast<std::uint8_t>(walked.get(nx, ny) | bit((direction + 4) % 8)));
    };
    const auto nextDirection = [&](int x, int y, std::size_t previous) {
        // Straight on first, then the turns that bend least; sideways steps
        // before diagonal ones when both are free.
        std::size_t best = 8;
        // The value 8 is no direction: as `previous` it means that the pen has no heading yet, as
        // a result that no unwalked edge is left here.
        int bestCost = std::numeric_limits<int>::max();
        for (std::size_t d = 0; d < 8; ++d) {
            if (!grid.get(x + kAround[d][0], y + kAround[d][1]) ||
                (walked.get(x, y) & bit(d)) != 0) {
                continue;
            }
            // The shorter way round the eight directions: from 0 to 7 is one step, not seven.
            const int turn =
                previous == 8
                    ? 0
                    : std::min<int>((8 + static_cast<int>(d) - static_cast<int>(previous)) % 8,
                                    (8 + static_cast<int>(previous) - static_cast<int>(d)) % 8);
            // Doubling the turn keeps the extra 1 for diagonals from outweighing it. Heading east
            // (2), straight on costs 0, either diagonal beside it 3 and a right angle 4. Equal
            // costs go to the lower direction.
            const int cost = turn * 2 + static_cast<int>(d % 2);
            if (cost < bestCost) {
                bestCost = cost;
                best = d;
            }
        }
        return best;
    };

    std::vector<Polyline> strokes;
    const auto traceFrom = [&](int x, int y) {
        // Starts a new stroke for each edge still unwalked at this pixel. Every step marks an
        // edge, so both loops come to an end, and no edge is drawn twice although strokes may
        // share a pixel. Going round a plain ring ends at its first pixel, which is then also the
        // last point.
        for (std::size_t d = nextDirection(x, y, 8); d != 8; d = nextDirection(x, y, 8)) {
            Polyline line{centreOf(x, y)};
            int cx = x;
            int cy = y;
            while (d != 8) {
                walk(cx, cy, d);
                cx += kAround[d][0];
                cy += kAround[d][1];
                line.push_back(centreOf(cx, cy));
                d = nextDirection(cx, cy, d);
            }
            strokes.push_back(std::move(line));
        }
    };
    // Ends of lines, then junctions, then whatever is left (closed loops).
    for (const auto& wanted :
         {std::array<int, 2>{1, 1}, std::array<int, 2>{3, 8}, std::array<int, 2>{0, 8}}) {
        for (int y = 0; y < grid.height(); ++y) {
            for (int x = 0; x < grid.width(); ++x) {
                const int d = degree(grid, x, y);
                if (grid.get(x, y) && d >= wanted[0] && d <= wanted[1]) {
                    traceFrom(x, y);
                }
            }
        }
    }
    // A lone pixel is a dot.
    for (int y = 0; y < grid.height(); ++y) {
        for (int x = 0; x < grid.width(); ++x) {
            // Such a pixel has no edge to walk, so the rounds above give it no stroke.
            if (grid.get(x, y) && degree(grid, x, y) == 0) {
                strokes.push_back({centreOf(x, y)});
            }
        }
    }
    return strokes;
}

Ink inkOf(const std::vector<Polyline>& strokes, float scale, float dx, float dy, float areaWidth,
          float areaHeight) {
    Ink ink;
    ink.areaWidth = areaWidth;
    ink.areaHeight = areaHeight;
    for (const Polyline& line : strokes) {
        for (const auto& [x, y] : line) {
            ink.xy.push_back(x * scale + dx);
            ink.xy.push_back(y * scale + dy);
        }
        // Counts points, not floats: a stroke of three points adds six values to xy and a size of
        // 3.
        ink.strokeSizes.push_back(static_cast<std::uint32_t>(line.size()));
    }
    return ink;
}

std::array<float, 2> horizontalExtent(const std::vector<Polyline>& strokes) {
    std::array<float, 2> extent{std::numeric_limits<float>::max(),
                                std::numeric_limits<float>::lowest()};
    for (const Polyline& line : strokes) {
        for (const auto& point : line) {
            extent[0] = std::min(extent[0], point[0]);
            extent[1] = std::max(extent[1], point[0]);
        }
    }
    return extent;
}

Ink writtenDigit(const Raster& bitmap) {
    // The height serves as the width too, so the bitmap is taken to be square. The image is
    // centred, not the ink in it: 28 pixels become 50.4 units.
    const float side = static_cast<float>(bitmap.height) * kInkScale;
    return inkOf(traceStrokes(bitmap), kInkScale, (kAreaWidth - side) / 2, (kAreaHeight - side) / 2,
                 kAreaWidth, kAreaHeight);
}

Ink writtenPair(const Raster& tens, const Raster& ones) {
    std::vector<Polyline> left = traceStrokes(tens);
    std::vector<Polyline> right = traceStrokes(ones);
    const std::array<float, 2> a = horizontalExtent(left);
    const std::array<float, 2> b = horizontalExtent(right);
    const float gap = static_cast<float>(tens.height) / 7;
    // Moves the ones' left edge to `gap` beyond the tens' right edge. For bitmaps 28 high the gap
    // is 4 pixels: tens ending at 18 and ones starting at 9 give a shift of 13, so the ones start
    // at 22.
    const float shift = a[1] + gap - b[0];
    for (Polyline& line : right) {
        for (auto& point : line) {
            point[0] += shift;
        }
    }
    // The tens' strokes come first, as a pen would write them.
    left.insert(left.end(), right.begin(), right.end());
    const float areaWidth = kAreaWidth * 1.5f;
    const float width = (a[1] - a[0] + gap + b[1] - b[0]) * kInkScale;
    // Here the ink itself is centred across the area, so the tens' own left margin is taken off;
    // downwards the whole image is centred.
    return inkOf(left, kInkScale, (areaWidth - width) / 2 - a[0] * kInkScale,
                 (kAreaHeight - static_cast<float>(tens.height) * kInkScale) / 2, areaWidth,
                 kAreaHeight);
}

}  // namespace horomi::handwriting::testing
