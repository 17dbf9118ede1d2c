/*
 * Places one tool button per action in a two-line grid and rebuilds that grid when the bar turns.
 * The constructor makes the buttons once; layOut() only moves them between cells.
 */
#include "toolbuttongrid.h"

#include <QAction>
#include <QGridLayout>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr int lines = 2;

} // namespace

ToolButtonGrid::ToolButtonGrid(const QList<QAction*>& actions, QToolBar* toolBar)
    : QWidget(toolBar)
    , grid(new QGridLayout(this))
{
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    for (QAction* action : actions) {
        auto* button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        // The bar passes its icon size and style on only to buttons it made itself, so they are
        // copied here and followed through the signals below.
        button->setIconSize(toolBar->iconSize());
        button->setToolButtonStyle(toolBar->toolButtonStyle());
        buttons.append(button);
    }
    connect(toolBar, &QToolBar::orientationChanged, this, &ToolButtonGrid::layOut);
    connect(toolBar, &QToolBar::iconSizeChanged, this, [this](const QSize& size) {
        for (QToolButton* button : std::as_const(buttons))
            button->setIconSize(size);
    });
    connect(toolBar, &QToolBar::toolButtonStyleChanged, this, [this](Qt::ToolButtonStyle style) {
        for (QToolButton* button : std::as_const(buttons))
            button->setToolButtonStyle(style);
    });
    layOut(toolBar->orientation());
    toolBar->addWidget(this);
}

void ToolButtonGrid::layOut(Qt::Orientation orientation)
{
    // Only the layout's items go; the buttons remain children of this widget.
    for (QToolButton* button : std::as_const(buttons))
        grid->removeWidget(button);
    // Reading order: along the first line, then the second.
    for (int i = 0; i < buttons.size(); ++i) {
        // Button 4 has across 0 and along 2: row 2, column 0 in a vertical bar, row 0, column 2 in
        // a horizontal one.
        const int across = i % lines;
        const int along = i / lines;
        if (orientation == Qt::Vertical)
            grid->addWidget(buttons.at(i), along, across);
        else
            grid->addWidget(buttons.at(i), across, along);
    }
}
