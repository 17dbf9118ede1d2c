#include "x11clipboard.h"

#include <QDeadlineTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <poll.h>

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template<class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// Asked for in pieces of this many 32-bit units: a reply is not bound by the
// server's request size, but one piece need not hold the whole value.
constexpr uint32_t propertyPieceUnits = 1u << 20;

// An INCR transfer's bytes reserved at its start at the most.
constexpr qint64 reservedAtMost = qint64(1) << 28;

int event_type(const xcb_generic_event_t* event)
{
    return event->response_type & ~0x80;
}

// The first event of `type` that `wanted` accepts; null when `patienceMs`
// passed first (`status` NoAnswer) or the connection broke.
template<class Event, class Wanted>
XcbReply<Event> wait_for(xcb_connection_t* connection, int patienceMs, int type, Wanted wanted,
                         X11Clipboard::Status* status)
{
    const QDeadlineTimer deadline(patienceMs);
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if (event_type(event) == type && wanted(*reinterpret_cast<const Event*>(event)))
                return XcbReply<Event>(reinterpret_cast<Event*>(event));
            std::free(event);
        }
        if (xcb_connection_has_error(connection)) {
            *status = X11Clipboard::Status::NoConnection;
            return nullptr;
        }
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            *status = X11Clipboard::Status::NoAnswer;
            return nullptr;
        }
        pollfd socket = {xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&socket, 1, int(left));
    }
}

} // namespace

X11Clipboard::X11Clipboard(const QByteArray& display, int patienceMs, qint64 maxBytes)
    : patienceMs(patienceMs)
    , maxBytes(maxBytes)
{
    int screenNumber = 0;
    connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    if (xcb_connection_has_error(connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return;
    const xcb_screen_t* screen = screens.data;
    window = xcb_generate_id(connection);
    // Property changes tell the chunks of an INCR transfer.
    const uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &eventMask);
    clipboard = atom("CLIPBOARD");
    property = atom("PINTAMO_CLIPBOARD");
    incr = atom("INCR");
}

X11Clipboard::~X11Clipboard()
{
    // Also after a failed connect, which still has to be freed.
    xcb_disconnect(connection);
}

uint32_t X11Clipboard::atom(const char* name)
{
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
}

X11Clipboard::Status X11Clipboard::targets(QStringList* names)
{
    QByteArray bytes;
    const uint32_t targetsAtom = window ? atom("TARGETS") : uint32_t(XCB_ATOM_NONE);
    const Status status = convert(targetsAtom, &bytes);
    if (status != Status::Read)
        return status;
    // A list of atoms, 32 bits each; their names come from the server.
    const qsizetype count = bytes.size() / qsizetype(sizeof(uint32_t));
    const auto* atoms = reinterpret_cast<const uint32_t*>(bytes.constData());
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    cookies.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        cookies.push_back(xcb_get_atom_name(connection, atoms[i]));
    names->clear();
    for (const xcb_get_atom_name_cookie_t& cookie : cookies) {
        XcbReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(connection, cookie, nullptr));
        if (reply)
            *names << QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                          xcb_get_atom_name_name_length(reply.get()));
    }
    return Status::Read;
}

X11Clipboard::Status X11Clipboard::data(const QString& target, QByteArray* bytes)
{
    const uint32_t targetAtom = window ? atom(target.toLatin1().constData()) : uint32_t(XCB_ATOM_NONE);
    return convert(targetAtom, bytes);
}

X11Clipboard::Status X11Clipboard::convert(uint32_t target, QByteArray* bytes)
{
    if (xcb_connection_has_error(connection) || target == XCB_ATOM_NONE || clipboard == XCB_ATOM_NONE
        || property == XCB_ATOM_NONE)
        return Status::NoConnection;
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard), nullptr));
    if (!owner)
        return Status::NoConnection;
    if (owner->owner == XCB_NONE)
        return Status::NoOwner;
    xcb_convert_selection(connection, window, clipboard, target, property, XCB_CURRENT_TIME);
    xcb_flush(connection);
    Status status = Status::Read;
    const auto notify = wait_for<xcb_selection_notify_event_t>(
        connection, patienceMs, XCB_SELECTION_NOTIFY,
        [&](const xcb_selection_notify_event_t& event) {
            return event.requestor == window && event.selection == clipboard && event.target == target;
        },
        &status);
    if (!notify)
        return status;
    if (notify->property == XCB_NONE)
        return Status::Refused;
    uint32_t type = XCB_ATOM_NONE;
    bytes->clear();
    status = takeProperty(bytes, &type);
    if (status != Status::Read || type != incr)
        return status;
    // The value is a lower bound of the size, which is reserved up to a
    // point: an owner may claim anything. Deleting the property asked for
    // the first chunk.
    const qint64 expected = bytes->size() >= 4 ? *reinterpret_cast<const uint32_t*>(bytes->constData()) : 0;
    bytes->clear();
    bytes->reserve(qsizetype(std::min({expected, maxBytes, reservedAtMost})));
    return takeIncrements(bytes);
}

X11Clipboard::Status X11Clipboard::takeProperty(QByteArray* bytes, uint32_t* type)
{
    uint32_t offset = 0;
    for (;;) {
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection,
            // Deleted by the server once its last piece is read.
            xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, propertyPieceUnits),
            nullptr));
        if (!reply)
            return Status::NoConnection;
        *type = reply->type;
        const int length = xcb_get_property_value_length(reply.get());
        if (bytes->size() + length > maxBytes) {
            xcb_delete_property(connection, window, property);
            xcb_flush(connection);
            return Status::TooLarge;
        }
        bytes->append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        offset += uint32_t(length) / 4;
        if (reply->bytes_after == 0)
            break;
    }
    // Tells an owner sending chunks to send the next.
    xcb_flush(connection);
    return Status::Read;
}

X11Clipboard::Status X11Clipboard::takeIncrements(QByteArray* bytes)
{
    for (;;) {
        Status status = Status::Read;
        const auto notify = wait_for<xcb_property_notify_event_t>(
            connection, patienceMs, XCB_PROPERTY_NOTIFY,
            [&](const xcb_property_notify_event_t& event) {
                return event.window == window && event.atom == property && event.state == XCB_PROPERTY_NEW_VALUE;
            },
            &status);
        if (!notify)
            return status;
        const qsizetype before = bytes->size();
        uint32_t type = XCB_ATOM_NONE;
        status = takeProperty(bytes, &type);
        // An empty chunk ends the transfer.
        if (status != Status::Read || bytes->size() == before)
            return status;
    }
}
