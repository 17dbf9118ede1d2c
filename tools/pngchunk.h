#pragma once

// The framing of a PNG chunk: the data's length, the four-letter type, the
// data, and the CRC-32 of type and data, every number big-endian. Shared by
// the picture generator and the tests that write PNG files byte by byte.

#include <QByteArray>
#include <QtEndian>

#include <array>

namespace pngchunk {

inline void append_be32(QByteArray* out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out->append(bytes, 4);
}

// The CRC-32 that PNG (and zlib) use: reflected polynomial 0xEDB88320.
inline quint32 crc32_of(const QByteArray& bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// One whole chunk of `type` (four characters) holding `data`.
inline QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray out;
    append_be32(&out, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    out.append(typed);
    append_be32(&out, crc32_of(typed));
    return out;
}

} // namespace pngchunk
