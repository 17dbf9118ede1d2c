#pragma once

#include <QByteArray>
#include <QFile>

// A field of /proc/self/status given in kB (VmRSS, VmHWM, ...), in bytes; 0
// when it cannot be read.
inline double process_status_bytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toDouble() * 1024;
    return 0;
}
