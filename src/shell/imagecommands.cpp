#include "imagecommands.h"

#include "canvas.h"
#include "canvassizedialog.h"
#include "croptoselection.h"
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
    if (document && !document->isMaskEmpty())
        replaceImage(crop_to_selection(document->image(), document->mask()), QBitmap());
}

void ImageCommands::resizeImage()
{
    if (Document* document = this->document()) {
        ResizeDialog dialog(document->size(), window);
        resizeTo(&dialog, [&dialog](const QImage& picture) { return resize_image(picture, dialog.imageSize()); });
    }
}

void ImageCommands::resizeCanvas()
{
    if (Document* document = this->document()) {
        CanvasSizeDialog dialog(document->size(), window);
        resizeTo(&dialog, [&dialog](const QImage& picture) {
            return resize_canvas(picture, dialog.imageSize(), dialog.anchor());
        });
    }
}

void ImageCommands::resizeTo(SizeDialog* dialog, const std::function<QImage(const QImage& picture)>& resized)
{
    if (dialog->exec() == QDialog::Accepted && dialog->imageSize() != document()->size())
        replaceImage(resized(document()->image()), QBitmap());
}

void ImageCommands::reorient(Reorientation how)
{
    Document* document = this->document();
    if (!document)
        return;
    const QImage result = reorient_image(document->image(), how);
    QBitmap mask;
    if (!document->isMaskEmpty()) {
        // The selection moves with the pixels.
        mask = QBitmap::fromImage(reorient_image(MaskBits(document->mask()).image(), how));
        if (mask.isNull()) {
            window->showLowMemory();
            return;
        }
    }
    replaceImage(result, mask);
}

void ImageCommands::replaceImage(const QImage& result, const QBitmap& mask)
{
    if (result.isNull() || !document()->replaceImage(result, mask))
        window->showLowMemory();
}
