#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

typedef struct zip zip_t;
typedef struct zip_file zip_file_t;

// A zip archive open for reading through libzip, whose entries are read
// whole into memory, each within a limit of bytes: inflating stops there,
// whatever the archive's directory claims, so a zip bomb is never inflated
// past it. Failures leave a short reason for the user (no file name, no full
// stop). One thread at a time (libzip reads an archive on one thread).
class ArchiveReader
{
public:
    // Opens `path`, checking the archive's consistency; see isOpen().
    explicit ArchiveReader(const QString& path);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // False when the file is no zip archive, or a damaged one.
    bool isOpen() const { return archive != nullptr; }

    // The bytes of the entry `name`, refused when they would be more than
    // `limit`.
    bool read(const QString& name, qint64 limit, QByteArray* bytes, QString* reason);

    // As read() with a limit, the limit given by `limitOf` from the entry's
    // first headSize bytes (fewer when the entry is shorter); when it gives a
    // negative limit, the entry is refused with the reason it puts in `reason`.
    static constexpr qint64 headSize = 64;
    using EntryLimit = std::function<qint64(const QByteArray& head, QString* reason)>;
    bool read(const QString& name, const EntryLimit& limitOf, QByteArray* bytes, QString* reason);

private:
    // Reads exactly `size` bytes of `file` into `data`.
    static bool fill(zip_file_t* file, char* data, qint64 size);
    static bool tooLarge(const QString& name, QString* reason);

    zip_t* archive = nullptr;
};
