#pragma once

// Helpers for tests that drive the main window: showing it, answering its
// file dialogs and message boxes, and finding its actions.

#include "testutil.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

namespace windowdriver {

// Shows `window` and makes it the active window, so that its shortcuts fire.
inline bool showActive(QWidget* window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// Presses a key on `window` after making it active again (a dialog that has
// just closed may leave no active window, and shortcuts need one).
inline void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (QApplication::activeWindow() != window->window()) {
        QApplication::setActiveWindow(window->window());
        QTest::qWaitForWindowActive(window->window());
    }
    QTest::keyClick(window, key, modifiers);
}

// What the next modal dialog was and said, filled in when it was answered.
struct Seen {
    QString className;
    QString title;
    QString text;
    bool shown = false;
};

// Answers the next file dialog with `path`; when saving over an existing file,
// also confirms the replacement. `then` runs just before the dialog closes,
// to arrange the answer to whatever opens next.
inline void answerFileDialog(const QString& path, Seen* seen = nullptr,
                             std::function<void()> then = {})
{
    testutil::answerNextModal([path, seen, then](QWidget* modal) {
        if (seen) {
            seen->shown = true;
            seen->className = modal->metaObject()->className();
            seen->title = modal->windowTitle();
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        if (dialog->acceptMode() == QFileDialog::AcceptSave && QFileInfo::exists(path))
            testutil::answerNextModal([](QWidget* confirm) {
                if (auto* box = qobject_cast<QMessageBox*>(confirm))
                    box->button(QMessageBox::Yes)->click();
                else
                    confirm->close();
            });
        if (then)
            then();
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept() is protected
    });
}

// Cancels the next file dialog.
inline void cancelFileDialog(Seen* seen = nullptr)
{
    testutil::answerNextModal([seen](QWidget* modal) {
        if (seen) {
            seen->shown = true;
            seen->className = modal->metaObject()->className();
            seen->title = modal->windowTitle();
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
}

// Clicks `button` in the next message box and records its title and text;
// `then` runs just before the click.
inline void answerMessageBox(QMessageBox::StandardButton button, Seen* seen = nullptr,
                             std::function<void()> then = {})
{
    testutil::answerNextModal([button, seen, then](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (seen) {
            seen->shown = true;
            seen->className = modal->metaObject()->className();
            seen->title = modal->windowTitle();
            seen->text = box ? box->text() : QString();
        }
        if (then)
            then();
        if (box && box->button(button))
            box->button(button)->click();
        else
            modal->close();
    });
}

// Checks once, on the next event-loop pass, whether a modal dialog is up; if
// one is, records it and closes it so that the test does not hang.
inline void watchForModal(Seen* seen)
{
    QTimer::singleShot(0, qApp, [seen]() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            seen->shown = true;
            seen->className = modal->metaObject()->className();
            seen->title = modal->windowTitle();
            modal->close();
        }
    });
}

// The menu-bar action with this text, searched through every menu.
inline QAction* menuAction(QWidget* window, const QString& text)
{
    const QMenuBar* bar = window->findChild<QMenuBar*>();
    if (!bar)
        return nullptr;
    for (QAction* menuEntry : bar->actions()) {
        if (!menuEntry->menu())
            continue;
        for (QAction* action : menuEntry->menu()->actions())
            if (action->text() == text)
                return action;
    }
    return nullptr;
}

} // namespace windowdriver
