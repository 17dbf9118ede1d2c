#include "filterparameter.h"

#include <utility>

FilterParameter FilterParameter::integer(const char* label, int minimum, int maximum, int defaultValue, int step)
{
    return {Kind::Integer, label, double(minimum), double(maximum), double(step), {}, defaultValue};
}

FilterParameter FilterParameter::real(const char* label, double minimum, double maximum, double defaultValue,
                                      double step)
{
    return {Kind::Real, label, minimum, maximum, step, {}, defaultValue};
}

FilterParameter FilterParameter::yesNo(const char* label, bool defaultValue)
{
    return {Kind::YesNo, label, 0, 0, 1, {}, defaultValue};
}

FilterParameter FilterParameter::choice(const char* label, std::vector<const char*> choices, int defaultIndex)
{
    return {Kind::Choice, label, 0, 0, 1, std::move(choices), defaultIndex};
}

FilterParameter FilterParameter::colour(const char* label, const QColor& defaultValue)
{
    return {Kind::Colour, label, 0, 0, 1, {}, defaultValue};
}
