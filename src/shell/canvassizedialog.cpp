/*
 * Adds a three-by-three grid of checkable buttons to SizeDialog's form and translates between
 * buttons and alignments through one table. A button's id is both its index in that table and the
 * source of its cell in the grid, so the constructor, anchor() and setAnchor() depend on the same
 * numbering.
 */
#include "canvassizedialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>

namespace {

// The anchors by button id: row-major from the top-left.
const Qt::Alignment anchorOf[9] = {
    Qt::AlignTop | Qt::AlignLeft,    Qt::AlignTop | Qt::AlignHCenter,    Qt::AlignTop | Qt::AlignRight,
    Qt::AlignVCenter | Qt::AlignLeft, Qt::AlignCenter,                   Qt::AlignVCenter | Qt::AlignRight,
    Qt::AlignBottom | Qt::AlignLeft, Qt::AlignBottom | Qt::AlignHCenter, Qt::AlignBottom | Qt::AlignRight,
};

} // namespace

CanvasSizeDialog::CanvasSizeDialog(const QSize& current, QWidget* parent)
    : SizeDialog(tr("Canvas Size"), current, parent)
    , anchors(new QButtonGroup(this))
{
    const int row = nextRow();
    grid()->addWidget(new QLabel(tr("Anchor:"), this), row, 0, Qt::AlignTop);
    auto* positions = new QGridLayout;
    positions->setSpacing(2);
    // Id 5 lands in row 5 / 3 = 1 and column 5 % 3 = 2, the middle right, which is what
    // anchorOf[5] says.
    for (int id = 0; id < 9; ++id) {
        auto* button = new QToolButton(this);
        button->setCheckable(true);
        button->setFixedSize(28, 28);
        anchors->addButton(button, id);
        positions->addWidget(button, id / 3, id % 3);
    }
    grid()->addLayout(positions, row, 1);
    setAnchor(Qt::AlignCenter);

    connect(widthBox, &QSpinBox::valueChanged, this, &CanvasSizeDialog::sizeChanged);
    connect(heightBox, &QSpinBox::valueChanged, this, &CanvasSizeDialog::sizeChanged);
}

Qt::Alignment CanvasSizeDialog::anchor() const
{
    // checkedId() is -1 while no button is checked, which must not index the table.
    const int id = anchors->checkedId();
    return id >= 0 ? anchorOf[id] : Qt::AlignCenter;
}

void CanvasSizeDialog::setAnchor(Qt::Alignment anchor)
{
    // A value outside the table, such as Qt::AlignTop alone, matches no button and leaves the
    // choice as it was.
    for (int id = 0; id < 9; ++id)
        if (anchorOf[id] == anchor)
            anchors->button(id)->setChecked(true);
}
