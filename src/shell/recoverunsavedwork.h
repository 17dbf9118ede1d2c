#pragma once

class MainWindow;

// Offers, one after the other, the recovery copies that processes which have
// ended left in the recovery folder: "Recover unsaved work from <time>?",
// with Recover, Discard and Later. Recover makes the copy `window`'s document,
// named like the original and changed (after the window's own question about
// a changed document, which can call it off); Discard deletes the copy; Later
// keeps it for the next start. A copy that cannot be read for want of memory
// is reported and kept for the next start; one that cannot be read for any
// other reason is reported, and deleted once the report is answered. Copies
// of running processes are left alone. Call it once the window is shown; it
// also makes a recovery folder open to others the user's alone.
void recover_unsaved_work(MainWindow* window);
