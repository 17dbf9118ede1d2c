#include "morlonimatefilter.h"

MorlonimateFilter::MorlonimateFilter(QWidget* parent)
    : Filter(parent)
{
}

MorlonimateFilter::~MorlonimateFilter() = default;

void MorlonimateFilter::run(Canvas*, bool)
{
}
