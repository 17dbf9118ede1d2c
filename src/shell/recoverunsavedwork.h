#pragma once

class MainWindow;

// Offers, one after the other, the recovery copies that processes which have
// ended left in the recovery folder: "Recover unsaved work from <time>?",
// with Recover, Discard and Later. Recover makes the copy `window`'s document,
// named like the original and changed (after the window's own question about
// a changed document, which can call it off); Discard deletes the copy; Later
// keeps it for the next start. A copy that cannot be read is reported and
// deleted. Copies of running processes are left alone. Call it once the
// window is shown.
void recover_unsaved_work(MainWindow* window);
