#include "clipboardcommands.h"

#include "canvas.h"
#include "clipboardimage.h"
#include "croptoselection.h"
#include "mainwindow.h"
#include "resizecanvas.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

#include <cmath>

namespace {

// How long an owner may keep the window waiting for its data and give
// nothing before it counts as not answering.
constexpr qint64 answerLimitMs = 1500;

} // namespace

ClipboardCommands::ClipboardCommands(MainWindow* window)
    : QObject(window)
    , window(window)
{
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this]() { unanswering = false; });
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

bool ClipboardCommands::clipboardImage(QImage* image)
{
    if (unanswering) {
        window->setStatus(tr("The clipboard did not answer"));
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    QString reason;
    if (ClipboardImage::read(QApplication::clipboard()->mimeData(), image, &reason))
        return true;
    // An owner that kept the window waiting and gave nothing is not asked
    // again until the clipboard changes: each paste would wait as long.
    if (waited.elapsed() >= answerLimitMs) {
        unanswering = true;
        reason = tr("The clipboard did not answer");
    }
    window->setStatus(reason);
    return false;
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

void ClipboardCommands::paste()
{
    Canvas* canvas = window->canvas();
    QImage piece;
    if (!canvas || !clipboardImage(&piece))
        return;
    if (piece.width() > canvas->document()->size().width() || piece.height() > canvas->document()->size().height()) {
        switch (askAboutLargePaste()) {
        case LargePaste::ExpandCanvas:
            pasteExpandingCanvas(piece);
            return;
        case LargePaste::Cancel:
            return;
        case LargePaste::KeepCanvasSize:
            break;
        }
    }
    // Back where it was copied from, when it came from this picture and
    // still fits; otherwise at the top-left corner of what is in view.
    QPoint at;
    Document* document = canvas->document();
    const bool own = ClipboardImage::origin(QApplication::clipboard()->mimeData(), document->id(), &at);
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
    QImage image;
    if (!clipboardImage(&image) || !window->maybeSave())
        return;
    window->setCanvas(new Canvas(image));
    window->setFilename(QString(""));
    // Nothing holds the picture but the clipboard yet.
    window->canvas()->setChanged(true);
}
