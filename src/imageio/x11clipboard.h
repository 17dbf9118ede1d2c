#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

struct xcb_connection_t;

// The CLIPBOARD selection of an X server, read over a connection of its own
// rather than the toolkit's: an owner that never answers, or stops half way,
// holds only the calling thread, and only for `patienceMs` without progress
// (each wait for the owner starts the count again). Data larger than the
// server takes in one request comes in the INCR protocol's chunks. Any
// thread; one object on one thread at a time. The connection lasts as long as
// the object.
class X11Clipboard
{
public:
    enum class Status {
        Read,         // the owner handed the data over
        NoOwner,      // nothing owns the clipboard
        Refused,      // the owner has no data in that form
        NoAnswer,     // the owner kept quiet for patienceMs
        TooLarge,     // the data would be more than maxBytes
        NoConnection, // the server cannot be reached, or it closed the connection
    };

    // `display` as xcb_connect() takes it (empty: $DISPLAY).
    X11Clipboard(const QByteArray& display, int patienceMs, qint64 maxBytes);
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    // The names of the targets the owner offers (MIME types such as
    // image/png, and X's own: TARGETS, UTF8_STRING, ...), in its order.
    Status targets(QStringList* names);
    // The owner's data as `target`, whole.
    Status data(const QString& target, QByteArray* bytes);

private:
    Status convert(uint32_t target, QByteArray* bytes);
    // Appends the property's value to `bytes` and deletes the property.
    Status takeProperty(QByteArray* bytes, uint32_t* type);
    Status takeIncrements(QByteArray* bytes);
    uint32_t atom(const char* name);

    xcb_connection_t* connection = nullptr;
    uint32_t window = 0;
    uint32_t clipboard = 0;
    uint32_t property = 0;
    uint32_t incr = 0;
    int patienceMs;
    qint64 maxBytes;
};
