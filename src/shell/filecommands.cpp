/*
 * Replaces, loads and writes the window's picture, with the dialogs and messages this takes.
 * Commands that discard the picture go through maybeSave() first and stop when it returns false.
 * Opening ends in openLoaded() and saving in write(); both change the file name, the recent files
 * and the remembered quality only after success. That quality is kept with its path, and
 * fileQuality() compares the path with the window's before handing it out. A save may flatten the
 * layers and ask a quality before write() runs, and a refusal at either step ends it.
 */
#include "filecommands.h"

#include "canvas.h"
#include "clipboardreader.h"
#include "compositeontowhite.h"
#include "imageformats.h"
#include "jpegquality.h"
#include "loadpicture.h"
#include "mainwindow.h"
#include "newimagedialog.h"
#include "saveopenraster.h"
#include "progressdialog.h"
#include "qualitydialog.h"
#include "recentfileskeeper.h"
#include "saveimage.h"
#include "windowsettings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

namespace {

// A save that looks to take longer than this (ms) shows its progress.
constexpr int saveProgressDelay = 500;

} // namespace

FileCommands::FileCommands(MainWindow* window, WindowSettings& settings, RecentFilesKeeper* recentFiles,
                           ClipboardReader* clipboard)
    : QObject(window)
    , window(window)
    , settings(settings)
    , recentFiles(recentFiles)
    , clipboard(clipboard)
{
}

QFileDialog::Options FileCommands::fileDialogOptions()
{
    // Only to pick a name: a stray drag in the dialog's own file list would
    // otherwise move a folder, and its menu could rename or delete files.
    return QFileDialog::ReadOnly;
}

// The folder is dropped: a document at /home/pictures/tree.png is named tree.png.
QString FileCommands::documentName() const
{
    const QString path = window->fileName();
    return path.isEmpty() ? tr("Untitled") : QFileInfo(path).fileName();
}

void FileCommands::newFile()
{
    // The picture is read before the question about unsaved changes: an edit
    // made while it is read is asked about too.
    if (!clipboard->offersImage() || !clipboard->read([this](const QImage& image, const QString&) {
            newFileOfClipboardSize(image.size());
        }))
        newFileOfClipboardSize(QSize());
}

// Called either with the size of the picture read from the clipboard or, when there is none to
// read, with an invalid QSize.
void FileCommands::newFileOfClipboardSize(const QSize& clipboardSize)
{
    if (!maybeSave())
        return;
    NewImageDialog dialog(window->secondColor(), clipboardSize, window);
    if (!dialog.exec())
        return;
    QImage picture(dialog.imageSize(), QImage::Format_ARGB32_Premultiplied);
    // QImage is null when its memory cannot be allocated. Checking before setCanvas() keeps the
    // current picture in that case.
    if (picture.isNull()) {
        window->showLowMemory();
        return;
    }
    picture.fill(dialog.backgroundColor());
    window->setCanvas(new Canvas(picture));
    // The empty name makes documentName() answer "Untitled" and sends the first save() on to
    // saveAs().
    window->setFilename(QString(""));
}

void FileCommands::close()
{
    if (window->canvas() && maybeSave())
        window->setCanvas(nullptr);
}

void FileCommands::open()
{
    if (!maybeSave())
        return;
    const QString folder = settings.openFolder(window->fileName());
    const QString path = QFileDialog::getOpenFileName(window, tr("Open Image"), folder,
                                                      ImageFormats::openFilters().join(QStringLiteral(";;")),
                                                      nullptr, fileDialogOptions());
    // The path is empty when the user cancels the dialog; the current picture then stays.
    if (path.isEmpty())
        return;
    // Remembered also when the file does not open: the next Open starts there.
    settings.setOpenedFile(path);
    openFile(path);
}

void FileCommands::openRecent(const QString& path)
{
    if (maybeSave())
        openFile(path);
}

bool FileCommands::openFile(const QString& path)
{
    return openLoaded(path, load_picture(path));
}

// A failed load returns before the window, the recent files or the remembered quality is touched.
bool FileCommands::openLoaded(const QString& path, const LoadedPicture& picture)
{
    if (!picture.loaded) {
        QMessageBox::warning(window, tr("Open Image"),
                             tr("Cannot open \"%1\": %2.").arg(QDir::toNativeSeparators(path), picture.reason));
        return false;
    }
    // Layers win over the single image when the loaded picture has some; otherwise the image alone
    // makes the document.
    auto* document = picture.layers.isEmpty() ? new Document(picture.image) : new Document(picture.layers);
    window->setCanvas(new Canvas(document));
    window->setFilename(path);
    recentFiles->add(path);
    if (!picture.warnings.isEmpty())
        window->statusBar()->showMessage(picture.warnings.join(QLatin1Char(' ')));
    settings.setOpenedFile(path);
    qualityPath = path;
    // Only a JPEG has its quality read from the file. Other formats get -1, so a later save falls
    // back on the quality remembered in the settings.
    qualityOfPath = ImageFormats::qualityFormat(path) == QLatin1String("JPEG") ? jpeg_quality(path) : -1;
    return true;
}

bool FileCommands::save()
{
    const QString path = window->fileName();
    if (!window->canvas())
        return false;
    // Without a name, or with a suffix that cannot be written here, there is nothing to write back
    // to, so the user is asked.
    if (path.isEmpty() || !ImageFormats::canSave(path))
        return saveAs();
    if (!flattenForFormat(path))
        return false;
    const QString qualityFormat = ImageFormats::qualityFormat(path);
    int quality = -1;
    // A JPEG whose quality was read as 92 is written at 92 again; one of unknown quality (-1)
    // takes the settings' value. Formats without a quality keep -1.
    if (!qualityFormat.isEmpty())
        quality = fileQuality() >= 0 ? fileQuality() : settings.quality(qualityFormat);
    return write(path, quality);
}

bool FileCommands::saveAs()
{
    if (!window->canvas())
        return false;
    const QStringList filters = ImageFormats::saveFilters();
    // The document's own name in its folder; a new one "Untitled", to which
    // the chosen type adds the suffix.
    const QString current = window->fileName();
    const QString start = QDir(settings.saveFolder(current)).filePath(documentName());
    QString filter = ImageFormats::saveFilterFor(start);
    // The dialog takes `filter` as the type selected at first and leaves the user's choice in it,
    // which then decides the suffix.
    const QString typed = QFileDialog::getSaveFileName(window, tr("Save Image"), start,
                                                       filters.join(QStringLiteral(";;")), &filter,
                                                       fileDialogOptions());
    if (typed.isEmpty())
        return false;
    // The dialog asked about replacing the name as typed, not the one with the
    // suffix added.
    const QString path = ImageFormats::withFilterSuffix(typed, filter);
    if (path != typed && QFileInfo::exists(path)
        && QMessageBox::question(window, tr("Save Image"),
                                 tr("\"%1\" already exists. Do you want to replace it?")
                                     .arg(QDir::toNativeSeparators(path)),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return false;
    if (!flattenForFormat(path))
        return false;
    int quality = -1;
    const QString qualityFormat = ImageFormats::qualityFormat(path);
    if (!qualityFormat.isEmpty()) {
        const bool ownFormat = ImageFormats::qualityFormat(current) == qualityFormat;
        // The file's own quality is offered only when the format stays the same: a JPEG's 92 does
        // not become the start for a WebP copy, which begins at the quality set for that format.
        const int startQuality = ownFormat && fileQuality() >= 0 ? fileQuality() : settings.quality(qualityFormat);
        if (!askQuality(qualityFormat, startQuality, &quality))
            return false;
    }
    return write(path, quality);
}

bool FileCommands::write(const QString& path, int quality)
{
    Canvas* canvas = window->canvas();
    // A format without transparency would write transparent pixels black.
    bool composed = false;
    const QImage& picture = canvas->document()->image();
    // Only formats that lose transparency get a composited image; `composed` stays false for the
    // others, so they bring no message at the end.
    const QImage image = ImageFormats::keepsTransparency(path) ? picture : composite_onto_white(picture, &composed);
    if (image.isNull()) {
        window->showLowMemory();
        return false;
    }
    QString reason;
    ProgressDialog progress(tr("Saving..."), image.height(), window, saveProgressDelay);
    // OpenRaster is written from the layers rather than from the flat `image`. The progress
    // callback goes to save_image() alone.
    const bool saved = ImageFormats::isOpenRaster(path)
        ? save_open_raster(canvas->document()->layers(), path, &reason)
        : save_image(image, path, &reason, quality, {}, progress.callback());
    if (!saved) {
        // Cancelled when there is no reason: the old file stays, unsaid.
        if (!reason.isEmpty())
            QMessageBox::warning(window, tr("Save Image"),
                                 tr("Cannot save \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason));
        return false;
    }
    window->setFilename(path);
    // Clearing the flag after a successful write lets maybeSave() pass without a question until
    // the next edit.
    canvas->document()->setChanged(false);
    settings.setSavedFile(path);
    recentFiles->add(path);
    qualityPath = path;
    // Together with the path this makes fileQuality() return the value just used, so the next
    // plain save() repeats it.
    qualityOfPath = quality;
    if (composed)
        window->statusBar()->showMessage(
            tr("Saved %1 with transparent areas made white: %2 files keep no transparency")
                .arg(QFileInfo(path).fileName(), QFileInfo(path).suffix().toUpper()));
    return true;
}

bool FileCommands::flattenForFormat(const QString& path)
{
    Document* document = window->canvas()->document();
    // A single layer loses nothing in a flat format, and OpenRaster keeps them all, so neither
    // needs the question.
    if (document->layerCount() < 2 || ImageFormats::isOpenRaster(path))
        return true;
    QMessageBox box(QMessageBox::Question, tr("Save Image"),
                    tr("Flatten the layers? The file format keeps only one layer."), QMessageBox::Cancel, window);
    QPushButton* flatten = box.addButton(tr("Flatten"), QMessageBox::AcceptRole);
    box.setDefaultButton(flatten);
    box.exec();
    // Cancelling or closing the box leaves a different button as the clicked one, and the save
    // stops with the layers intact.
    if (box.clickedButton() != flatten)
        return false;
    // Works on the open document rather than a copy, so write() then reads the flattened picture
    // from the canvas.
    if (!document->flatten()) {
        window->showLowMemory();
        return false;
    }
    return true;
}

int FileCommands::fileQuality() const
{
    // The pair is not reset when a new picture is made; the comparison keeps an earlier file's
    // quality from being applied to it.
    return qualityPath == window->fileName() ? qualityOfPath : -1;
}

bool FileCommands::askQuality(const QString& format, int start, int* quality)
{
    QualityDialog dialog(format, start, window);
    if (!dialog.exec())
        return false;
    *quality = dialog.quality();
    // Stored as soon as the dialog is accepted, before the file is written, so the choice is
    // remembered whether or not the write succeeds.
    settings.setQuality(format, *quality);
    return true;
}

bool FileCommands::maybeSave()
{
    // Done before isChanged() is read, so that a change made by fixing the piece is asked about
    // and saved too.
    window->fixFloatingPiece();
    Canvas* canvas = window->canvas();
    if (!canvas || !canvas->document()->isChanged())
        return true;
    const QMessageBox::StandardButton answer = QMessageBox::question(
        window, tr("Unsaved Changes"), tr("Save changes to %1?").arg(documentName()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    // A save that fails or is cancelled returns false, which also stops the command that would
    // have discarded the picture.
    if (answer == QMessageBox::Save)
        return save();
    return answer == QMessageBox::Discard;
}
