#include "statusfields.h"

#include "canvas.h"
#include "tool.h"

#include <QColor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace {

QString zoom_percent(double percent)
{
    // Whole percents, with a decimal once the view is far zoomed out.
    const QString format = StatusFields::tr("%1%", "zoom");
    return percent < 10 ? format.arg(percent, 0, 'f', 1) : format.arg(std::round(percent), 0, 'f', 0);
}

// A premultiplied pixel as the colour it shows: "#rrggbb", and its alpha when
// it is not opaque.
QString colour_text(quint32 pixel)
{
    const QColor colour = QColor::fromRgba(qUnpremultiply(pixel));
    const QString name = colour.name(QColor::HexRgb);
    return colour.alpha() == 255 ? name : StatusFields::tr("%1, alpha %2").arg(name).arg(colour.alpha());
}

} // namespace

StatusFields::StatusFields(QWidget* parent)
    : QWidget(parent)
    , selectionLabel(new QLabel)
    , sizeLabel(new QLabel)
    , zoomLabel(new QLabel)
    , pixelLabel(new QLabel)
    , colourLabel(new QLabel)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Room for typical values, so that the fields do not jitter while the
    // pointer moves.
    const QFontMetrics metrics = fontMetrics();
    sizeLabel->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("00000 x 00000")));
    zoomLabel->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("00000%")));
    pixelLabel->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("00000, 00000")));
    colourLabel->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("#000000")));
    for (QLabel* label : {selectionLabel, sizeLabel, zoomLabel, pixelLabel, colourLabel}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(label);
    }
    colourLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    selectionLabel->hide();
}

void StatusFields::setCanvas(Canvas* newCanvas)
{
    if (canvas) {
        canvas->removeEventFilter(this);
        disconnect(canvas, nullptr, this, nullptr);
    }
    canvas = newCanvas;
    clearPointer();
    if (canvas) {
        canvas->installEventFilter(this);
        connect(canvas, &Canvas::viewRectChanged, this, &StatusFields::showView);
        connect(canvas, &Canvas::pointerMoved, this, &StatusFields::showPointer);
        // The document goes with its canvas, and these connections with it.
        connect(canvas->document(), &Document::selectionChanged, this, &StatusFields::showSelection);
        connect(canvas->document(), &Document::imageChanged, this, [this] {
            if (pointerInside)
                showPointer(canvas->widgetToImage(canvas->lastMousePos()));
        });
    }
    showView();
    showSelection();
}

QString StatusFields::selectionText() const
{
    return selectionLabel->text();
}

QString StatusFields::sizeText() const
{
    return sizeLabel->text();
}

QString StatusFields::zoomText() const
{
    return zoomLabel->text();
}

QString StatusFields::pixelText() const
{
    return pixelLabel->text();
}

QString StatusFields::colourText() const
{
    return colourLabel->text();
}

bool StatusFields::eventFilter(QObject* watched, QEvent* event)
{
    // A canvas being destroyed still sends a Leave (from ~QWidget), when it is
    // no longer a Canvas: the guard's downcast must not be reached then.
    if (event->type() == QEvent::Leave && qobject_cast<Canvas*>(watched) && watched == canvas)
        clearPointer();
    return QWidget::eventFilter(watched, event);
}

void StatusFields::showView()
{
    if (!canvas) {
        sizeLabel->clear();
        zoomLabel->clear();
        return;
    }
    const QImage& image = canvas->document()->image();
    sizeLabel->setText(tr("%1 x %2", "image size").arg(image.width()).arg(image.height()));
    // Before the first reset the view is empty and there is no zoom to show.
    const double viewWidth = canvas->viewRect().width();
    if (viewWidth > 0)
        zoomLabel->setText(zoom_percent(canvas->width() / viewWidth * 100));
    else
        zoomLabel->clear();
    // The same pointer may now be over another pixel.
    if (pointerInside)
        showPointer(canvas->widgetToImage(canvas->lastMousePos()));
}

void StatusFields::showPointer(const QPointF& imagePos)
{
    pointerInside = true;
    // Compared before rounding: a view zoomed far out reaches positions no int holds.
    const QSize size = canvas ? canvas->document()->size() : QSize();
    if (imagePos.x() >= 0 && imagePos.y() >= 0 && imagePos.x() < size.width()
        && imagePos.y() < size.height()) {
        const QPoint pixel(int(std::floor(imagePos.x())), int(std::floor(imagePos.y())));
        pixelLabel->setText(tr("%1, %2", "pixel position").arg(pixel.x()).arg(pixel.y()));
        const QImage& image = canvas->document()->image();
        colourLabel->setText(colour_text(reinterpret_cast<const quint32*>(image.constScanLine(pixel.y()))[pixel.x()]));
    } else {
        pixelLabel->clear();
        colourLabel->clear();
    }
    // A selection tool's drag follows the pointer.
    showSelection();
}

void StatusFields::clearPointer()
{
    pointerInside = false;
    pixelLabel->clear();
    colourLabel->clear();
}

void StatusFields::showSelection()
{
    QRect bounds;
    if (canvas) {
        const Tool* tool = canvas->tool();
        bounds = tool ? tool->shapeBounds() : QRect();
        if (bounds.isEmpty() && !canvas->document()->isMaskEmpty())
            bounds = canvas->document()->maskRegion().boundingRect();
    }
    if (bounds.isEmpty()) {
        selectionLabel->hide();
        selectionLabel->clear();
        return;
    }
    selectionLabel->setText(tr("Selection %1 x %2 at %3, %4")
                                .arg(bounds.width())
                                .arg(bounds.height())
                                .arg(bounds.x())
                                .arg(bounds.y()));
    selectionLabel->show();
}
