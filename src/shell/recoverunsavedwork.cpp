/*
 * Takes the recovery copies one at a time through lock, load, question and answer, and ends each
 * turn with the copy deleted, left in the folder or turned into the window's document. Loading
 * reads the record first, because it names the picture file and holds the size the picture is
 * checked against. The RecoveryCopy object carries the lock, so a turn that ends early lets the
 * lock go with it, while a recovered copy passes to the auto saver still locked.
 */
#include "recoverunsavedwork.h"

#include "autosaver.h"
#include "canvas.h"
#include "imageformats.h"
#include "loadimage.h"
#include "mainwindow.h"
#include "loadopenraster.h"
#include "recoverycopy.h"
#include "recoveryrecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {

// Free functions have no tr() of their own, so the texts here are looked up under this one context
// name; changing it would lose their translations.
QString tr_recover(const char* text)
{
    return QCoreApplication::translate("recover_unsaved_work", text);
}

QString shown_time(const QDateTime& time)
{
    return QLocale().toString(time.toLocalTime(), QLocale::ShortFormat);
}

// The copy's picture as a document (with its layers, from an OpenRaster
// file); false with a reason when it cannot be had whole, and `outOfMemory`
// set when only memory was missing.
bool load_copy(const RecoveryCopy& copy, RecoveryRecord* record, std::unique_ptr<Document>* picture, QString* reason,
               bool* outOfMemory)
{
    *outOfMemory = false;
    if (!copy.readRecord(record, reason))
        return false;
    const QString path = copy.filePath(record->imageName);
    if (ImageFormats::isOpenRaster(path)) {
        QList<Layer> layers;
        QStringList warnings;
        if (!load_open_raster(path, &layers, &warnings, reason))
            return false;
        picture->reset(new Document(layers));
    } else {
        QImage image;
        if (!load_image(path, &image, reason, outOfMemory))
            return false;
        picture->reset(new Document(image));
    }
    // A record of 800 x 600 beside a picture of 640 x 480 fails here. This path does not set
    // outOfMemory, so the caller treats the copy as damaged and removes it.
    if ((*picture)->size() != record->size) {
        *reason = tr_recover("its picture does not match its record");
        return false;
    }
    return true;
}

// A record that could not be read may have no valid time; the record file's modification time then
// stands in, so the report can still say when.
QString copy_time(const RecoveryCopy& copy, const RecoveryRecord& record)
{
    return shown_time(record.time.isValid() ? record.time : QFileInfo(copy.recordPath()).lastModified());
}

void report_damaged(MainWindow* window, const RecoveryCopy& copy, const RecoveryRecord& record,
                    const QString& reason)
{
    QMessageBox::warning(window, tr_recover("Recover Unsaved Work"),
                         tr_recover("The unsaved work from %1 cannot be recovered: %2. Its copy has been removed.")
                             .arg(copy_time(copy, record), reason));
}

void report_short_of_memory(MainWindow* window, const RecoveryCopy& copy, const RecoveryRecord& record)
{
    QMessageBox::warning(window, tr_recover("Recover Unsaved Work"),
                         tr_recover("Not enough memory to recover the unsaved work from %1 now; "
                                    "it is kept for the next start.")
                             .arg(copy_time(copy, record)));
}

enum class Answer { Recover, Discard, Later };

Answer ask(MainWindow* window, const RecoveryRecord& record)
{
    QMessageBox box(QMessageBox::Question, tr_recover("Recover Unsaved Work"),
                    tr_recover("Recover unsaved work from %1?").arg(shown_time(record.time)), QMessageBox::NoButton,
                    window);
    const QString name = record.fileName.isEmpty() ? tr_recover("Untitled")
                                                   : QDir::toNativeSeparators(record.fileName);
    box.setInformativeText(tr_recover("%1 (%2 x %3 pixels) had changes that were not saved.")
                               .arg(name)
                               .arg(record.size.width())
                               .arg(record.size.height()));
    QPushButton* recover = box.addButton(tr_recover("Recover"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(tr_recover("Discard"), QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(tr_recover("Later"), QMessageBox::RejectRole);
    box.setDefaultButton(recover);
    // Escape and closing the box count as Later, so a copy is discarded only by a click on
    // Discard.
    box.setEscapeButton(later);
    box.exec();
    if (box.clickedButton() == recover)
        return Answer::Recover;
    return box.clickedButton() == discard ? Answer::Discard : Answer::Later;
}

} // namespace

void recover_unsaved_work(MainWindow* window)
{
    const QString folder = RecoveryCopy::folderPath();
    // A folder made before its copies were kept private is made so now.
    RecoveryCopy::protectFolder(folder);
    // The ids are collected once before the first turn, so removing a copy's files inside the loop
    // does not disturb the walk.
    for (const QString& id : RecoveryCopy::idsIn(folder)) {
        auto copy = std::make_unique<RecoveryCopy>(folder, id);
        // The lock is held from here until the copy is dealt with, so that
        // an instance started meanwhile does not offer it too.
        if (id == window->autoSaver()->copy().id() || !copy->lock())
            continue;
        if (!QFileInfo::exists(copy->recordPath())) {
            // Its writer ended before a first copy was whole.
            copy->remove();
            continue;
        }
        RecoveryRecord record;
        std::unique_ptr<Document> picture;
        QString reason;
        bool outOfMemory = false;
        const bool loaded = load_copy(*copy, &record, &picture, &reason, &outOfMemory);
        if (!loaded && outOfMemory) {
            // The lock goes with `copy`: the next start offers it again.
            report_short_of_memory(window, *copy, record);
            continue;
        }
        if (!loaded) {
            // The report has to come before remove(): copy_time() may need the record file's
            // modification time, which is gone once the file is deleted.
            report_damaged(window, *copy, record, reason);
            copy->remove();
            continue;
        }
        // Only a copy that loaded gets this far, so the name kept is that of the picture just read
        // and the rest are leftovers.
        copy->removePicturesExcept(record.imageName);
        const Answer answer = ask(window, record);
        if (answer == Answer::Discard)
            copy->remove();
        // The order matters: maybeSave() is reached only after Recover, so Discard and Later never
        // raise a question about the open document. If maybeSave() calls the recovery off, the
        // copy's files stay and its lock is released.
        if (answer != Answer::Recover || !window->maybeSave())
            continue;
        // Empty, not null: the document is open, under the name "Untitled".
        window->setCanvas(new Canvas(picture.release()));
        window->setFilename(record.fileName.isEmpty() ? QStringLiteral("") : record.fileName);
        // The picture is not in the user's own file yet, so it must count as changed. This also
        // makes maybeSave() ask about it when a later copy in the same loop is recovered over it.
        window->canvas()->setChanged(true);
        // Ownership moves here, lock included, so the end of the turn does not release it; `copy`
        // is empty from now on.
        window->autoSaver()->adopt(std::move(copy));
    }
}
