#pragma once

#include "channelhistograms.h"

#include <QWidget>

// The red, green and blue histograms of a picture, drawn over each other
// (where they overlap their colours add up), each scaled to its own tallest
// bar below the single most common value, so that one flat area does not
// squash the rest. The values run from 0 at the left to 255 at the right.
class HistogramView : public QWidget
{
    Q_OBJECT

public:
    explicit HistogramView(const ChannelHistograms& histograms, QWidget* parent = nullptr);

    const ChannelHistograms& histograms() const { return counts; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChannelHistograms counts;
};
