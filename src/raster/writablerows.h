#pragma once

#include <QImage>

// The rows of an image that bands write. scanLine() detaches, which must not
// happen on several threads at once; the pointers are taken once, on the
// calling thread, from an image that is already detached.
class WritableRows
{
public:
    explicit WritableRows(QImage& image)
        : bits(image.bits())
        , stride(image.bytesPerLine())
    {
    }
    quint32* operator[](int y) const { return reinterpret_cast<quint32*>(bits + y * stride); }

private:
    uchar* bits;
    qsizetype stride;
};
