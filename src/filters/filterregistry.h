#pragma once

#include <vector>

class Filter;
class QObject;

// The filters of the Filters menu, in menu order. Adding a filter is one
// entry here.
class FilterRegistry
{
public:
    struct Entry
    {
        // A new filter owned by `parent`.
        Filter* (*create)(QObject* parent);
        // The menu entry's key in the portable text form ("Ctrl+I"), or null.
        const char* shortcut;
    };

    static const std::vector<Entry>& entries();
};
