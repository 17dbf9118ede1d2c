#pragma once

#include <QCoreApplication>
#include <QString>

// The OpenRaster reader's reasons for the user, from its archive reader,
// stack parser and layer builder alike, translated in one context.
inline QString tr_ora(const char* text)
{
    return QCoreApplication::translate("open_raster", text);
}

inline QString ora_no_memory()
{
    return tr_ora("there is not enough memory to open it");
}
