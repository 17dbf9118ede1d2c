#pragma once

#include "filtersettings.h"

#include <QString>

#include <vector>

class Filter;

// A filter named on the command line with its settings: "name" for its
// defaults, or "name:parameter=value,..." with some of them given by name.
struct FilterCall
{
    // Which of the filters the text was parsed against.
    int filter = -1;
    // One value per parameter: the given ones, the defaults for the others.
    FilterSettings settings;

    // Reads `text` against `filters` (by Filter::commandName()). False, with
    // a reason for the user naming the unknown filter or parameter or the
    // value out of range (no full stop), when the text names no filter, a
    // parameter it lacks, a parameter twice, or a value the parameter does
    // not take.
    static bool parse(const QString& text, const std::vector<const Filter*>& filters, FilterCall* call,
                      QString* reason);
};
