#pragma once

#include <QColor>
#include <QVariant>

#include <vector>

// One parameter a filter asks for: what its row of the parameter dialog shows
// and which values it takes. Texts are untranslated, marked with
// QT_TRANSLATE_NOOP("Filter", ...) and translated on use. The default is held
// as FilterSettings holds the value: int for an integer or a choice, double
// for a real, bool for a yes/no, QColor for a colour.
struct FilterParameter
{
    enum class Kind { Integer, Real, YesNo, Choice, Colour };

    // A number whose values are whole multiples of `step` (positive) inside
    // minimum..maximum.
    static FilterParameter integer(const char* label, int minimum, int maximum, int defaultValue, int step = 1);
    static FilterParameter real(const char* label, double minimum, double maximum, double defaultValue,
                                double step);
    static FilterParameter yesNo(const char* label, bool defaultValue);
    // One of `choices` (at least one), by index.
    static FilterParameter choice(const char* label, std::vector<const char*> choices, int defaultIndex);
    static FilterParameter colour(const char* label, const QColor& defaultValue);

    Kind kind;
    const char* label;
    // For the numbers only.
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    // For a choice only: the labels, in the order of their indices.
    std::vector<const char*> choices;
    QVariant defaultValue;
};
