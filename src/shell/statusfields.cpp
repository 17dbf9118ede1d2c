#include "statusfields.h"

#include "canvas.h"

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

} // namespace

StatusFields::StatusFields(QWidget* parent)
    : QWidget(parent)
    , sizeLabel(new QLabel)
    , zoomLabel(new QLabel)
    , pixelLabel(new QLabel)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Room for typical values, so that the fields do not jitter while the
    // pointer moves.
    const QFontMetrics metrics = fontMetrics();
    sizeLabel->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("00000 x 00000")));
    zoomLabel->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("00000%")));
    pixelLabel->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("00000, 00000")));
    for (QLabel* label : {sizeLabel, zoomLabel, pixelLabel}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(label);
    }
}

void StatusFields::setCanvas(Canvas* newCanvas)
{
    if (canvas) {
        canvas->removeEventFilter(this);
        disconnect(canvas, nullptr, this, nullptr);
    }
    canvas = newCanvas;
    pointerInside = false;
    pixelLabel->clear();
    if (canvas) {
        canvas->installEventFilter(this);
        connect(canvas, &Canvas::viewRectChanged, this, &StatusFields::showView);
        connect(canvas, &Canvas::pointerMoved, this, &StatusFields::showPointer);
    }
    showView();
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

bool StatusFields::eventFilter(QObject* watched, QEvent* event)
{
    // A canvas being destroyed still sends a Leave (from ~QWidget), when it is
    // no longer a Canvas: the guard's downcast must not be reached then.
    if (event->type() == QEvent::Leave && qobject_cast<Canvas*>(watched) && watched == canvas) {
        pointerInside = false;
        pixelLabel->clear();
    }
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
        && imagePos.y() < size.height())
        pixelLabel->setText(tr("%1, %2", "pixel position")
                                .arg(int(std::floor(imagePos.x())))
                                .arg(int(std::floor(imagePos.y()))));
    else
        pixelLabel->clear();
}
