#include "clipboardcommands.h"

#include "canvas.h"
#include "clipboardimage.h"
#include "clipboardreader.h"
#include "croptoselection.h"
#include "mainwindow.h"
#include "resizecanvas.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

#include <cmath>

ClipboardCommands::ClipboardCommands(MainWindow* window, ClipboardReader* reader)
    : QObject(window)
    , window(window)
    , reader(reader)
{
}

bool ClipboardCommands::copySelection(const QImage& image)
{
    const Document* document = window->canvas()->document();
    QRect bounds;
    const QImage piece = crop_to_selection(image, document->mask(), &bounds);
    if (piece.isNull()) {
        window->showLowMemory();
        return false;
    }
    QApplication::clipboard()->setMimeData(ClipboardImage::mimeData(piece, document->id(), bounds.topLeft()));
    return true;
}

void ClipboardCommands::copy()
{
    if (window->canvas())
        copySelection(window->canvas()->document()->layerImage());
}

void ClipboardCommands::copyMerged()
{
    if (window->canvas())
        copySelection(window->canvas()->document()->image());
}

void ClipboardCommands::cut()
{
    if (!window->canvas() || !copySelection(window->canvas()->document()->layerImage()))
        return;
    Document* document = window->canvas()->document();
    const QRect area = document->editArea();
    DocumentEdit edit = document->edit(area);
    const bool cleared = edit.paint(area, [&area](QPainter& painter) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(area, Qt::transparent);
    });
    if (!cleared)
        window->showLowMemory();
}

void ClipboardCommands::withClipboardImage(const std::function<void(const QImage&)>& use)
{
    const bool started = reader->read([this, use](const QImage& image, const QString& reason) {
        window->setStatus(reason);
        if (!image.isNull())
            use(image);
    });
    if (!started)
        window->setStatus(tr("Still reading the clipboard"));
}

ClipboardCommands::LargePaste ClipboardCommands::askAboutLargePaste()
{
    QMessageBox box(QMessageBox::Question, tr("Paste"), tr("The pasted image is larger than the canvas."),
                    QMessageBox::NoButton, window);
    QPushButton* expand = box.addButton(tr("Expand Canvas"), QMessageBox::AcceptRole);
    QPushButton* keep = box.addButton(tr("Keep Canvas Size"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(expand);
    box.exec();
    if (box.clickedButton() == expand)
        return LargePaste::ExpandCanvas;
    return box.clickedButton() == keep ? LargePaste::KeepCanvasSize : LargePaste::Cancel;
}

void ClipboardCommands::pasteExpandingCanvas(const QImage& piece)
{
    Document* document = window->canvas()->document();
    const QSize size = document->size().expandedTo(piece.size());
    QBitmap mask(size);
    QList<QImage> grown;
    for (const Layer& layer : document->layers()) {
        grown.append(resize_canvas(layer.image, size, Qt::AlignLeft | Qt::AlignTop));
        if (grown.constLast().isNull()) {
            window->showLowMemory();
            return;
        }
    }
    if (mask.isNull()) {
        window->showLowMemory();
        return;
    }
    {
        // Source-over into the active layer, as fixing a floating piece paints it.
        QPainter painter(&grown[document->activeLayer()]);
        painter.drawImage(QPoint(0, 0), piece);
    }
    mask.clear();
    {
        QPainter painter(&mask);
        painter.fillRect(QRect(QPoint(0, 0), piece.size()), Qt::color1);
    }
    if (!document->replaceLayers(grown, mask))
        window->showLowMemory();
}

void ClipboardCommands::paste(const std::function<void()>& beforePasting)
{
    if (!window->canvas())
        return;
    withClipboardImage([this, beforePasting](const QImage& piece) {
        if (window->canvas())
            pasteImage(piece, beforePasting);
    });
}

void ClipboardCommands::pasteImage(const QImage& piece, const std::function<void()>& beforePasting)
{
    Canvas* canvas = window->canvas();
    if (piece.width() > canvas->document()->size().width() || piece.height() > canvas->document()->size().height()) {
        switch (askAboutLargePaste()) {
        case LargePaste::ExpandCanvas:
            if (beforePasting)
                beforePasting();
            pasteExpandingCanvas(piece);
            return;
        case LargePaste::Cancel:
            return;
        case LargePaste::KeepCanvasSize:
            break;
        }
    }
    if (beforePasting)
        beforePasting();
    // Back where it was copied from, when it came from this picture and
    // still fits; otherwise at the top-left corner of what is in view.
    QPoint at;
    Document* document = canvas->document();
    const bool own = reader->isDataAtHand()
        && ClipboardImage::origin(QApplication::clipboard()->mimeData(), document->id(), &at);
    if (!own || !document->image().rect().contains(QRect(at, piece.size()))) {
        const QRectF view = canvas->viewRect();
        const QRect visible = document->image().rect()
            & QRect(QPoint(int(std::ceil(view.left())), int(std::ceil(view.top()))), view.size().toSize());
        at = visible.isEmpty() ? QPoint(0, 0) : visible.topLeft();
    }
    document->floatPiece(piece, at);
    emit pieceFloated();
}

void ClipboardCommands::pasteAsNewImage()
{
    withClipboardImage([this](const QImage& image) {
        if (!window->maybeSave())
            return;
        window->setCanvas(new Canvas(image));
        window->setFilename(QString(""));
        // Nothing holds the picture but the clipboard yet.
        window->canvas()->setChanged(true);
    });
}
