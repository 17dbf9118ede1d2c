#pragma once

#include <QString>
#include <QStringList>

// One setting of a tool as a tool options bar edits it and the settings
// remember it (under "<tool id>/<id>"). The value travels as a QVariant:
// an int for a number, a choice (the index into `choices`) and a switch
// (0 or 1), a QFont for a font.
struct ToolOption
{
    enum class Kind { Number, Choice, Switch, Font };

    // The settings key under the tool's id; translations leave it alone.
    QString id;
    // Shown before the widget (for a switch, on it); translated.
    QString label;
    Kind kind = Kind::Number;
    // Number: the range of the value, which is shown times `shownFactor`
    // with `suffix` ("30 px" for a brush of size 15: factor 2).
    int minimum = 0;
    int maximum = 0;
    int shownFactor = 1;
    QString suffix;
    // Choice: the names shown, in index order.
    QStringList choices;
};
