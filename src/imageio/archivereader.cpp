/*
 * Reads single entries of a zip archive into memory without trusting the size they declare. The
 * fixed-limit read() wraps its limit in a callback for the other one, which reads the entry's
 * head, asks for the limit, and only then reads the rest and probes for surplus bytes. The
 * caller's `bytes` is assigned only on success.
 */
#include "archivereader.h"

#include "openrastermessages.h"

#include <QFile>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <new>

ArchiveReader::ArchiveReader(const QString& path)
{
    int error = 0;
    // A failed open leaves `archive` null, which is what isOpen() tests.
    archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
}

ArchiveReader::~ArchiveReader()
{
    if (archive)
        zip_discard(archive);
}

bool ArchiveReader::read(const QString& name, qint64 limit, QByteArray* bytes, QString* reason)
{
    return read(name, [limit](const QByteArray&, QString*) { return limit; }, bytes, reason);
}

bool ArchiveReader::read(const QString& name, const EntryLimit& limitOf, QByteArray* bytes, QString* reason)
{
    const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (index < 0) {
        *reason = tr_ora("the file is damaged: its part \"%1\" is missing").arg(name);
        return false;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size field means something only when ZIP_STAT_SIZE is set in `valid`.
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        *reason = tr_ora("the file is damaged: its part \"%1\" cannot be read").arg(name);
        return false;
    }
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file) {
        *reason = tr_ora("the file is damaged: its part \"%1\" cannot be read (%2)")
                      .arg(name, QString::fromLocal8Bit(zip_strerror(archive)));
        return false;
    }
    // An entry of 20 bytes gives a head of 20, and the later fill() then has nothing left to read.
    QByteArray head(qsizetype(std::min<zip_uint64_t>(stat.size, headSize)), Qt::Uninitialized);
    bool ok = fill(file, head.data(), head.size());
    // limitOf is asked only about a completely read head; after a failed read the 0 is a mere
    // placeholder.
    const qint64 limit = ok ? limitOf(head, reason) : 0;
    // limitOf has already set `reason` here, so it is not overwritten.
    if (limit < 0) {
        zip_fclose(file);
        return false;
    }
    // A size equal to the limit passes; a larger one is refused before the full buffer is
    // allocated.
    if (ok && stat.size > zip_uint64_t(limit)) {
        zip_fclose(file);
        return tooLarge(name, reason);
    }
    QByteArray data;
    try {
        data.resize(qsizetype(stat.size));
    } catch (const std::bad_alloc&) {
        zip_fclose(file);
        *reason = ora_no_memory();
        return false;
    }
    // The stream already stands behind the head, so those bytes are copied and reading goes on
    // from there.
    std::memcpy(data.data(), head.constData(), size_t(head.size()));
    ok = ok && fill(file, data.data() + head.size(), data.size() - head.size());
    // The archive's directory may understate what the entry inflates to.
    char beyond = 0;
    const bool more = ok && zip_fread(file, &beyond, 1) > 0;
    // The close stands left of && so that it runs even when `ok` is already false.
    ok = zip_fclose(file) == 0 && ok;
    if (more)
        return tooLarge(name, reason);
    if (!ok) {
        *reason = tr_ora("the file is damaged: its part \"%1\" cannot be read").arg(name);
        return false;
    }
    *bytes = std::move(data);
    return true;
}

bool ArchiveReader::fill(zip_file_t* file, char* data, qint64 size)
{
    // zip_fread() may return fewer bytes than asked, hence the loop; an end of data before `size`
    // counts as failure.
    for (qint64 done = 0; done < size;) {
        const zip_int64_t got = zip_fread(file, data + done, zip_uint64_t(size - done));
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

bool ArchiveReader::tooLarge(const QString& name, QString* reason)
{
    *reason = tr_ora("the file is damaged: its part \"%1\" is far larger than the picture can be").arg(name);
    return false;
}
