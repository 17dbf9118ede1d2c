#pragma once

#include "sizedialog.h"

#include <Qt>

class QButtonGroup;

// Canvas Size: the new size in pixels and where the old picture is anchored
// in it, one of nine positions (centred at first).
class CanvasSizeDialog : public SizeDialog
{
    Q_OBJECT

public:
    explicit CanvasSizeDialog(const QSize& current, QWidget* parent = nullptr);

    // One horizontal and one vertical flag; Qt::AlignCenter for the middle.
    Qt::Alignment anchor() const;
    void setAnchor(Qt::Alignment anchor);
    QSpinBox* widthPixelsBox() const { return widthBox; }
    QSpinBox* heightPixelsBox() const { return heightBox; }

private:
    QButtonGroup* anchors;
};
