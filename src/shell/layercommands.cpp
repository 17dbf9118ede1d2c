/*
 * Turns menu commands into calls on the window's current document. Each command looks the document
 * up afresh, checks that it can apply, and passes the document's success flag to report(), which
 * shows the low-memory text on failure. Layer indices count from the bottom of the stack, so index
 * 0 has nothing beneath it. The properties command differs: its dialog edits the document
 * directly.
 */
#include "layercommands.h"

#include "canvas.h"
#include "filecommands.h"
#include "imageformats.h"
#include "layerpropertiesdialog.h"
#include "loadimage.h"
#include "mainwindow.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>

LayerCommands::LayerCommands(MainWindow* window)
    : window(window)
{
}

Document* LayerCommands::document() const
{
    return window->canvas() ? window->canvas()->document() : nullptr;
}

// Needs an open document, so callers check for one first. Tries numbers from 2 upwards: with
// layers named "Layer 2" and "Layer 4" it returns "Layer 3". The loop ends because a finite stack
// cannot use up all numbers.
QString LayerCommands::newLayerName() const
{
    for (int number = 2;; ++number) {
        const QString name = tr("Layer %1").arg(number);
        const QList<Layer>& layers = document()->layers();
        if (std::none_of(layers.begin(), layers.end(), [&name](const Layer& layer) { return layer.name == name; }))
            return name;
    }
}

void LayerCommands::report(bool done)
{
    if (!done)
        window->showLowMemory();
}

void LayerCommands::addLayer()
{
    if (Document* document = this->document())
        report(document->addLayer(newLayerName()));
}

void LayerCommands::duplicateLayer()
{
    if (Document* document = this->document()) {
        const QString name = document->layers()[document->activeLayer()].name;
        report(document->duplicateLayer(tr("%1 copy").arg(name)));
    }
}

void LayerCommands::deleteLayer()
{
    Document* document = this->document();
    // Keeps at least one layer in the document.
    if (document && document->layerCount() > 1)
        report(document->deleteLayer());
}

void LayerCommands::mergeLayerDown()
{
    Document* document = this->document();
    // The bottom layer has no layer below to merge into.
    if (document && document->activeLayer() > 0)
        report(document->mergeLayerDown());
}

void LayerCommands::flatten()
{
    Document* document = this->document();
    if (document && document->layerCount() > 1)
        report(document->flatten());
}

void LayerCommands::importFromFile()
{
    Document* document = this->document();
    if (!document)
        return;
    const QString title = tr("Import from File");
    const QString path = QFileDialog::getOpenFileName(window, title, QString(),
                                                      ImageFormats::openFilters().join(QStringLiteral(";;")),
                                                      nullptr, FileCommands::fileDialogOptions());
    // An empty path means the file dialog was cancelled, which is not an error.
    if (path.isEmpty())
        return;
    QImage image;
    QString reason;
    // Loading comes before any change to the document, so an unreadable file adds no layer and
    // gets its own message instead of the low-memory one.
    if (!load_image(path, &image, &reason)) {
        QMessageBox::warning(window, title,
                             tr("Cannot open \"%1\": %2.")
                                 .arg(QDir::toNativeSeparators(path), reason));
        return;
    }
    // Only the last suffix is cut from the layer's name: "beach.old.png" gives "beach.old".
    report(document->addLayer(image, QFileInfo(path).completeBaseName()));
}

void LayerCommands::moveLayerUp()
{
    Document* document = this->document();
    // With three layers the top one has index 2, so only indices 0 and 1 can move up.
    if (document && document->activeLayer() < document->layerCount() - 1)
        report(document->moveLayer(1));
}

void LayerCommands::moveLayerDown()
{
    Document* document = this->document();
    if (document && document->activeLayer() > 0)
        report(document->moveLayer(-1));
}

void LayerCommands::layerProperties()
{
    if (Document* document = this->document()) {
        LayerPropertiesDialog dialog(document, document->activeLayer(), window);
        // The result is ignored because the dialog itself applies or restores the properties
        // before it closes.
        dialog.exec();
    }
}
