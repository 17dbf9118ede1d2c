/*
 * Hands the parent widget to Filter; run() does nothing.
 */
#include "bumpfilter.h"

BumpFilter::BumpFilter(QWidget* parent)
    : Filter(parent)
{
}

BumpFilter::~BumpFilter() = default;

void BumpFilter::run(Canvas*, bool)
{
}
