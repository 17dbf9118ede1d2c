#pragma once

#include "blendmode.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

// What stack.xml says of one layer or stack. Offsets are in the picture's
// pixels, relative to the stack that holds the item.
struct StackItem
{
    bool isStack = false;
    QString name;
    QString source;
    int x = 0;
    int y = 0;
    qreal opacity = 1.0;
    bool visible = true;
    BlendMode blendMode = BlendMode::Normal;
    // Top first, as in the file.
    QList<StackItem> children;
};

// The whole of stack.xml: the picture's size, its items top first, how many
// layers and stacks they are in all, and the warnings for the status bar.
struct StackDocument
{
    int width = 0;
    int height = 0;
    QList<StackItem> items;
    int itemCount = 0;
    QStringList warnings;
};

// Reads an OpenRaster file's stack.xml into a tree of items, refusing what no
// picture needs: a size beyond maxImagePixels, more than maxOpenRasterLayers
// items, stacks nested too deep, more layers of the picture's size than
// memory can be given to, and layer sources outside the archive (absolute,
// or with ".."). Unknown elements and blend modes are passed over with a
// warning. A parser reads one document, once.
class StackParser
{
public:
    explicit StackParser(const QByteArray& xml) : reader(xml) {}

    // False, with a short reason for the user (no full stop) in `reason`,
    // when the stack is damaged or refused; `document` is then incomplete.
    bool parse(StackDocument* document, QString* reason);

private:
    bool damaged();
    // The children of the stack element being read, up to its end.
    bool readStack(QList<StackItem>* items, int depth);
    StackItem readItem(bool isStack);
    void addWarning(const QString& warning);

    QXmlStreamReader reader;
    StackDocument* document = nullptr;
    QString* reason = nullptr;
};
