// Writes the desktop entry of the program from its template:
//
//     pintamo_desktopentry <template> <output>
//
// Every "@MIME_TYPES@" in the template becomes the list of MIME types the
// image readers of this Qt installation accept, in the desktop entry's own
// form ("image/bmp;image/gif;...;"). The list therefore follows the image
// format plug-ins present at build time.

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

#include <cstdio>

namespace {

QByteArray readable_mime_types()
{
    QByteArray list;
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        list += type + ';';
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    // The plug-in loader looks for the image format plug-ins through the
    // application object's library paths.
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <template> <output>\n", argv[0]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray types = readable_mime_types();
    if (types.isEmpty()) {
        std::fprintf(stderr, "Qt reports no readable image MIME types\n");
        return 1;
    }
    const QByteArray entry = in.readAll().replace("@MIME_TYPES@", types);
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(entry) != entry.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
