/*
 * Stores a filter's parameter values by position and reads them back by type. The typed getters
 * all go through value(), which holds the one bounds check, so a bad index reaches the QVariant
 * conversions as an invalid variant.
 */
#include "filtersettings.h"

#include "filterparameter.h"

FilterSettings::FilterSettings(std::initializer_list<QVariant> values)
    : values(values)
{
}

FilterSettings FilterSettings::defaults(const std::vector<FilterParameter>& parameters)
{
    FilterSettings settings;
    for (const FilterParameter& parameter : parameters)
        settings.values.push_back(parameter.defaultValue);
    return settings;
}

QVariant FilterSettings::value(int index) const
{
    return index >= 0 && index < count() ? values[size_t(index)] : QVariant();
}

int FilterSettings::integer(int index) const
{
    return value(index).toInt();
}

double FilterSettings::real(int index) const
{
    return value(index).toDouble();
}

bool FilterSettings::isOn(int index) const
{
    return value(index).toBool();
}

int FilterSettings::choice(int index) const
{
    return value(index).toInt();
}

QColor FilterSettings::colour(int index) const
{
    return value(index).value<QColor>();
}

void FilterSettings::set(int index, const QVariant& value)
{
    // Setting index 3 on an empty list resizes it to 4 and leaves 0 to 2 invalid.
    if (index >= count())
        values.resize(size_t(index) + 1);
    values[size_t(index)] = value;
}
