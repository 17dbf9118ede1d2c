#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

// Where a preview looks at a filter's result: the image pixels at each of
// `columns` in each of `rows` (image coordinates, ascending, inside the
// image), one preview pixel each. They stand for `area`: at zoom 1 and above
// they are every pixel of it; zoomed out there is about one per widget pixel,
// the pixel at the middle of the image pixels that widget pixel covers.
struct SampleGrid
{
    QRect area;
    std::vector<int> columns;
    std::vector<int> rows;

    // Every pixel of `area`.
    static SampleGrid whole(const QRect& area);
    // `area` as a view of `zoom` widget pixels per image pixel shows it:
    // whole() from zoom 1 on, else ceil(extent * zoom) samples per axis.
    static SampleGrid forView(const QRect& area, double zoom);

    bool operator==(const SampleGrid& other) const
    {
        return area == other.area && columns == other.columns && rows == other.rows;
    }
    bool operator!=(const SampleGrid& other) const { return !(*this == other); }

    QSize size() const { return QSize(int(columns.size()), int(rows.size())); }
    bool isEmpty() const { return columns.empty() || rows.empty(); }

    // The rows first .. first + count - 1 of the grid alone, standing for the
    // part of `area` between them.
    SampleGrid band(int first, int count) const;

    // The pixels of `source` (premultiplied ARGB) at the samples: an image of
    // size(); null when the memory cannot be had.
    QImage gather(const QImage& source) const;
};
