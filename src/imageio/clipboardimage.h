#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QUuid>

class QMimeData;

// Pictures through the system clipboard. What the paste commands take, in
// this order: encoded image bytes of an image/... type Qt can read (image/png
// and the like), decoded with the checks and limits of opening a file; an
// image as Qt hands it over (from this program or another one); or the first
// local file of a list of URLs when it is an image (a file copied in a file
// manager). What Copy puts there: the image, and a note of the document and
// the place it came from.
class ClipboardImage
{
public:
    // New MIME data holding `image`, copied from `document` with its top-left
    // corner at `topLeft` (image pixels). The caller hands it to the clipboard.
    static QMimeData* mimeData(const QImage& image, const QUuid& document, const QPoint& topLeft);

    // Whether a clipboard offering the MIME types `formats` may hold a
    // picture to paste, judged from the types alone: asking the clipboard's
    // owner for data can take as long as the owner likes. A list of files
    // counts; what the files are shows only when it is pasted.
    static bool offersImage(const QStringList& formats);

    // The one of `formats` whose data read() takes, when the data is all
    // that is at hand (nothing Qt converted itself): the first image/... type
    // Qt reads, else a list of files; empty when there is neither.
    static QString encodedFormat(const QStringList& formats);

    // The picture `data` holds, in Format_ARGB32_Premultiplied. False, with a
    // status text for the user in `reason`, when there is none or it cannot
    // be read; images of more than maxImagePixels are refused.
    static bool read(const QMimeData* data, QImage* image, QString* reason);

    // Where the picture was copied from, when it was copied from `document`.
    static bool origin(const QMimeData* data, const QUuid& document, QPoint* topLeft);
};
