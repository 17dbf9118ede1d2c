#pragma once

#include <QDialog>

class QCheckBox;
class QGridLayout;
class QSlider;

// Asks for one integer between fixed bounds: caption, slider, live number,
// OK and Cancel.
class SliderDialog : public QDialog
{
    Q_OBJECT

public:
    SliderDialog(const QString& title, const QString& label, int value, int min, int max,
                 QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~SliderDialog() override;

    int value() const;

    // Adds a "Preview" check box under the slider, checked when `on`; once.
    void addPreviewBox(bool on);
    // Whether the box is there and checked.
    bool isPreviewOn() const;

signals:
    // Every change of the slider's value, also while it is dragged.
    void valueChanged(int value);
    void previewToggled(bool on);

private:
    void build(const QString& title, const QString& label, int value, int min, int max);

    QSlider* slider;
    QGridLayout* grid = nullptr;
    QCheckBox* previewBox = nullptr;
};
