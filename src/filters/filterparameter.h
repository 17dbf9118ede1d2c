#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

#include <vector>

// One parameter a filter asks for: what its row of the parameter dialog shows,
// its name on the command line and which values it takes. The label and the
// choices are untranslated, marked with QT_TRANSLATE_NOOP("Filter", ...) and
// translated on use; the name is lower case with dashes ("input-black") and
// never translated. The default is held as FilterSettings holds the value: int
// for an integer or a choice, double for a real, bool for a yes/no, QColor for
// a colour; an invalid default means none (see `asked`).
struct FilterParameter
{
    enum class Kind { Integer, Real, YesNo, Choice, Colour };

    // A number whose values are whole multiples of `step` (positive) inside
    // minimum..maximum.
    static FilterParameter integer(const char* label, const char* name, int minimum, int maximum,
                                   int defaultValue, int step = 1);
    static FilterParameter real(const char* label, const char* name, double minimum, double maximum,
                                double defaultValue, double step);
    static FilterParameter yesNo(const char* label, const char* name, bool defaultValue);
    // One of `choices` (at least one), by index.
    static FilterParameter choice(const char* label, const char* name, std::vector<const char*> choices,
                                  int defaultIndex);
    static FilterParameter colour(const char* label, const char* name, const QColor& defaultValue);
    // A whole number given on the command line only, with no default: the
    // filter picks one of its own when none is given.
    static FilterParameter optionalInteger(const char* label, const char* name, int minimum, int maximum);

    // The value `text` stands for on the command line, made the type the
    // settings hold: a number in the range (an integer on its steps), "yes" or
    // "no" for a yes/no, a choice by its position from 0 or its label in
    // lower case with dashes, a colour by its name ("#rrggbb", "red"). False,
    // `value` untouched, when `text` is none of these.
    bool parse(const QString& text, QVariant* value) const;
    // What the command line takes, for a listing: "integer -100..100 [0]".
    QString describe() const;

    Kind kind;
    const char* label;
    const char* name;
    // For the numbers only.
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    // For a choice only: the labels, in the order of their indices.
    std::vector<const char*> choices;
    QVariant defaultValue;
    // False for a parameter the dialog does not show: it keeps its default
    // there.
    bool asked = true;
};
