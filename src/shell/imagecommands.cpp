/*
 * Applies crops, resizes and reorientations to the whole layer stack of the window's current
 * document. Crop and both resizes go through changeLayers(), which computes a new image per layer
 * and hands them over together. reorient() instead gives the document a description of the change,
 * and turns only the mask itself.
 */
#include "imagecommands.h"

#include "canvas.h"
#include "canvassizedialog.h"
#include "croptoselection.h"
#include "exactchange.h"
#include "mainwindow.h"
#include "maskbits.h"
#include "resizecanvas.h"
#include "resizedialog.h"
#include "resizeimage.h"

#include <QBitmap>

ImageCommands::ImageCommands(MainWindow* window)
    : window(window)
{
}

Document* ImageCommands::document() const
{
    return window->canvas() ? window->canvas()->document() : nullptr;
}

void ImageCommands::cropToSelection()
{
    Document* document = this->document();
    if (document && !document->isMaskEmpty()) {
        const QBitmap mask = document->mask();
        // The null mask drops the selection, whose coordinates belong to the uncropped picture.
        changeLayers([&mask](const QImage& layer) { return crop_to_selection(layer, mask); }, QBitmap());
    }
}

void ImageCommands::resizeImage()
{
    if (Document* document = this->document()) {
        ResizeDialog dialog(document->size(), window);
        // The lambda may hold the dialog by reference because resizeTo() calls it before
        // returning, and reads the size only after the dialog was accepted.
        resizeTo(&dialog, [&dialog](const QImage& layer) { return resize_image(layer, dialog.imageSize()); });
    }
}

void ImageCommands::resizeCanvas()
{
    if (Document* document = this->document()) {
        CanvasSizeDialog dialog(document->size(), window);
        resizeTo(&dialog, [&dialog](const QImage& layer) {
            return resize_canvas(layer, dialog.imageSize(), dialog.anchor());
        });
    }
}

void ImageCommands::resizeTo(SizeDialog* dialog, const std::function<QImage(const QImage& layer)>& resized)
{
    // Accepting 800 x 600 for an 800 x 600 picture stops here, so no empty undo step is recorded.
    if (dialog->exec() == QDialog::Accepted && dialog->imageSize() != document()->size())
        changeLayers(resized, QBitmap());
}

void ImageCommands::reorient(Reorientation how)
{
    Document* document = this->document();
    if (!document)
        return;
    QBitmap mask;
    if (!document->isMaskEmpty()) {
        // The selection moves with the pixels.
        mask = QBitmap::fromImage(reorient_image(MaskBits(document->mask()).image(), how));
        // This must stop the command: passed on, a null mask would mean "no selection" and the
        // failure would silently lose it.
        if (mask.isNull()) {
            window->showLowMemory();
            return;
        }
    }
    if (!document->replaceLayers(ExactChange::reorientation(how), mask))
        window->showLowMemory();
}

void ImageCommands::changeLayers(const std::function<QImage(const QImage& layer)>& changed, const QBitmap& mask)
{
    Document* document = this->document();
    QList<QImage> results;
    for (const Layer& layer : document->layers()) {
        results.append(changed(layer.image));
        // The document is touched only after the loop, so a failure at a later layer leaves the
        // earlier ones unchanged too.
        if (results.constLast().isNull()) {
            window->showLowMemory();
            return;
        }
    }
    if (!document->replaceLayers(results, mask))
        window->showLowMemory();
}
