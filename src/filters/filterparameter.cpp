/*
 * Builds parameters through one factory per kind and converts between their values and
 * command-line text. parse() checks a text by the rules of its `kind`, and describe() writes those
 * rules out for a listing. Both name choices through command_name(), so that the listed names are
 * ones parse() takes. Bounds and step are doubles for both kinds of number and are cast back to
 * int for whole ones.
 */
#include "filterparameter.h"

#include <QStringList>

#include <cmath>
#include <utility>

namespace {

// A choice's label as the command line names it: "Colour noise" is "colour-noise".
QString command_name(const char* label)
{
    return QString::fromLatin1(label).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

// Shortest text of a real value that reads back as itself, at least one decimal.
QString real_text(double value)
{
    // Twelve significant digits hide binary rounding, so 0.1 stays "0.1". A 5 comes out as "5" and
    // gains ".0"; "1e+12" is left alone, since ".0" after an exponent would not read as a number.
    QString text = QString::number(value, 'g', 12);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

FilterParameter FilterParameter::integer(const char* label, const char* name, int minimum, int maximum,
                                         int defaultValue, int step)
{
    return {Kind::Integer, label, name, double(minimum), double(maximum), double(step), {}, defaultValue};
}

FilterParameter FilterParameter::real(const char* label, const char* name, double minimum, double maximum,
                                      double defaultValue, double step)
{
    return {Kind::Real, label, name, minimum, maximum, step, {}, defaultValue};
}

FilterParameter FilterParameter::yesNo(const char* label, const char* name, bool defaultValue)
{
    return {Kind::YesNo, label, name, 0, 0, 1, {}, defaultValue};
}

FilterParameter FilterParameter::choice(const char* label, const char* name, std::vector<const char*> choices,
                                        int defaultIndex)
{
    return {Kind::Choice, label, name, 0, 0, 1, std::move(choices), defaultIndex};
}

FilterParameter FilterParameter::colour(const char* label, const char* name, const QColor& defaultValue)
{
    return {Kind::Colour, label, name, 0, 0, 1, {}, defaultValue};
}

FilterParameter FilterParameter::optionalInteger(const char* label, const char* name, int minimum, int maximum)
{
    // The invalid QVariant stands for "no default"; describe() shows it as [none].
    FilterParameter parameter = {Kind::Integer, label, name, double(minimum), double(maximum), 1, {}, QVariant()};
    parameter.asked = false;
    return parameter;
}

bool FilterParameter::parse(const QString& text, QVariant* value) const
{
    bool ok = false;
    switch (kind) {
    case Kind::Integer: {
        const int number = text.toInt(&ok);
        // Steps count from the minimum: for 1..9 in steps of 2, 5 passes as (5 - 1) % 2 is 0, and
        // 4 fails. `step` must be at least 1, being the divisor once cast to int.
        if (!ok || number < minimum || number > maximum || (number - int(minimum)) % int(step) != 0)
            return false;
        *value = number;
        return true;
    }
    case Kind::Real: {
        const double number = text.toDouble(&ok);
        if (!ok || !std::isfinite(number) || number < minimum || number > maximum)
            return false;
        *value = number;
        return true;
    }
    case Kind::YesNo: {
        const QString word = text.toLower();
        if (word == QLatin1String("yes") || word == QLatin1String("no")) {
            *value = word == QLatin1String("yes");
            return true;
        }
        return false;
    }
    case Kind::Choice: {
        // A position is tried before the labels: with three choices "2" is the last one, while "3"
        // falls through to the label search.
        const int index = text.toInt(&ok);
        if (ok && index >= 0 && index < int(choices.size())) {
            *value = index;
            return true;
        }
        // Compared as typed, unlike yes/no: "Colour-Noise" does not match "colour-noise".
        for (size_t i = 0; i < choices.size(); ++i)
            if (text == command_name(choices[i])) {
                *value = int(i);
                return true;
            }
        return false;
    }
    case Kind::Colour: {
        const QColor colour = QColor::fromString(text);
        if (!colour.isValid())
            return false;
        *value = colour;
        return true;
    }
    }
    // Each case returns, so this is reached only with a `kind` outside the enumeration.
    return false;
}

QString FilterParameter::describe() const
{
    // The caller builds `shown` even without a default, when toInt() of the invalid QVariant gives
    // 0; that text is dropped here for "none".
    const auto given = [this](const QString& shown) {
        return QStringLiteral(" [%1]").arg(defaultValue.isValid() ? shown : QStringLiteral("none"));
    };
    switch (kind) {
    case Kind::Integer:
        // A step of 1 goes unmentioned; 1..9 in steps of 2 with default 5 reads "integer 1..9 in
        // steps of 2 [5]".
        return QStringLiteral("integer %1..%2").arg(int(minimum)).arg(int(maximum))
            + (step != 1 ? QStringLiteral(" in steps of %1").arg(int(step)) : QString())
            + given(QString::number(defaultValue.toInt()));
    case Kind::Real:
        return QStringLiteral("real %1..%2").arg(real_text(minimum), real_text(maximum))
            + given(real_text(defaultValue.toDouble()));
    case Kind::YesNo:
        return QStringLiteral("yes/no") + given(defaultValue.toBool() ? QStringLiteral("yes") : QStringLiteral("no"));
    case Kind::Choice: {
        QStringList names;
        for (const char* choice : choices)
            names << command_name(choice);
        // value() gives an empty string for an index outside the list, where at() would assert.
        return QStringLiteral("one of %1").arg(names.join(QLatin1Char('|')))
            + given(names.value(defaultValue.toInt()));
    }
    case Kind::Colour:
        // name() writes "#rrggbb", a form parse() reads back; alpha is not shown.
        return QStringLiteral("colour") + given(defaultValue.value<QColor>().name());
    }
    return QString();
}
