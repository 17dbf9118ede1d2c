/*
 * Paints the status bar's message so that it ends before the fields on the right. fieldsLeft()
 * finds where those begin, messageArea() takes the margins off, and shownMessage() cuts the text
 * to the width left. Painting and the tooltip both use these, worked out afresh each time, so they
 * agree after a resize or a change of fields.
 */
#include "statusbar.h"

#include <QHelpEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>

namespace {

// The margin left of the message, and the room kept between it and the
// first field: about two spaces.
constexpr int margin = 6;

} // namespace

StatusBar::StatusBar(QWidget* parent)
    : QStatusBar(parent)
{
}

int StatusBar::fieldsLeft() const
{
    int left = width();
    for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden() && !qobject_cast<const QSizeGrip*>(child))
            left = std::min(left, child->x());
    return left;
}

QRect StatusBar::messageArea() const
{
    const int room = 2 * fontMetrics().horizontalAdvance(QLatin1Char(' ')) + margin;
    // With fields starting at 300 and a space 4 wide, the room is 14 and the width 280, so the
    // area ends at 286. In a narrow window the width stops at 0.
    return QRect(margin, 0, std::max(0, fieldsLeft() - room - margin), height());
}

QString StatusBar::shownMessage() const
{
    return fontMetrics().elidedText(currentMessage(), Qt::ElideRight, messageArea().width());
}

bool StatusBar::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        const QString message = currentMessage();
        const QPoint pos = static_cast<QHelpEvent*>(e)->pos();
        // Text that fits comes back from eliding unchanged, so a difference means it was cut.
        // Otherwise the event goes on to the base class.
        if (messageArea().contains(pos) && shownMessage() != message) {
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), message, this);
            return true;
        }
    }
    return QStatusBar::event(e);
}

void StatusBar::paintEvent(QPaintEvent* e)
{
    if (currentMessage().isEmpty()) {
        QStatusBar::paintEvent(e);
        return;
    }
    // As the toolkit paints a status bar showing a message, but for the
    // message, which is cut short.
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isHidden() || qobject_cast<const QSizeGrip*>(child))
            continue;
        QStyleOption frame;
        // Slightly larger than the child, so that the frame runs around the field instead of
        // beneath it.
        frame.rect = child->geometry().adjusted(-2, -1, 2, 1);
        frame.palette = palette();
        frame.state = QStyle::State_None;
        style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &painter, child);
    }
    painter.setPen(palette().windowText().color());
    painter.drawText(messageArea(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, shownMessage());
}
