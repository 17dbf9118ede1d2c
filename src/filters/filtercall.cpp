/*
 * Turns a command-line text such as "name:key=value,key=value" into a filter index and a full set
 * of settings. These start as the filter's defaults, and each assignment replaces the one at its
 * parameter's position. The first error ends the parse with a reason; `call` is written after the
 * last check, so a failed parse leaves it as it was.
 */
#include "filtercall.h"

#include "filter.h"

#include <QStringList>

bool FilterCall::parse(const QString& text, const std::vector<const Filter*>& filters, FilterCall* call,
                       QString* reason)
{
    const QString name = text.section(QLatin1Char(':'), 0, 0);
    int found = -1;
    for (size_t i = 0; i < filters.size(); ++i)
        if (filters[i]->commandName() == name)
            found = int(i);
    if (found < 0) {
        *reason = Filter::tr("unknown filter \"%1\" (--list-filters shows them)").arg(name);
        return false;
    }
    const Filter& filter = *filters[size_t(found)];
    const std::vector<FilterParameter>& parameters = filter.description().parameters;
    FilterSettings settings = filter.defaultSettings();
    std::vector<bool> given(parameters.size(), false);
    const QString list = text.section(QLatin1Char(':'), 1);
    // The colon decides, not the list: "name" has no assignments, while "name:" splits into one
    // empty assignment, whose empty key is then looked up and refused as an unknown parameter.
    const QStringList assignments = text.contains(QLatin1Char(':')) ? list.split(QLatin1Char(',')) : QStringList();
    for (const QString& assignment : assignments) {
        const QString key = assignment.section(QLatin1Char('='), 0, 0).trimmed();
        // Runs to the end of the assignment, so "a=b=c" gives the key "a" and the value "b=c".
        const QString value = assignment.section(QLatin1Char('='), 1).trimmed();
        int index = -1;
        for (size_t i = 0; i < parameters.size(); ++i)
            if (key == QLatin1String(parameters[i].name))
                index = int(i);
        if (index < 0) {
            *reason = Filter::tr("%1 has no parameter \"%2\"").arg(name, key);
            return false;
        }
        const FilterParameter& parameter = parameters[size_t(index)];
        if (given[size_t(index)]) {
            *reason = Filter::tr("%1: %2 is given twice").arg(name, key);
            return false;
        }
        given[size_t(index)] = true;
        QVariant parsed;
        if (!assignment.contains(QLatin1Char('=')) || !parameter.parse(value, &parsed)) {
            *reason = Filter::tr("%1: %2 takes %3, not \"%4\"").arg(name, key, parameter.describe(), value);
            return false;
        }
        settings.set(index, parsed);
    }
    call->filter = found;
    call->settings = settings;
    return true;
}
