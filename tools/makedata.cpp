// Writes the 13 pictures of the resource bundle into a directory, or the
// application icon at the sizes of the desktop's icon theme:
//
//     pintamo_makedata <directory>
//     pintamo_makedata --icons <directory>
//
// The output is deterministic: the only randomness comes from a seeded
// generator of our own. The PNG files are encoded here rather than with
// QImageWriter, because every picture needs an exact pixel format in its
// header (1-bit grey, grey with alpha, RGB without alpha) that Qt's writer
// does not always choose.

#include "pngchunk.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Deterministic random numbers (SplitMix64).

class Random
{
public:
    explicit Random(quint64 seed) : state(seed) {}

    quint64 next()
    {
        quint64 z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double real() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

    double range(double low, double high) { return low + (high - low) * real(); }

private:
    quint64 state;
};

// ---------------------------------------------------------------------------
// PNG encoding.

enum PngColourType { PngGrey = 0, PngRgb = 2, PngGreyAlpha = 4, PngRgba = 6 };

// `rows` holds the packed scan lines, top to bottom, without filter bytes.
QByteArray encode_png(int width, int height, int bitDepth, PngColourType colourType,
                      const std::vector<QByteArray>& rows)
{
    QByteArray header;
    pngchunk::append_be32(&header, quint32(width));
    pngchunk::append_be32(&header, quint32(height));
    header.append(char(bitDepth));
    header.append(char(colourType));
    header.append(char(0)); // deflate
    header.append(char(0)); // adaptive filtering
    header.append(char(0)); // not interlaced

    QByteArray raw;
    for (const QByteArray& row : rows) {
        raw.append(char(0)); // filter "none" on every line
        raw.append(row);
    }
    // qCompress() prefixes the zlib stream with its length in 4 bytes.
    const QByteArray zlib = qCompress(raw, 9).mid(4);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append(pngchunk::chunk("IHDR", header));
    png.append(pngchunk::chunk("IDAT", zlib));
    png.append(pngchunk::chunk("IEND", QByteArray()));
    return png;
}

bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A 1-bit greyscale PNG; `black(x, y)` tells which pixels are black (sample 0).
template <typename BlackAt>
QByteArray encode_bilevel(int width, int height, BlackAt black)
{
    std::vector<QByteArray> rows;
    for (int y = 0; y < height; ++y) {
        QByteArray row((width + 7) / 8, char(0));
        for (int x = 0; x < width; ++x)
            if (!black(x, y))
                row[x / 8] = char(quint8(row[x / 8]) | (0x80 >> (x % 8)));
        rows.push_back(row);
    }
    return encode_png(width, height, 1, PngGrey, rows);
}

// An 8-bit RGBA PNG (straight alpha) of an ARGB image.
QByteArray encode_rgba(const QImage& image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<QByteArray> rows;
    for (int y = 0; y < rgba.height(); ++y)
        rows.emplace_back(reinterpret_cast<const char*>(rgba.constScanLine(y)), rgba.width() * 4);
    return encode_png(rgba.width(), rgba.height(), 8, PngRgba, rows);
}

// An 8-bit RGB PNG of an opaque image.
QByteArray encode_rgb(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::vector<QByteArray> rows;
    for (int y = 0; y < rgb.height(); ++y)
        rows.emplace_back(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    return encode_png(rgb.width(), rgb.height(), 8, PngRgb, rows);
}

// ---------------------------------------------------------------------------
// Monotone cubic interpolation (Fritsch-Carlson): between two knots the curve
// stays between their values, so interpolated rows never overshoot.

class MonotoneCurve
{
public:
    struct Knot { double x, y; };

    explicit MonotoneCurve(std::vector<Knot> knots) : k(std::move(knots))
    {
        const size_t n = k.size();
        slope.assign(n, 0.0);
        std::vector<double> secant(n - 1);
        for (size_t i = 0; i + 1 < n; ++i)
            secant[i] = (k[i + 1].y - k[i].y) / (k[i + 1].x - k[i].x);
        slope[0] = secant[0];
        slope[n - 1] = secant[n - 2];
        for (size_t i = 1; i + 1 < n; ++i) {
            if (secant[i - 1] * secant[i] <= 0.0)
                continue;
            const double h0 = k[i].x - k[i - 1].x;
            const double h1 = k[i + 1].x - k[i].x;
            const double w0 = 2 * h1 + h0;
            const double w1 = h1 + 2 * h0;
            slope[i] = (w0 + w1) / (w0 / secant[i - 1] + w1 / secant[i]);
        }
    }

    double operator()(double x) const
    {
        if (x <= k.front().x)
            return k.front().y;
        if (x >= k.back().x)
            return k.back().y;
        size_t i = 0;
        while (k[i + 1].x < x)
            ++i;
        const double h = k[i + 1].x - k[i].x;
        const double t = (x - k[i].x) / h;
        const double t2 = t * t, t3 = t2 * t;
        return (2 * t3 - 3 * t2 + 1) * k[i].y + (t3 - 2 * t2 + t) * h * slope[i]
            + (-2 * t3 + 3 * t2) * k[i + 1].y + (t3 - t2) * h * slope[i + 1];
    }

private:
    std::vector<Knot> k;
    std::vector<double> slope;
};

// ---------------------------------------------------------------------------
// The mushroom silhouettes.

// A silhouette stored as one black run per row: columns first..last.
struct Run { int first, last; };
using Silhouette = std::vector<Run>;

// Rows of the 128 x 128 silhouette that are fixed exactly (row, first, last).
struct OutlineRow { int row, first, last; };

std::vector<OutlineRow> small_outline()
{
    std::vector<OutlineRow> rows = {
        {0, 51, 71},   {2, 41, 81},   {4, 36, 87},   {8, 28, 95},   {12, 22, 101},
        {16, 18, 106}, {20, 14, 110}, {24, 11, 114}, {28, 9, 117},  {32, 7, 119},
        {36, 5, 121},  {40, 3, 123},  {44, 2, 124},  {48, 1, 126},
    };
    for (int row = 53; row <= 61; ++row)
        rows.push_back({row, 0, 127});
    rows.insert(rows.end(), {{63, 0, 126}, {65, 1, 125}, {67, 3, 124}, {69, 5, 121},
                             {71, 8, 118}, {73, 13, 111}, {74, 17, 104}, {75, 25, 90}});
    for (int row = 76; row <= 84; ++row)
        rows.push_back({row, 41, 86});
    rows.insert(rows.end(), {{90, 41, 87},   {96, 40, 88},   {102, 39, 90},  {108, 37, 91},
                             {111, 36, 92},  {116, 36, 92},  {118, 37, 91},  {120, 38, 90},
                             {122, 40, 89},  {124, 44, 86},  {126, 50, 80},  {127, 56, 73}});
    return rows;
}

// Knots taken from the small outline are whole small pixels apart, which
// would show as dents at four times the scale. Each of them may move by up
// to half a small pixel towards the straight line through its neighbours;
// the `fixed` knots stay where they are. Returns all knots sorted by row.
std::vector<MonotoneCurve::Knot> smoothed(const std::vector<MonotoneCurve::Knot>& loose,
                                          const std::vector<MonotoneCurve::Knot>& fixed)
{
    struct Entry { MonotoneCurve::Knot knot; double original; bool movable; };
    std::vector<Entry> entries;
    for (const MonotoneCurve::Knot& k : loose)
        entries.push_back({k, k.y, true});
    for (const MonotoneCurve::Knot& k : fixed)
        entries.push_back({k, k.y, false});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.knot.x < b.knot.x; });

    const double tolerance = 1.8;
    for (int pass = 0; pass < 200; ++pass)
        for (size_t i = 1; i + 1 < entries.size(); ++i) {
            if (!entries[i].movable)
                continue;
            const MonotoneCurve::Knot& a = entries[i - 1].knot;
            const MonotoneCurve::Knot& b = entries[i + 1].knot;
            MonotoneCurve::Knot& k = entries[i].knot;
            const double line = a.y + (b.y - a.y) * (k.x - a.x) / (b.x - a.x);
            k.y = std::clamp(0.5 * (k.y + line), entries[i].original - tolerance, entries[i].original + tolerance);
        }
    std::vector<MonotoneCurve::Knot> knots;
    for (const Entry& e : entries)
        knots.push_back(e.knot);
    return knots;
}

// The 512 x 512 silhouette, drawn from a smooth outline. Knots are in large
// pixels; an edge at x passes between the pixels x - 1 and x, and a row is
// sampled at its centre. The knots follow the small outline at four times
// its scale, with the finer features the large picture shows on its own:
// a narrow flat top (columns 223-268 on row 0), full width exactly on rows
// 218-243 and a straight stem top (columns 164-349 on rows 304-339).
Silhouette large_silhouette()
{
    std::vector<MonotoneCurve::Knot> left, right;
    for (const OutlineRow& r : small_outline()) {
        if ((r.row >= 53 && r.row <= 61) || (r.row >= 76 && r.row <= 84))
            continue;
        left.push_back({4.0 * r.row + 2, 4.0 * r.first});
        right.push_back({4.0 * r.row + 2, 4.0 * r.last + 4});
    }
    // The flat top, the full-width band, the straight stem top and the foot.
    const std::vector<MonotoneCurve::Knot> fixedLeft = {
        {0.5, 223}, {217.5, 1}, {218.5, 0}, {243.5, 0}, {304.5, 164}, {339.5, 164}, {512, 236}};
    const std::vector<MonotoneCurve::Knot> fixedRight = {
        {0.5, 269}, {214, 511}, {218.5, 512}, {243.5, 512}, {244.5, 511}, {304.5, 350}, {339.5, 350}, {512, 284}};
    const MonotoneCurve leftEdge(smoothed(left, fixedLeft)), rightEdge(smoothed(right, fixedRight));
    Silhouette runs(512);
    for (int y = 0; y < 512; ++y) {
        const double centre = y + 0.5;
        runs[y].first = std::clamp(int(std::ceil(leftEdge(centre) - 0.5)), 0, 511);
        runs[y].last = std::clamp(int(std::floor(rightEdge(centre) - 0.5)), 0, 511);
    }
    return runs;
}

// Black cells of the large silhouette reduced by four: a cell is black when
// more than half of its 16 pixels are.
std::vector<std::vector<bool>> downsample(const Silhouette& large)
{
    std::vector<std::vector<bool>> cells(128, std::vector<bool>(128, false));
    for (int cy = 0; cy < 128; ++cy)
        for (int cx = 0; cx < 128; ++cx) {
            int count = 0;
            for (int y = 4 * cy; y < 4 * cy + 4; ++y)
                count += std::max(0, std::min(large[y].last, 4 * cx + 3) - std::max(large[y].first, 4 * cx) + 1);
            cells[cy][cx] = count > 8;
        }
    return cells;
}

// The 128 x 128 silhouette: the fixed rows exactly; the rows between them
// taken from the reduced large silhouette, kept between their neighbours.
Silhouette small_silhouette(const Silhouette& large)
{
    const auto cells = downsample(large);
    Silhouette runs(128);
    for (int y = 0; y < 128; ++y) {
        const auto& row = cells[y];
        const auto firstBlack = std::find(row.begin(), row.end(), true);
        const auto lastBlack = std::find(row.rbegin(), row.rend(), true);
        runs[y] = {int(firstBlack - row.begin()), int(row.rend() - lastBlack) - 1};
    }
    const std::vector<OutlineRow> fixed = small_outline();
    for (size_t i = 0; i < fixed.size(); ++i) {
        runs[fixed[i].row] = {fixed[i].first, fixed[i].last};
        if (i + 1 == fixed.size())
            break;
        const OutlineRow& a = fixed[i];
        const OutlineRow& b = fixed[i + 1];
        for (int y = a.row + 1; y < b.row; ++y) {
            runs[y].first = std::clamp(runs[y].first, std::min(a.first, b.first), std::max(a.first, b.first));
            runs[y].last = std::clamp(runs[y].last, std::min(a.last, b.last), std::max(a.last, b.last));
        }
    }
    return runs;
}

QByteArray encode_silhouette(const Silhouette& runs)
{
    const int size = int(runs.size());
    return encode_bilevel(size, size, [&](int x, int y) { return x >= runs[y].first && x <= runs[y].last; });
}

// ---------------------------------------------------------------------------
// The marching-ants pattern: diagonal stripes four pixels wide.

QByteArray encode_worm()
{
    return encode_bilevel(8, 8, [](int u, int v) { return (u + v + 1) % 8 >= 4; });
}

// ---------------------------------------------------------------------------
// The relief map: a blurred black mushroom on mid grey, 64 x 64.

// Columns inside the level-52 outline, rows 6 to 57 (row, first, last); the
// rows between two listed rows are interpolated.
std::vector<OutlineRow> relief_outline()
{
    const std::vector<OutlineRow> listed = {
        {6, 30, 32},  {7, 23, 38},  {8, 21, 41},  {10, 17, 45}, {12, 14, 48}, {14, 13, 50},
        {16, 11, 51}, {18, 10, 53}, {20, 9, 54},  {22, 8, 55},  {24, 7, 56},  {31, 7, 56},
        {32, 8, 55},  {33, 8, 55},  {34, 9, 53},  {35, 11, 51}, {36, 15, 44}, {37, 21, 42},
        {38, 22, 41}, {39, 22, 41}, {40, 23, 41}, {43, 23, 41}, {44, 22, 41}, {46, 22, 41},
        {47, 22, 42}, {48, 22, 42}, {49, 21, 42}, {51, 21, 42}, {52, 22, 42}, {53, 22, 42},
        {54, 22, 41}, {55, 23, 40}, {56, 25, 39}, {57, 30, 33}};
    std::vector<OutlineRow> rows;
    for (size_t i = 0; i < listed.size(); ++i) {
        rows.push_back(listed[i]);
        if (i + 1 == listed.size())
            break;
        const OutlineRow& a = listed[i];
        const OutlineRow& b = listed[i + 1];
        for (int y = a.row + 1; y < b.row; ++y) {
            const double t = double(y - a.row) / (b.row - a.row);
            rows.push_back({y, int(std::lround(a.first + t * (b.first - a.first))),
                            int(std::lround(a.last + t * (b.last - a.last)))});
        }
    }
    return rows;
}

// Grey across the blurred edge as a function of the signed distance from the
// outline (negative inside). It crosses level 52 between -0.5 and 0.5, the
// closest a pixel centre can be to the outline.
double edge_profile(double d)
{
    static const double table[][2] = {
        {-6.5, 0},  {-5.5, 1},  {-4.5, 2},  {-3.5, 7},   {-2.5, 13},  {-1.5, 22},  {-0.5, 37},
        {0.5, 54},  {1.5, 72},  {2.5, 86},  {3.5, 96},   {4.5, 101},  {5.5, 104},  {6.5, 104.5}};
    const int n = int(sizeof table / sizeof table[0]);
    if (d <= table[0][0])
        return table[0][1];
    for (int i = 1; i < n; ++i)
        if (d <= table[i][0]) {
            const double t = (d - table[i - 1][0]) / (table[i][0] - table[i - 1][0]);
            return table[i - 1][1] + t * (table[i][1] - table[i - 1][1]);
        }
    return table[n - 1][1];
}

int relief_alpha(int x, int y, int size)
{
    const bool cornerX = (x == 0 || x == size - 1);
    const bool cornerY = (y == 0 || y == size - 1);
    if (cornerX && cornerY)
        return 247;
    static const int ring[] = {250, 252, 253, 254};
    const int distance = std::min({x, y, size - 1 - x, size - 1 - y});
    return distance < 4 ? ring[distance] : 255;
}

QByteArray encode_relief()
{
    const int size = 64;
    const double background = 104.5;
    std::vector<std::vector<bool>> inside(size, std::vector<bool>(size, false));
    for (const OutlineRow& r : relief_outline())
        for (int x = r.first; x <= r.last; ++x)
            inside[r.row][x] = true;

    // Lowest cap row above each column (the cap ends where the stem begins),
    // for the soft shadow under the cap.
    const int stemTop = 37;
    std::vector<int> capBottom(size, -1);
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < stemTop; ++y)
            if (inside[y][x])
                capBottom[x] = y;

    Random random(0x6D6F726Cull);
    std::vector<QByteArray> rows;
    for (int y = 0; y < size; ++y) {
        QByteArray row;
        for (int x = 0; x < size; ++x) {
            double nearest = 1e9;
            for (int v = 0; v < size; ++v)
                for (int u = 0; u < size; ++u)
                    if (inside[v][u] != inside[y][x])
                        nearest = std::min(nearest, std::hypot(u - x, v - y));
            const double d = inside[y][x] ? 0.5 - nearest : nearest - 0.5;
            double grey = edge_profile(d);

            if (!inside[y][x]) {
                // Soft shadow: darkness fading over about 12 rows below the
                // cap, averaged over neighbouring columns so its sides are soft.
                double shade = 0;
                for (int u = x - 3; u <= x + 3; ++u) {
                    if (u < 0 || u >= size || capBottom[u] < 0 || y <= capBottom[u])
                        continue;
                    const double t = std::clamp((y - capBottom[u] - 1) / 13.0, 0.0, 1.0);
                    shade += (1 - t * t * (3 - 2 * t)) / 7;
                }
                grey = std::min(grey, background - (background - 56) * shade);
                // Faint noise of the background, away from the figure.
                const double noise = double(random.next() % 2 + random.next() % 2 + random.next() % 2) - 1.5;
                grey += noise * std::clamp((d - 3.5) / 2, 0.0, 1.0);
            }
            row.append(char(std::clamp(int(std::lround(grey)), 0, 255)));
            row.append(char(relief_alpha(x, y, size)));
        }
        rows.push_back(row);
    }
    return encode_png(size, size, 8, PngGreyAlpha, rows);
}

// ---------------------------------------------------------------------------
// Drawings: the tool icons, the application icon and the splash.

QImage transparent_canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A side-view mushroom filling `box`: a domed cap over a short stem, with a
// dark outline of width `line` and, if `spots` is set, white spots on the cap.
void draw_mushroom(QPainter& p, const QRectF& box, const QColor& cap, const QColor& stem, double line,
                   bool spots)
{
    const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
    auto at = [&](double u, double v) { return QPointF(x + u * w, y + v * h); };
    const QColor outline = cap.darker(260);

    QPainterPath stemPath;
    stemPath.moveTo(at(0.34, 0.52));
    stemPath.cubicTo(at(0.33, 0.70), at(0.28, 0.84), at(0.30, 0.93));
    stemPath.cubicTo(at(0.33, 1.0), at(0.67, 1.0), at(0.70, 0.93));
    stemPath.cubicTo(at(0.72, 0.84), at(0.67, 0.70), at(0.66, 0.52));
    stemPath.closeSubpath();
    QLinearGradient stemShade(at(0.3, 0), at(0.7, 0));
    stemShade.setColorAt(0, stem.lighter(108));
    stemShade.setColorAt(1, stem.darker(125));
    p.setPen(QPen(stem.darker(220), line));
    p.setBrush(stemShade);
    p.drawPath(stemPath);

    QPainterPath capPath;
    capPath.moveTo(at(0.0, 0.54));
    capPath.cubicTo(at(0.0, 0.18), at(0.22, 0.0), at(0.5, 0.0));
    capPath.cubicTo(at(0.78, 0.0), at(1.0, 0.18), at(1.0, 0.54));
    capPath.cubicTo(at(0.85, 0.64), at(0.15, 0.64), at(0.0, 0.54));
    capPath.closeSubpath();
    QRadialGradient capShade(at(0.38, 0.16), 0.75 * w);
    capShade.setColorAt(0, cap.lighter(135));
    capShade.setColorAt(0.55, cap);
    capShade.setColorAt(1, cap.darker(150));
    p.setPen(QPen(outline, line));
    p.setBrush(capShade);
    p.drawPath(capPath);

    if (spots) {
        p.save();
        p.setClipPath(capPath, Qt::IntersectClip);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 250, 240));
        const double spot[][3] = {{0.50, 0.14, 0.10}, {0.24, 0.30, 0.08}, {0.76, 0.30, 0.085},
                                  {0.55, 0.40, 0.06}, {0.08, 0.48, 0.05}, {0.92, 0.47, 0.05}};
        for (const auto& s : spot)
            p.drawEllipse(at(s[0], s[1]), s[2] * w, s[2] * w * 0.85);
        p.restore();
    }
}

// Move: a spotted mushroom with an arrowhead on each of its four sides.
QImage draw_move_icon()
{
    QImage image = transparent_canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw_mushroom(p, QRectF(6.0, 6.0, 12, 12.5), QColor(214, 34, 30), QColor(245, 236, 214), 0.8, true);

    // One arrow pointing up, tip at the origin: a head and a short shaft.
    QPainterPath head;
    head.moveTo(0, -4.6);
    head.lineTo(4.0, -0.4);
    head.lineTo(1.1, -0.4);
    head.lineTo(1.1, 1.6);
    head.lineTo(-1.1, 1.6);
    head.lineTo(-1.1, -0.4);
    head.lineTo(-4.0, -0.4);
    head.closeSubpath();
    p.setPen(QPen(Qt::white, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(20, 20, 20));
    const QPointF tips[] = {{12, 0.8}, {23.2, 12}, {12, 23.2}, {0.8, 12}};
    for (int i = 0; i < 4; ++i) {
        QTransform place;
        place.translate(tips[i].x(), tips[i].y());
        place.rotate(90.0 * i);
        place.translate(0, 4.6);
        p.drawPath(place.map(head));
    }
    return image;
}

// Brush: a plain mushroom, brown cap, standing on its own.
QImage draw_brush_icon()
{
    QImage image = transparent_canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw_mushroom(p, QRectF(1.5, 2.0, 21, 20.5), QColor(176, 98, 40), QColor(240, 228, 200), 1.1, false);
    return image;
}

// Text: a short word in black letters.
QImage draw_text_icon()
{
    QImage image = transparent_canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    QPainterPath word;
    word.addText(0, 0, font, "abc");
    const QRectF bounds = word.boundingRect();
    word.translate(12 - bounds.center().x(), 12 - bounds.center().y());
    // A faint light rim keeps the letters readable on a dark tool bar.
    p.strokePath(word, QPen(QColor(255, 255, 255, 170), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(word, Qt::black);
    return image;
}

// Eyedropper: a pipette, tip down to the left, with a drop below the tip.
QImage draw_eye_icon()
{
    QImage image = transparent_canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(13.5, 10.5);
    p.rotate(-45);
    // Local frame: the pipette lies along x, tip at negative x.
    QPainterPath glass;
    glass.moveTo(-10.3, 0);
    glass.lineTo(-7, -1.4);
    glass.lineTo(3, -1.9);
    glass.lineTo(3, 1.9);
    glass.lineTo(-7, 1.4);
    glass.closeSubpath();
    p.setPen(QPen(QColor(40, 60, 80), 0.9));
    p.setBrush(QColor(200, 228, 245));
    p.drawPath(glass);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 110, 220));
    p.drawRect(QRectF(-8.5, -0.9, 7, 1.8));
    p.setPen(QPen(QColor(30, 30, 30), 0.9));
    p.setBrush(QColor(90, 90, 100));
    p.drawRoundedRect(QRectF(2.5, -3.2, 2.4, 6.4), 0.8, 0.8);
    QLinearGradient bulb(0, -3.5, 0, 3.5);
    bulb.setColorAt(0, QColor(90, 90, 96));
    bulb.setColorAt(1, QColor(20, 20, 24));
    p.setBrush(bulb);
    p.drawRoundedRect(QRectF(4.6, -3.0, 7.4, 6.0), 3.0, 3.0);
    p.resetTransform();
    QPainterPath drop;
    drop.moveTo(5.4, 19.6);
    drop.cubicTo(7.0, 21.5, 7.1, 23.2, 5.4, 23.4);
    drop.cubicTo(3.7, 23.2, 3.8, 21.5, 5.4, 19.6);
    p.setPen(QPen(QColor(20, 60, 140), 0.7));
    p.setBrush(QColor(30, 110, 220));
    p.drawPath(drop);
    return image;
}

// Marquee: a dashed rectangle, black dashes on white so it shows on any bar.
QImage draw_marquee_icon()
{
    QImage image = transparent_canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(2.5, 4.5, 19, 15);
    p.setBrush(QColor(120, 170, 230, 70));
    p.setPen(QPen(Qt::white, 1.0));
    p.drawRect(frame);
    QPen dashes(Qt::black, 1.0, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashes.setDashPattern({3, 2});
    p.setPen(dashes);
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
    return image;
}

// Lasso: a rope loop with its end trailing down to the left.
QImage draw_lasso_icon()
{
    QImage image = transparent_canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath rope;
    rope.moveTo(8.0, 13.5);
    rope.cubicTo(1.0, 11.0, 4.0, 2.5, 13.5, 2.5);
    rope.cubicTo(22.5, 2.5, 24.0, 10.0, 17.5, 13.0);
    rope.cubicTo(14.0, 14.6, 10.0, 14.2, 8.0, 13.5);
    rope.cubicTo(6.0, 15.5, 9.5, 18.0, 6.5, 20.0);
    rope.cubicTo(4.5, 21.3, 3.5, 21.0, 2.5, 22.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(90, 55, 20), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(rope);
    p.setPen(QPen(QColor(222, 176, 104), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(rope);
    p.setPen(QPen(QColor(90, 55, 20), 0.8));
    p.setBrush(QColor(200, 150, 80));
    p.drawEllipse(QPointF(8.0, 13.5), 1.9, 1.9);
    return image;
}

// A four-pointed sparkle of radius r centred at c.
void draw_sparkle(QPainter& p, const QPointF& c, double r)
{
    QPainterPath star;
    const double waist = 0.28 * r;
    star.moveTo(c.x(), c.y() - r);
    star.quadTo(c.x() + waist * 0.3, c.y() - waist * 0.3, c.x() + r, c.y());
    star.quadTo(c.x() + waist * 0.3, c.y() + waist * 0.3, c.x(), c.y() + r);
    star.quadTo(c.x() - waist * 0.3, c.y() + waist * 0.3, c.x() - r, c.y());
    star.quadTo(c.x() - waist * 0.3, c.y() - waist * 0.3, c.x(), c.y() - r);
    p.drawPath(star);
}

// Magic wand: a black wand with a white tip and golden sparkles.
QImage draw_wand_icon()
{
    QImage image = transparent_canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(15, 15, 15), 3.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.0, 21.0), QPointF(14.0, 10.0));
    p.setPen(QPen(QColor(60, 60, 60), 3.4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(14.0, 10.0), QPointF(15.6, 8.4));
    p.setPen(QPen(QColor(250, 250, 250), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14.4, 9.6), QPointF(16.6, 7.4));
    p.setPen(QPen(QColor(170, 110, 0), 0.7));
    p.setBrush(QColor(255, 214, 40));
    draw_sparkle(p, QPointF(18.8, 5.0), 4.6);
    draw_sparkle(p, QPointF(9.0, 4.6), 2.8);
    draw_sparkle(p, QPointF(20.4, 14.6), 2.6);
    return image;
}

// Pencil: a yellow pencil, point down to the left, a small spotted mushroom
// cap where the eraser would be.
QImage draw_pencil_icon()
{
    QImage image = transparent_canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(12, 12);
    p.rotate(-45);
    // Local frame: the pencil lies along x, point at negative x.
    QPainterPath wood;
    wood.moveTo(-11.0, 0);
    wood.lineTo(-6.5, -2.4);
    wood.lineTo(-6.5, 2.4);
    wood.closeSubpath();
    p.setPen(QPen(QColor(90, 60, 30), 0.7));
    p.setBrush(QColor(236, 200, 150));
    p.drawPath(wood);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawPolygon(QPolygonF({QPointF(-11.0, 0), QPointF(-9.3, -0.9), QPointF(-9.3, 0.9)}));
    QLinearGradient body(0, -2.4, 0, 2.4);
    body.setColorAt(0, QColor(255, 222, 80));
    body.setColorAt(1, QColor(220, 160, 20));
    p.setPen(QPen(QColor(120, 80, 0), 0.7));
    p.setBrush(body);
    p.drawRect(QRectF(-6.5, -2.4, 12.5, 4.8));
    p.resetTransform();
    draw_mushroom(p, QRectF(14.0, 1.5, 9, 8.5), QColor(214, 34, 30), QColor(245, 236, 214), 0.7, true);
    return image;
}

// Eraser: a pink block rubbing out the lower half of a faded mushroom.
QImage draw_eraser_icon()
{
    QImage image = transparent_canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(0.45);
    draw_mushroom(p, QRectF(1.5, 1.5, 13, 12.5), QColor(176, 98, 40), QColor(240, 228, 200), 0.8, false);
    p.setOpacity(1.0);
    p.translate(14.5, 15.5);
    p.rotate(-35);
    QLinearGradient rubber(0, -4, 0, 4);
    rubber.setColorAt(0, QColor(255, 170, 190));
    rubber.setColorAt(1, QColor(220, 100, 130));
    p.setPen(QPen(QColor(110, 40, 60), 0.8));
    p.setBrush(rubber);
    p.drawRoundedRect(QRectF(-7.5, -4.0, 15, 8), 1.6, 1.6);
    p.setBrush(QColor(90, 120, 200));
    p.drawRect(QRectF(1.5, -4.0, 3.2, 8));
    return image;
}

// Fill: a tipped bucket pouring a red drop, the colour of the fly agaric.
QImage draw_fill_icon()
{
    QImage image = transparent_canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.save();
    p.translate(10.5, 10.5);
    p.rotate(-30);
    QLinearGradient tin(-6, 0, 6, 0);
    tin.setColorAt(0, QColor(230, 230, 235));
    tin.setColorAt(1, QColor(140, 140, 150));
    p.setPen(QPen(QColor(50, 50, 60), 0.9));
    p.setBrush(tin);
    QPainterPath bucket;
    bucket.moveTo(-6.5, -5.5);
    bucket.lineTo(6.5, -5.5);
    bucket.lineTo(5.0, 7.0);
    bucket.lineTo(-5.0, 7.0);
    bucket.closeSubpath();
    p.drawPath(bucket);
    p.setBrush(QColor(214, 34, 30));
    p.drawEllipse(QRectF(-6.5, -7.3, 13, 3.6));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(-6.0, -12.0, 12, 12), 0, 180 * 16);
    p.restore();
    QPainterPath drop;
    drop.moveTo(19.0, 12.5);
    drop.cubicTo(21.6, 16.0, 21.8, 19.0, 19.0, 19.4);
    drop.cubicTo(16.2, 19.0, 16.4, 16.0, 19.0, 12.5);
    p.setPen(QPen(QColor(110, 10, 10), 0.7));
    p.setBrush(QColor(214, 34, 30));
    p.drawPath(drop);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 250, 240));
    p.drawEllipse(QPointF(18.2, 17.0), 0.9, 0.8);
    return image;
}

// Line: a brown stroke from corner to corner with a cream dot at each end.
QImage draw_line_icon()
{
    QImage image = transparent_canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 170), 4.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 20), QPointF(20, 4));
    p.setPen(QPen(QColor(176, 98, 40), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 20), QPointF(20, 4));
    p.setPen(QPen(QColor(68, 38, 15), 0.8));
    p.setBrush(QColor(245, 236, 214));
    p.drawEllipse(QPointF(4, 20), 2.4, 2.4);
    p.drawEllipse(QPointF(20, 4), 2.4, 2.4);
    return image;
}

// The shapes: a brown outline filled with the mushroom stem's cream.
void draw_shape_style(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(176, 98, 40), 2.2));
    p.setBrush(QColor(245, 236, 214));
}

QImage draw_rectangle_icon()
{
    QImage image = transparent_canvas(24, 24);
    QPainter p(&image);
    draw_shape_style(p);
    p.drawRect(QRectF(3.0, 5.0, 18, 14));
    return image;
}

QImage draw_ellipse_icon()
{
    QImage image = transparent_canvas(24, 24);
    QPainter p(&image);
    draw_shape_style(p);
    p.drawEllipse(QRectF(2.5, 4.5, 19, 15));
    return image;
}

// Gradient: a square fading from the fly agaric's red to its spots' white.
QImage draw_gradient_icon()
{
    QImage image = transparent_canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fade(3, 3, 21, 21);
    fade.setColorAt(0, QColor(214, 34, 30));
    fade.setColorAt(1, QColor(255, 250, 240));
    p.setPen(QPen(QColor(82, 13, 12), 1.0));
    p.setBrush(fade);
    p.drawRoundedRect(QRectF(3.0, 3.0, 18, 18), 2.0, 2.0);
    return image;
}

// The application icon: a red fly agaric with white spots, `size` pixels
// square. It is laid out on a 32 x 32 grid scaled to the size, so every size
// shows the same picture.
QImage draw_application_icon(int size)
{
    QImage image = transparent_canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    QRadialGradient ground(16, 29.5, 12);
    ground.setColorAt(0, QColor(40, 90, 30, 160));
    ground.setColorAt(1, QColor(40, 90, 30, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawEllipse(QPointF(16, 29.5), 12, 2.5);
    draw_mushroom(p, QRectF(1.5, 2.0, 29, 28), QColor(222, 30, 26), QColor(248, 240, 222), 1.2, true);
    return image;
}

// The splash: mushrooms in a meadow at dusk under the program's name. The
// top and bottom of the left side stay dark and plain, so the white start-up
// dots show wherever the splash places them.
QImage draw_splash()
{
    const int width = 650, height = 300;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0.0, QColor(22, 24, 66));
    sky.setColorAt(0.55, QColor(70, 48, 112));
    sky.setColorAt(0.85, QColor(196, 104, 96));
    p.fillRect(0, 0, width, height, sky);

    Random random(0x73706C61ull);
    p.setPen(Qt::NoPen);
    const QRectF messageArea(0, 0, 240, 28); // left free for the start-up dots
    for (int i = 0; i < 70; ++i) {
        const QPointF star(random.range(0, width), random.range(0, 150));
        if (messageArea.contains(star))
            continue;
        const double radius = random.range(0.5, 1.4);
        p.setBrush(QColor(255, 255, 235, int(random.range(90, 230))));
        p.drawEllipse(star, radius, radius);
    }
    QRadialGradient moonGlow(560, 62, 60);
    moonGlow.setColorAt(0, QColor(255, 246, 210, 110));
    moonGlow.setColorAt(1, QColor(255, 246, 210, 0));
    p.setBrush(moonGlow);
    p.drawEllipse(QPointF(560, 62), 60, 60);
    p.setBrush(QColor(255, 248, 220));
    p.drawEllipse(QPointF(560, 62), 22, 22);

    QPainterPath farHill;
    farHill.moveTo(0, 230);
    farHill.cubicTo(160, 190, 330, 250, 470, 205);
    farHill.cubicTo(550, 182, 610, 196, 650, 190);
    farHill.lineTo(650, 300);
    farHill.lineTo(0, 300);
    p.setBrush(QColor(38, 70, 58));
    p.drawPath(farHill);
    QPainterPath nearHill;
    nearHill.moveTo(0, 262);
    nearHill.cubicTo(200, 240, 380, 276, 650, 236);
    nearHill.lineTo(650, 300);
    nearHill.lineTo(0, 300);
    QLinearGradient grass(0, 236, 0, 300);
    grass.setColorAt(0, QColor(30, 84, 40));
    grass.setColorAt(1, QColor(12, 36, 20));
    p.setBrush(grass);
    p.drawPath(nearHill);

    // Fireflies over the meadow.
    for (int i = 0; i < 24; ++i) {
        const QPointF fly(random.range(250, width), random.range(150, 250));
        QRadialGradient glow(fly, 5);
        glow.setColorAt(0, QColor(255, 250, 150, 220));
        glow.setColorAt(1, QColor(255, 250, 150, 0));
        p.setBrush(glow);
        p.drawEllipse(fly, 5, 5);
    }

    struct Mushroom { QRectF box; QColor cap; bool spots; };
    const Mushroom mushrooms[] = {
        {{478, 128, 124, 132}, QColor(214, 36, 30), true},
        {{398, 190, 66, 70}, QColor(226, 120, 40), false},
        {{600, 210, 44, 46}, QColor(214, 36, 30), true},
        {{350, 226, 36, 38}, QColor(170, 96, 50), false},
    };
    for (const Mushroom& m : mushrooms) {
        QRadialGradient shadow(m.box.center().x(), m.box.bottom(), m.box.width() * 0.6);
        shadow.setColorAt(0, QColor(5, 20, 10, 170));
        shadow.setColorAt(1, QColor(5, 20, 10, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawEllipse(QPointF(m.box.center().x(), m.box.bottom() - 1), m.box.width() * 0.6, m.box.height() * 0.08);
        draw_mushroom(p, m.box, m.cap, QColor(246, 238, 218), m.box.width() / 40, m.spots);
    }

    QFont title("DejaVu Sans");
    title.setPixelSize(74);
    title.setWeight(QFont::Black);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    QPainterPath name;
    name.addText(0, 0, title, "pintamo");
    name.translate(300 - name.boundingRect().center().x() - 60, 112);
    p.setBrush(QColor(10, 8, 30, 140));
    p.drawPath(name.translated(3, 4));
    QLinearGradient letters(0, 50, 0, 115);
    letters.setColorAt(0, QColor(255, 236, 150));
    letters.setColorAt(1, QColor(255, 150, 80));
    p.setPen(QPen(QColor(90, 30, 40), 2.5));
    p.setBrush(letters);
    p.drawPath(name);

    QFont subtitle("DejaVu Sans");
    subtitle.setPixelSize(17);
    subtitle.setItalic(true);
    p.setFont(subtitle);
    p.setPen(QColor(240, 226, 250));
    p.drawText(QRectF(name.boundingRect().left(), 124, 380, 26), Qt::AlignLeft | Qt::AlignVCenter,
               "paint with mushrooms");
    p.end();
    return image;
}

bool write_all(const QString& directory)
{
    const QDir dir(directory);
    const Silhouette large = large_silhouette();
    const Silhouette small = small_silhouette(large);
    const std::pair<const char*, QByteArray> files[] = {
        {"splash.png", encode_rgb(draw_splash())},
        {"icon_move.png", encode_rgba(draw_move_icon())},
        {"icon_brush.png", encode_rgba(draw_brush_icon())},
        {"icon_text.png", encode_rgba(draw_text_icon())},
        {"icon_eye.png", encode_rgba(draw_eye_icon())},
        {"icon_marquee.png", encode_rgba(draw_marquee_icon())},
        {"icon_lasso.png", encode_rgba(draw_lasso_icon())},
        {"icon_wand.png", encode_rgba(draw_wand_icon())},
        {"icon_pencil.png", encode_rgba(draw_pencil_icon())},
        {"icon_eraser.png", encode_rgba(draw_eraser_icon())},
        {"icon_fill.png", encode_rgba(draw_fill_icon())},
        {"icon_line.png", encode_rgba(draw_line_icon())},
        {"icon_rectangle.png", encode_rgba(draw_rectangle_icon())},
        {"icon_ellipse.png", encode_rgba(draw_ellipse_icon())},
        {"icon_gradient.png", encode_rgba(draw_gradient_icon())},
        {"icon.png", encode_rgba(draw_application_icon(32))},
        {"worm_8.png", encode_worm()},
        {"morl_bitmap.png", encode_silhouette(large)},
        {"morl_bitmap_small.png", encode_silhouette(small)},
        {"bump5.png", encode_relief()},
    };
    bool ok = true;
    for (const auto& [name, bytes] : files)
        ok = write_file(dir.filePath(name), bytes) && ok;
    return ok;
}

// The application icon as icon_<size>.png at each size the program installs
// into the hicolor icon theme.
bool write_theme_icons(const QString& directory)
{
    const QDir dir(directory);
    bool ok = true;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        ok = write_file(dir.filePath(QString("icon_%1.png").arg(size)), encode_rgba(draw_application_icon(size)))
            && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts need a GUI application, but no display is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 2)
        return write_all(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    if (argc == 3 && qstrcmp(argv[1], "--icons") == 0)
        return write_theme_icons(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    std::fprintf(stderr, "usage: %s <directory>\n       %s --icons <directory>\n", argv[0], argv[0]);
    return 2;
}
