#include "morlifyfilter.h"

MorlifyFilter::MorlifyFilter(QWidget* parent)
    : Filter(parent)
{
}

MorlifyFilter::~MorlifyFilter() = default;

void MorlifyFilter::run(Canvas*, bool)
{
}
