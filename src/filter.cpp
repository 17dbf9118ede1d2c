#include "filter.h"

#include <QWidget>

Filter::Filter(QWidget* parent)
    : QObject(parent)
{
}

Filter::~Filter() = default;

QWidget* Filter::parentWidget() const
{
    return qobject_cast<QWidget*>(parent());
}
