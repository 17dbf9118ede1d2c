#pragma once

#include "sizedialog.h"

class QCheckBox;
class QDoubleSpinBox;

// Resize Image: the new size in pixels or in percent of the old one, the
// aspect ratio kept while "Keep aspect ratio" is checked (the default), the
// other side then rounded to the nearest pixel, halves up.
class ResizeDialog : public SizeDialog
{
    Q_OBJECT

public:
    explicit ResizeDialog(const QSize& current, QWidget* parent = nullptr);

    QDoubleSpinBox* widthPercentBox() const { return widthPercent; }
    QDoubleSpinBox* heightPercentBox() const { return heightPercent; }
    QCheckBox* keepAspectBox() const { return keepAspect; }
    QSpinBox* widthPixelsBox() const { return widthBox; }
    QSpinBox* heightPixelsBox() const { return heightBox; }

private:
    // A side was edited in box `edited`, giving it `width` (`height`)
    // pixels; the other side follows when the aspect is kept.
    void widthEdited(int width, const QObject* edited);
    void heightEdited(int height, const QObject* edited);
    // Shows `size` in every box but the percent box being edited.
    void showSize(const QSize& size, const QObject* edited);

    QSize original;
    QDoubleSpinBox* widthPercent;
    QDoubleSpinBox* heightPercent;
    QCheckBox* keepAspect;
};
