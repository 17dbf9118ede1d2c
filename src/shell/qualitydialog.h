#pragma once

#include <QDialog>

class QSpinBox;

// Asks the quality a lossy format ("JPEG", "WebP") is saved with: a spin box
// from 0 to 100 showing the value, which can be typed, OK (the default, so
// that Enter takes the value shown) and Cancel.
class QualityDialog : public QDialog
{
    Q_OBJECT

public:
    // Titled "<format> Quality", starting at `quality` (clamped into 0 to 100).
    QualityDialog(const QString& format, int quality, QWidget* parent = nullptr);

    int quality() const;
    QSpinBox* qualityBox() const { return box; }

private:
    QSpinBox* box;
};
