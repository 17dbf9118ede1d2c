#pragma once

#include <QList>
#include <QWidget>

class QAction;
class QGridLayout;
class QToolBar;
class QToolButton;

// The buttons of `actions` in two lines inside `toolBar`: two columns while
// the bar stands at a side of the window, two rows while it lies along the
// top or bottom, so that a dozen tools fit the height of a small window, as
// in the tool boxes of other paint programs. The buttons follow the bar's
// icon size and button style. A child of the bar, added to it by the
// constructor; the actions stay their owners'.
class ToolButtonGrid : public QWidget
{
    Q_OBJECT

public:
    ToolButtonGrid(const QList<QAction*>& actions, QToolBar* toolBar);

    // One button per action, in the actions' order.
    const QList<QToolButton*>& toolButtons() const { return buttons; }

private:
    void layOut(Qt::Orientation orientation);

    QGridLayout* grid;
    QList<QToolButton*> buttons;
};
