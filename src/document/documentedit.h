#pragma once

#include "exactchange.h"

#include <QPainter>
#include <QPointer>
#include <QRect>

#include <functional>

class Document;
class QImage;
class QRegion;

// An undoable write of a document's pixels in place, from Document::edit()
// to end() (or destruction): one undo step. Every write names its rectangle,
// which the edit declares to the history (saving what it covers) before the
// write, and the painter it hands out is clipped to that rectangle and to the
// selection, so nothing outside what was declared can be written; the one
// write that declares nothing, an ExactChange of the whole picture
// (applyChange()), is kept by the step as the change. A declaration refused
// for want of memory writes nothing and returns false; the caller tells the
// user and stops.
//
// One edit at a time: an edit is open until it ends or a newer edit of its
// document opens. Movable, not copyable. An edit outliving its document, or
// closed, does nothing.
class DocumentEdit
{
public:
    DocumentEdit() = default;
    DocumentEdit(DocumentEdit&& other) noexcept;
    DocumentEdit& operator=(DocumentEdit&& other) noexcept;
    DocumentEdit(const DocumentEdit&) = delete;
    DocumentEdit& operator=(const DocumentEdit&) = delete;
    ~DocumentEdit();

    // False when the edit was refused at its start, has ended, or a newer
    // edit of the document has opened.
    bool isOpen() const;

    // Paints into `rect` (image pixels, clipped to the picture): `draw` gets a
    // painter on the picture clipped to `rect` and to the selection. False,
    // and `draw` not called, when the rectangle cannot be saved first.
    bool paint(const QRect& rect, const std::function<void(QPainter&)>& draw);
    // The same for the rectangles of `region`, declared one by one, and one
    // painter clipped to the region: a figure that meets scattered tiles is
    // drawn once, and only those tiles are saved.
    bool paint(const QRegion& region, const std::function<void(QPainter&)>& draw);

    // Ends the edit with a filter's `result` (the picture's size) painted on
    // the picture with `mode` (source-over, or source to replace the pixels),
    // inside the selection. A result it may keep, with no selection, becomes
    // the picture without a copy. False, and the picture unchanged, when the
    // memory cannot be had.
    bool applyResult(QImage&& result, QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);
    // Ends an edit of the whole picture (nothing selected: an edit of an
    // empty rectangle) by making `change` to it, in place: the undo step
    // keeps the change, no pixels. False, and the picture unchanged, when
    // something is selected, the edit wrote already, or the memory the change
    // needs cannot be had (see ExactChange::apply()).
    bool applyChange(const ExactChange& change);

    // Closes the step: later writes of the document start a new one.
    void end();

private:
    friend class Document;
    DocumentEdit(Document* document, quint64 serial);

    QPointer<Document> document;
    // Which of the document's edits this is (Document::editSerial).
    quint64 serial = 0;
    bool open = false;
};
