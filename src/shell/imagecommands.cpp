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

void ImageCommands::cropToSelection()
{
    Canvas* canvas = window->canvas();
    if (canvas && !canvas->isMaskEmpty())
        replaceImage(crop_to_selection(canvas->image(), canvas->mask()), QBitmap());
}

void ImageCommands::resizeImage()
{
    if (Canvas* canvas = window->canvas()) {
        ResizeDialog dialog(canvas->image().size(), window);
        resizeTo(&dialog, [&dialog](const QImage& picture) { return resize_image(picture, dialog.imageSize()); });
    }
}

void ImageCommands::resizeCanvas()
{
    if (Canvas* canvas = window->canvas()) {
        CanvasSizeDialog dialog(canvas->image().size(), window);
        resizeTo(&dialog, [&dialog](const QImage& picture) {
            return resize_canvas(picture, dialog.imageSize(), dialog.anchor());
        });
    }
}

void ImageCommands::resizeTo(SizeDialog* dialog, const std::function<QImage(const QImage& picture)>& resized)
{
    if (dialog->exec() == QDialog::Accepted && dialog->imageSize() != window->canvas()->image().size())
        replaceImage(resized(window->canvas()->image()), QBitmap());
}

void ImageCommands::reorient(Reorientation how)
{
    Canvas* canvas = window->canvas();
    if (!canvas)
        return;
    const QImage result = reorient_image(canvas->image(), how);
    QBitmap mask;
    if (!canvas->isMaskEmpty()) {
        // The selection moves with the pixels.
        mask = QBitmap::fromImage(reorient_image(MaskBits(canvas->mask()).image(), how));
        if (mask.isNull()) {
            window->showLowMemory();
            return;
        }
    }
    replaceImage(result, mask);
}

void ImageCommands::replaceImage(const QImage& result, const QBitmap& mask)
{
    if (result.isNull() || !window->canvas()->replaceImage(result, mask))
        window->showLowMemory();
}
