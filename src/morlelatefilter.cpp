#include "morlelatefilter.h"

MorlelateFilter::MorlelateFilter(QWidget* parent)
    : Filter(parent)
{
}

MorlelateFilter::~MorlelateFilter() = default;

void MorlelateFilter::run(Canvas*, bool)
{
}
