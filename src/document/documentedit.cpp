/*
 * Guards a document's current undo step with a serial number, so that a handle can write only
 * while its edit is the newest. The paint calls may repeat and leave the edit open; applyResult()
 * and applyChange() end it whether or not they succeed.
 */
#include "documentedit.h"

#include "document.h"

#include <QImage>

#include <utility>

DocumentEdit::DocumentEdit(Document* document, quint64 serial)
    : document(document)
    , serial(serial)
    , open(true)
{
}

DocumentEdit::DocumentEdit(DocumentEdit&& other) noexcept
    : document(std::move(other.document))
    , serial(other.serial)
    , open(std::exchange(other.open, false))
{
}

DocumentEdit& DocumentEdit::operator=(DocumentEdit&& other) noexcept
{
    if (this != &other) {
        // The edit held until now ends first, since its serial is about to be overwritten.
        end();
        document = std::move(other.document);
        serial = other.serial;
        open = std::exchange(other.open, false);
    }
    return *this;
}

DocumentEdit::~DocumentEdit()
{
    end();
}

bool DocumentEdit::isOpen() const
{
    return open && document && document->editSerial == serial;
}

bool DocumentEdit::paint(const QRect& rect, const std::function<void(QPainter&)>& draw)
{
    return isOpen() && document->paint(QRegion(rect), draw);
}

bool DocumentEdit::paint(const QRegion& region, const std::function<void(QPainter&)>& draw)
{
    return isOpen() && document->paint(region, draw);
}

bool DocumentEdit::applyResult(QImage&& result, QPainter::CompositionMode mode)
{
    if (!isOpen())
        return false;
    const bool applied = document->applyResult(std::move(result), mode);
    end();
    return applied;
}

bool DocumentEdit::applyChange(const ExactChange& change)
{
    if (!isOpen())
        return false;
    const bool applied = document->applyChange(change);
    end();
    return applied;
}

void DocumentEdit::end()
{
    // A handle with an outdated serial must not close the newer edit that replaced it.
    if (isOpen())
        document->endEdit();
    open = false;
}
