#pragma once

#include <QDialog>
#include <QSize>

class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QSpinBox;

// The shared part of the dialogs that ask for a new picture size: width and
// height in pixels, the reason a size cannot be had, OK and Cancel. OK is
// enabled only while the size can be had (sizeProblem() is empty).
// Subclasses add their own rows to layout() below the size rows.
class SizeDialog : public QDialog
{
    Q_OBJECT

public:
    // Longest side a spin box takes.
    static constexpr int maxSide = 1 << 24;

    QSize imageSize() const;
    // Why a picture of `size` cannot be had (a side under 1 pixel, more
    // pixels in all than the largest image the program opens); empty when it can.
    static QString sizeProblem(const QSize& size);
    // The reason shown now (empty while the size is fine).
    QString shownProblem() const;
    bool canAccept() const;

protected:
    // Starts at `current`, the picture's size now.
    SizeDialog(const QString& title, const QSize& current, QWidget* parent);

    // Sets the spin boxes without the edit signals of the subclass reaching back.
    void setImageSize(const QSize& size);
    // Call after every change of the size.
    void sizeChanged();
    QGridLayout* grid() const { return layout; }
    // The first free row of grid().
    int nextRow() const;

    QSpinBox* widthBox;
    QSpinBox* heightBox;

private:
    QGridLayout* layout;
    QLabel* problem;
    QDialogButtonBox* buttons;
};
