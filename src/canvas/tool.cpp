/*
 * Keeps the host and canvas pointers and mouse position that tools share, with handlers that do
 * nothing until overridden. Activation stores the canvas and repaints it; deactivation repaints
 * and forgets it. Static helpers turn key text into an opacity and fractional positions into
 * pixels.
 */
#include "tool.h"

#include "canvas.h"
#include "roundhalfup.h"

#include <algorithm>
#include <cmath>

Tool::Tool()
    : host(nullptr)
    , canvas(nullptr)
{
}

Tool::~Tool() = default;

void Tool::mousePressEvent(const QPoint&, const QPointF&, Qt::MouseButton, Qt::MouseButtons,
                           Qt::KeyboardModifiers)
{
}

void Tool::mouseReleaseEvent(const QPoint&, const QPointF&, Qt::MouseButton, Qt::MouseButtons,
                             Qt::KeyboardModifiers)
{
}

void Tool::mouseMoveEvent(const QPoint&, const QPointF&, Qt::MouseButtons, Qt::KeyboardModifiers)
{
}

void Tool::keyPressEvent(int, const QString&, Qt::KeyboardModifiers)
{
}

void Tool::keyReleaseEvent(int, const QString&, Qt::KeyboardModifiers)
{
}

void Tool::activeEvent(bool)
{
}

void Tool::paintEvent(QPainter*)
{
}

QRect Tool::shapeBounds() const
{
    return QRect();
}

QString Tool::settingText() const
{
    return QString();
}

QList<ToolOption> Tool::options() const
{
    return {};
}

QVariant Tool::option(const QString&) const
{
    return QVariant();
}

void Tool::setOption(const QString&, const QVariant&)
{
}

ToolOption Tool::opacityOption()
{
    return {QStringLiteral("opacity"), tr("Opacity"), ToolOption::Kind::Number, 0, 100, 1, tr(" %")};
}

void Tool::settingChanged()
{
    if (host)
        host->toolSettingChanged(this);
}

void Tool::setHost(ToolHost* toolHost)
{
    host = toolHost;
}

void Tool::setActive(Canvas* c)
{
    // Stored before the event so that activeEvent() can already use it; `c` must not be null.
    canvas = c;
    activeEvent(true);
    canvas->update();
}

void Tool::setInactive()
{
    // Sent while `canvas` is still set, so the tool can still reach it.
    activeEvent(false);
    if (canvas)
        canvas->update();
    canvas = nullptr;
}

void Tool::setMousePos(const QPoint& widgetPos, const QPointF& imagePosition)
{
    mousePos = widgetPos;
    imagePos = imagePosition;
}

bool Tool::opacityFromText(const QString& text, int* percent)
{
    if (text.size() != 1 || text.at(0).digitValue() < 0)
        return false;
    const int n = text.at(0).digitValue();
    *percent = n == 0 ? 100 : 10 * n;
    return true;
}

bool Tool::pixelUnder(const QPointF& imagePos, const QSize& imageSize, QPoint* pixel)
{
    const double x = round_half_up(imagePos.x());
    const double y = round_half_up(imagePos.y());
    // Compared as doubles and negated so that NaN fails too: in a width of 100, 99.4 gives pixel
    // 99, but 99.5 rounds to 100 and is refused.
    if (!(x >= 0 && y >= 0 && x < imageSize.width() && y < imageSize.height()))
        return false;
    *pixel = QPoint(int(x), int(y));
    return true;
}

QPoint Tool::nearestPixel(const QPointF& imagePos)
{
    const double farthest = 1 << 20;
    const auto axis = [farthest](double v) {
        // NaN is caught first, since clamping would pass it on to the int conversion, which is
        // undefined for it.
        return std::isnan(v) ? 0 : int(std::clamp(round_half_up(v), -farthest, farthest));
    };
    return QPoint(axis(imagePos.x()), axis(imagePos.y()));
}
