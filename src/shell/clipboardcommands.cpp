#include "clipboardcommands.h"

#include "canvas.h"
#include "clipboardimage.h"
#include "croptoselection.h"
#include "mainwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>

#include <cmath>

ClipboardCommands::ClipboardCommands(MainWindow* window)
    : QObject(window)
    , window(window)
{
}

bool ClipboardCommands::copySelection()
{
    Canvas* canvas = window->canvas();
    QRect bounds;
    const QImage piece = crop_to_selection(canvas->image(), canvas->mask(), &bounds);
    if (piece.isNull()) {
        window->showLowMemory();
        return false;
    }
    QApplication::clipboard()->setMimeData(ClipboardImage::mimeData(piece, canvas->documentId(), bounds.topLeft()));
    return true;
}

void ClipboardCommands::copy()
{
    if (window->canvas())
        copySelection();
}

void ClipboardCommands::cut()
{
    Canvas* canvas = window->canvas();
    if (!canvas || !copySelection())
        return;
    if (!canvas->undoSnapshot(canvas->editArea())) {
        window->showLowMemory();
        return;
    }
    QPainter painter(&canvas->image());
    canvas->clipToSelection(&painter);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(canvas->image().rect(), Qt::transparent);
    painter.end();
    canvas->update();
}

bool ClipboardCommands::clipboardImage(QImage* image)
{
    QString reason;
    if (ClipboardImage::read(QApplication::clipboard()->mimeData(), image, &reason))
        return true;
    window->setStatus(reason);
    return false;
}

void ClipboardCommands::paste()
{
    Canvas* canvas = window->canvas();
    QImage piece;
    if (!canvas || !clipboardImage(&piece))
        return;
    // Back where it was copied from, when it came from this picture and
    // still fits; otherwise at the top-left corner of what is in view.
    QPoint at;
    const bool own = ClipboardImage::origin(QApplication::clipboard()->mimeData(), canvas->documentId(), &at);
    if (!own || !canvas->image().rect().contains(QRect(at, piece.size()))) {
        const QRectF view = canvas->viewRect();
        const QRect visible = canvas->image().rect()
            & QRect(QPoint(int(std::ceil(view.left())), int(std::ceil(view.top()))), view.size().toSize());
        at = visible.isEmpty() ? QPoint(0, 0) : visible.topLeft();
    }
    canvas->floatPiece(piece, at);
    emit pieceFloated();
}

void ClipboardCommands::pasteAsNewImage()
{
    QImage image;
    if (!clipboardImage(&image) || !window->maybeSave())
        return;
    window->setCanvas(new Canvas(image));
    window->setFilename(QString(""));
    // Nothing holds the picture but the clipboard yet.
    window->canvas()->setChanged(true);
}
