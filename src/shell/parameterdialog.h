#pragma once

#include "channelhistograms.h"
#include "filterparameter.h"
#include "filtersettings.h"

#include <QDialog>

#include <functional>
#include <vector>

class HistogramView;
class QCheckBox;
class QGridLayout;

// Asks for the values of a list of parameters, one row each: a number as a
// caption, a slider and a spin box that follow each other; a yes/no as a
// check box; a choice as a caption and a combo box; a colour as a caption and
// a button that opens a colour dialog. A parameter the dialog does not ask
// (FilterParameter::asked) has no row and keeps its value. OK, Cancel and
// Reset (every row back to its default) stand beside the first rows.
// Parameter texts are translated in the "Filter" context.
class ParameterDialog : public QDialog
{
    Q_OBJECT

public:
    // `values` holds one value per parameter; each row starts at its value
    // made one the parameter takes (a number clamped into its range and
    // rounded to its step, a choice index clamped into the list).
    ParameterDialog(const QString& title, const std::vector<FilterParameter>& parameters,
                    const FilterSettings& values, QWidget* parent = nullptr);
    ~ParameterDialog() override;

    // The values the rows show.
    FilterSettings settings() const { return current; }

    // Adds a "Preview" check box under the rows, checked when `on`; once.
    void addPreviewBox(bool on);
    // Adds a picture's histogram under the rows and the preview box; once.
    void addHistogram(const ChannelHistograms& histograms);
    // Whether the box is there and checked.
    bool isPreviewOn() const;

signals:
    // Every change of a row's value, also while a slider is dragged.
    void settingsChanged(const FilterSettings& settings);
    void previewToggled(bool on);

private:
    void addNumberRow(int row, const FilterParameter& parameter);
    void addYesNoRow(int row, const FilterParameter& parameter);
    void addChoiceRow(int row, const FilterParameter& parameter);
    void addColourRow(int row, const FilterParameter& parameter);
    // Stores the value of row `row` and announces it.
    void change(int row, const QVariant& value);
    void reset();

    QGridLayout* grid;
    FilterSettings current;
    int rowCount;
    QCheckBox* previewBox = nullptr;
    HistogramView* histogram = nullptr;
    // Per row, what puts its widgets back to the parameter's default.
    std::vector<std::function<void()>> resets;
};
