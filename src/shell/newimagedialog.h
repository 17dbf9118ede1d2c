#pragma once

#include "sizedialog.h"

#include <QColor>

class QComboBox;
class QPushButton;

// New Image: the new picture's size and background: white, transparent or
// the second colour. Starts at 800 x 600 white, so that Enter makes the
// picture New always made; offers the clipboard's picture size when the
// clipboard holds one.
class NewImageDialog : public SizeDialog
{
    Q_OBJECT

public:
    // `secondColor` is the third background; an invalid `clipboardSize`
    // offers none.
    NewImageDialog(const QColor& secondColor, const QSize& clipboardSize, QWidget* parent = nullptr);

    enum class Background { White, Transparent, SecondColor };
    Background background() const;
    void setBackground(Background background);
    // The colour the picture is filled with.
    QColor backgroundColor() const;

    QSpinBox* widthPixelsBox() const { return widthBox; }
    QSpinBox* heightPixelsBox() const { return heightBox; }
    // Null when no clipboard size is offered.
    QPushButton* clipboardSizeButton() const { return clipboardButton; }

private:
    QColor second;
    QComboBox* backgrounds;
    QPushButton* clipboardButton = nullptr;
};
