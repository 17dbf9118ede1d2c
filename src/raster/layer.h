#pragma once

#include "blendmode.h"

#include <QImage>
#include <QString>

// One layer of a picture: its pixels, of the picture's size and
// Format_ARGB32_Premultiplied, and how they are composited onto the layers
// below (see composite_layers()).
struct Layer
{
    QImage image;
    QString name;
    bool visible = true;
    // 0 to 1; multiplies the alpha of every pixel of the layer.
    qreal opacity = 1.0;
    BlendMode blendMode = BlendMode::Normal;
};
