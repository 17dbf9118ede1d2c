/*
 * Lays out a spin box with OK and Cancel; quality() reads the box as it stands, so only the
 * dialog's result tells whether the number was accepted.
 */
#include "qualitydialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

QualityDialog::QualityDialog(const QString& format, int quality, QWidget* parent)
    : QDialog(parent)
    , box(new QSpinBox(this))
{
    setWindowTitle(tr("%1 Quality").arg(format));
    // The range goes in before the value: a spin box starts with 0 to 99, so a quality of 100 set
    // first would become 99.
    box->setRange(0, 100);
    box->setValue(quality);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(tr("Quality:"), box);
    form->addRow(buttons);
    box->setFocus();
    box->selectAll();
}

int QualityDialog::quality() const
{
    return box->value();
}
