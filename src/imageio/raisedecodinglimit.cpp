#include "raisedecodinglimit.h"

#include "loadimage.h"

#include <QImageReader>

void raise_decoding_limit()
{
    // Written only when it differs: images may be decoded on several threads
    // at a time.
    constexpr int limitMegabytes = int((maxImagePixels * 8) >> 20);
    if (QImageReader::allocationLimit() != limitMegabytes)
        QImageReader::setAllocationLimit(limitMegabytes);
}
