#pragma once

// The set-up of the tests of a painting tool: a tool fixture whose window
// has both colours set.

#include "toolfixture.h"

#include <QColor>
#include <QImage>
#include <QSize>

// A ToolFixture<T> on a 1000 x 800 canvas (a blank 800 x 600 picture, or
// `image`), drawing colour `draw`, second colour `second`.
template <class T>
struct PaintFixture
{
    PaintFixture(const QColor& draw, const QColor& second, const QImage& image = QImage())
        : fixture(QSize(1000, 800), image)
    {
        fixture.window()->setDrawColor(draw);
        fixture.window()->setSecondColor(second);
    }
    Canvas* canvas() const { return fixture.canvas(); }
    T* tool() const { return fixture.tool(); }
    MainWindow* window() const { return fixture.window(); }

    ToolFixture<T> fixture;
};
