/*
 * Adds a background list and, when a valid clipboard size is given, a button for that size to the
 * fields of SizeDialog. The list's index is the only record of the chosen background: background()
 * and setBackground() convert it straight to and from the enumeration. backgroundColor() turns it
 * into the fill colour, using the second colour as it was when the dialog was built.
 */
#include "newimagedialog.h"

#include "swatchicon.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

const QSize defaultSize(800, 600);

} // namespace

NewImageDialog::NewImageDialog(const QColor& secondColor, const QSize& clipboardSize, QWidget* parent)
    : SizeDialog(tr("New Image"), defaultSize, parent)
    , second(secondColor)
    , backgrounds(new QComboBox(this))
{
    // In the order of Background.
    backgrounds->addItem(swatch_icon(Qt::white), tr("White"));
    backgrounds->addItem(tr("Transparent"));
    backgrounds->addItem(swatch_icon(secondColor), tr("Second colour"));
    const int row = nextRow();
    grid()->addWidget(new QLabel(tr("Background:"), this), row, 0);
    grid()->addWidget(backgrounds, row, 1);
    if (clipboardSize.isValid()) {
        clipboardButton = new QPushButton(
            tr("Clipboard size (%1 x %2)").arg(clipboardSize.width()).arg(clipboardSize.height()), this);
        // Enter stays with OK.
        clipboardButton->setAutoDefault(false);
        connect(clipboardButton, &QPushButton::clicked, this, [this, clipboardSize]() {
            setImageSize(clipboardSize);
            // Called directly as well, so that it runs even when the boxes already hold the
            // clipboard's size and signal no change.
            sizeChanged();
        });
        grid()->addWidget(clipboardButton, row + 1, 1);
    }
    connect(widthBox, &QSpinBox::valueChanged, this, &NewImageDialog::sizeChanged);
    connect(heightBox, &QSpinBox::valueChanged, this, &NewImageDialog::sizeChanged);
    widthBox->setFocus();
}

NewImageDialog::Background NewImageDialog::background() const
{
    return Background(backgrounds->currentIndex());
}

void NewImageDialog::setBackground(Background background)
{
    backgrounds->setCurrentIndex(int(background));
}

QColor NewImageDialog::backgroundColor() const
{
    // SecondColor leaves the switch for the final return, which also answers for an index outside
    // the enumeration.
    switch (background()) {
    case Background::White:
        return Qt::white;
    case Background::Transparent:
        return Qt::transparent;
    case Background::SecondColor:
        break;
    }
    return second;
}
