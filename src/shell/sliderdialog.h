#pragma once

#include <QDialog>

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

private:
    void build(const QString& title, const QString& label, int value, int min, int max);

    QSlider* slider;
};
