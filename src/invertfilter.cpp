/*
 * A filter whose run() has an empty body and leaves the canvas untouched.
 */
#include "invertfilter.h"

InvertFilter::InvertFilter(QWidget* parent)
    : Filter(parent)
{
}

InvertFilter::~InvertFilter() = default;

void InvertFilter::run(Canvas*, bool)
{
}
