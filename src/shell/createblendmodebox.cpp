/*
 * Adds the blend modes to a new combo box from 0 upwards, so the third item is mode 2.
 */
#include "createblendmodebox.h"

#include "blendmode.h"

#include <QCoreApplication>
#include <QComboBox>

QComboBox* create_blend_mode_box(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (int mode = 0; mode < blendModeCount; ++mode)
        box->addItem(QCoreApplication::translate("BlendMode", blend_mode_name(BlendMode(mode))));
    return box;
}
