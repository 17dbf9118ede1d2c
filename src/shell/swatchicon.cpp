/*
 * Fills a new pixmap with the colour and wraps it as an icon.
 */
#include "swatchicon.h"

#include <QPixmap>

QIcon swatch_icon(const QColor& colour)
{
    QPixmap pixmap(24, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}
