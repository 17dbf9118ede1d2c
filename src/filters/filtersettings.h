#pragma once

#include <QColor>
#include <QVariant>

#include <initializer_list>
#include <vector>

struct FilterParameter;

// The values of a filter's parameters, by index in its description's list: int
// for an integer or a choice, double for a real, bool for a yes/no, QColor for
// a colour. A plain value, safe to copy to another thread.
class FilterSettings
{
public:
    FilterSettings() = default;
    FilterSettings(std::initializer_list<QVariant> values);

    // Every parameter at its default.
    static FilterSettings defaults(const std::vector<FilterParameter>& parameters);

    int count() const { return int(values.size()); }

    // The value at `index` as its kind holds it. An index past the end reads
    // as 0, false or an invalid colour.
    int integer(int index) const;
    double real(int index) const;
    bool isOn(int index) const;
    int choice(int index) const;
    QColor colour(int index) const;
    QVariant value(int index) const;

    // Sets the value at `index` (0 or more), growing the list with invalid
    // values to reach it.
    void set(int index, const QVariant& value);

    bool operator==(const FilterSettings& other) const { return values == other.values; }
    bool operator!=(const FilterSettings& other) const { return !(*this == other); }

private:
    std::vector<QVariant> values;
};
