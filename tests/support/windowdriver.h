#pragma once

// Helpers for tests that drive the main window: showing it, pressing its
// shortcuts, answering its file dialogs and message boxes, finding actions.

#include "canvas.h"
#include "mainwindow.h"
#include "openstartupfile.h"
#include "testutil.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

namespace windowdriver {

// Shows `window` and makes it the active window, so that its shortcuts fire.
inline bool showActive(QWidget* window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// Takes the New Image dialog's prefilled 800 x 600 white with Enter if one
// opens within the next `attempts` passes of the event loop; waits out any
// other dialog (a question about unsaved changes comes first) and closes none.
inline void acceptNewImage(int attempts = 2000)
{
    QTimer::singleShot(0, qApp, [attempts]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->inherits("NewImageDialog")) {
            QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Return);
            return;
        }
        if (attempts > 0)
            acceptNewImage(attempts - 1);
    });
}

// Presses a key on `window` after making it active again (a dialog that has
// just closed may leave no active window, and shortcuts need one). Ctrl+N
// takes the New Image dialog's defaults, as Enter does, so that File, New
// gives the picture it always gave.
inline void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (key == Qt::Key_N && modifiers == Qt::ControlModifier)
        acceptNewImage();
    if (QApplication::activeWindow() != window->window()) {
        window->window()->activateWindow();
        QApplication::setActiveWindow(window->window());
        if (!QTest::qWaitForWindowActive(window->window()))
            qWarning("the window did not become active");
    }
    QTest::keyClick(window, key, modifiers);
}

// The title as the window system shows it: the "[*]" marker of the window
// title becomes "*" while the window is modified and vanishes otherwise.
inline QString shownTitle(QWidget* window)
{
    return window->windowHandle() ? window->windowHandle()->title() : QString("<no window>");
}

// What a modal dialog was and said, filled in when it was answered.
struct Seen {
    QString className;
    QString title;
    QString text;
    // A message box's informative text.
    QString details;
    bool shown = false;
};

inline void record(QWidget* modal, Seen* seen)
{
    if (!seen)
        return;
    seen->shown = true;
    seen->className = modal->metaObject()->className();
    seen->title = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen->text = box->text();
        seen->details = box->informativeText();
    }
}

// Runs `answer` on the next modal dialog of class `className`. A dialog of
// another class still on screen (one that is about to close) is waited out;
// if it stays, it is closed so that the test cannot hang.
inline void answerNext(const char* className, std::function<void(QWidget*)> answer,
                       int attempts = 2000)
{
    testutil::answerNextModal([className, answer, attempts](QWidget* modal) {
        if (modal->inherits(className)) {
            answer(modal);
        } else if (attempts > 0) {
            answerNext(className, answer, attempts - 1);
        } else {
            qWarning("unexpected dialog %s", modal->metaObject()->className());
            modal->close();
        }
    });
}

// Answers the next file dialog with `path`; when saving over an existing file,
// also confirms the replacement. `then` runs once the dialog's answer is
// given, to arrange the answer to whatever opens next.
inline void answerFileDialog(const QString& path, Seen* seen = nullptr,
                             std::function<void()> then = {})
{
    answerNext("QFileDialog", [path, seen, then](QWidget* modal) {
        record(modal, seen);
        auto* dialog = static_cast<QFileDialog*>(modal);
        const bool confirms = dialog->acceptMode() == QFileDialog::AcceptSave && QFileInfo::exists(path);
        if (confirms)
            answerNext("QMessageBox", [then](QWidget* confirm) {
                if (then)
                    then();
                static_cast<QMessageBox*>(confirm)->button(QMessageBox::Yes)->click();
            });
        else if (then)
            then();
        // selectFile() leaves the name field alone while it has the focus,
        // which it has when the dialog offers a name of its own.
        if (QWidget* focus = dialog->focusWidget())
            focus->clearFocus();
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept() is protected
    });
}

// Cancels the next file dialog.
inline void cancelFileDialog(Seen* seen = nullptr)
{
    answerNext("QFileDialog", [seen](QWidget* modal) {
        record(modal, seen);
        static_cast<QDialog*>(modal)->reject();
    });
}

// Clicks `button` in the next message box; `then` runs just before the click.
inline void answerMessageBox(QMessageBox::StandardButton button, Seen* seen = nullptr,
                             std::function<void()> then = {})
{
    answerNext("QMessageBox", [button, seen, then](QWidget* modal) {
        record(modal, seen);
        if (then)
            then();
        auto* box = static_cast<QMessageBox*>(modal);
        if (box->button(button))
            box->button(button)->click();
        else
            box->close();
    });
}

// Clicks the button showing `buttonText` in the next message box (one with
// buttons of its own); `then` runs just before the click.
inline void answerMessageBox(const QString& buttonText, Seen* seen = nullptr, std::function<void()> then = {})
{
    answerNext("QMessageBox", [buttonText, seen, then](QWidget* modal) {
        record(modal, seen);
        if (then)
            then();
        auto* box = static_cast<QMessageBox*>(modal);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == buttonText) {
                button->click();
                return;
            }
        qWarning("no button %s", qPrintable(buttonText));
        box->close();
    });
}

// Checks once, on the next event-loop pass, whether a modal dialog is up; if
// one is, records it and closes it so that the test does not hang.
inline void watchForModal(Seen* seen)
{
    QTimer::singleShot(0, qApp, [seen]() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            record(modal, seen);
            modal->close();
        }
    });
}

// Opens the picture named on a command line as start-up does: read on a
// worker thread, then opened in `window`.
inline bool openStartupFile(MainWindow* window, const QString& file)
{
    return open_startup_file(window, file, start_reading_startup_file(file));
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
