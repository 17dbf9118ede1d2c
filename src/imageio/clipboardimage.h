#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QUuid>

class QMimeData;

// Pictures through the system clipboard. What the paste commands take, in
// this order: an image as Qt hands it over (from this program or another
// one), encoded image bytes of an image/... type Qt can read (image/png and
// the like), or the first local file of a list of URLs when it is an image (a
// file copied in a file manager). What Copy puts there: the image, and a note
// of the document and the place it came from.
class ClipboardImage
{
public:
    // New MIME data holding `image`, copied from `document` with its top-left
    // corner at `topLeft` (image pixels). The caller hands it to the clipboard.
    static QMimeData* mimeData(const QImage& image, const QUuid& document, const QPoint& topLeft);

    // Whether `data` (null allowed) holds a picture to paste, judged without
    // decoding it: files by their header alone.
    static bool holdsImage(const QMimeData* data);

    // The picture `data` holds, in Format_ARGB32_Premultiplied. False, with a
    // status text for the user in `reason`, when there is none or it cannot
    // be read; images of more than maxImagePixels are refused.
    static bool read(const QMimeData* data, QImage* image, QString* reason);

    // Where the picture was copied from, when it was copied from `document`.
    static bool origin(const QMimeData* data, const QUuid& document, QPoint* topLeft);
};
