/*
 * Builds the size form and keeps its message and OK button in step with the two spin boxes.
 * sizeChanged() reads the boxes, asks sizeProblem() for a reason and updates both from the answer.
 * The boxes are not connected to it here: a subclass has to connect their edits and call
 * sizeChanged() itself, also after setImageSize(), which writes the boxes without signals.
 */
#include "sizedialog.h"

#include "loadimage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox* side_box(QWidget* parent, int value)
{
    auto* box = new QSpinBox(parent);
    // The range starts below the smallest size that can be had, so a 0 stays in the box and
    // sizeProblem() explains it.
    box->setRange(0, SizeDialog::maxSide);
    box->setSuffix(SizeDialog::tr(" px"));
    box->setValue(value);
    return box;
}

} // namespace

SizeDialog::SizeDialog(const QString& title, const QSize& current, QWidget* parent)
    : QDialog(parent)
    , widthBox(side_box(this, current.width()))
    , heightBox(side_box(this, current.height()))
    , layout(new QGridLayout)
    , problem(new QLabel(this))
    , buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(title);
    layout->addWidget(new QLabel(tr("Width:"), this), 0, 0);
    layout->addWidget(widthBox, 0, 1);
    layout->addWidget(new QLabel(tr("Height:"), this), 1, 0);
    layout->addWidget(heightBox, 1, 1);
    problem->setWordWrap(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QVBoxLayout(this);
    // The grid was created without a parent; adding it here gives it to the outer layout.
    top->addLayout(layout);
    top->addWidget(problem);
    top->addWidget(buttons);
    sizeChanged();
}

QSize SizeDialog::imageSize() const
{
    return QSize(widthBox->value(), heightBox->value());
}

QString SizeDialog::sizeProblem(const QSize& size)
{
    if (size.width() < 1 || size.height() < 1)
        return tr("The width and the height must be at least 1 pixel.");
    // Multiplied in 64 bits: two sides of maxSide make 2^48 pixels, far more than an int holds.
    if (qint64(size.width()) * size.height() > maxImagePixels)
        return tr("%1 x %2 is %L3 pixels; the largest picture this program opens has %L4.")
            .arg(size.width())
            .arg(size.height())
            .arg(qint64(size.width()) * size.height())
            .arg(maxImagePixels);
    return QString();
}

QString SizeDialog::shownProblem() const
{
    return problem->text();
}

bool SizeDialog::canAccept() const
{
    return buttons->button(QDialogButtonBox::Ok)->isEnabled();
}

void SizeDialog::setImageSize(const QSize& size)
{
    // Both are blocked before either is set; otherwise a handler would run with the new width
    // beside the old height.
    const QSignalBlocker blockWidth(widthBox);
    const QSignalBlocker blockHeight(heightBox);
    widthBox->setValue(size.width());
    heightBox->setValue(size.height());
}

void SizeDialog::sizeChanged()
{
    const QString reason = sizeProblem(imageSize());
    problem->setText(reason);
    problem->setVisible(!reason.isEmpty());
    buttons->button(QDialogButtonBox::Ok)->setEnabled(reason.isEmpty());
}

int SizeDialog::nextRow() const
{
    // The constructor fills rows 0 and 1, so this gives 2 at first and grows as rows are added.
    return layout->rowCount();
}
