#pragma once

#include <QBitmap>
#include <QRect>
#include <QSize>

// The outline of the selection `mask` as a widget of `widget` pixels shows it
// when its painter's window is `window` (image pixels stretched over the whole
// widget) and it draws the image part `source` (image pixels, inside the image
// and the window) with an unsmoothed drawImage(source, image, source).
//
// Blit-exact: widget pixel (x, y) is selected exactly when the raster engine's
// scaled blit paints there an image pixel whose mask pixel is selected; the
// result is find_edges() of that widget-sized selection. Null when the widget
// or the window has no area, or when no outline pixel is in view.
QBitmap widget_outline(const QBitmap& mask, const QSize& widget, const QRect& window,
                       const QRect& source);
