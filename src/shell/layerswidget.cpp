#include "layerswidget.h"

#include "createblendmodebox.h"
#include "document.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// How long pixel changes are gathered before the thumbnail follows them.
constexpr int thumbnailDelay = 150;

// The grey of a thumbnail's frame, which tells a white or transparent layer
// from the list's background in light and dark colour schemes alike.
constexpr QRgb thumbnailFrame = 0xff808080;

// `image` shrunk to fit inside a one-pixel frame in `edge` x `edge`, over a
// grey checkerboard where it is transparent.
QImage thumbnail_image(const QImage& image, int edge)
{
    const int inside = edge - 2;
    const QSize size = image.size().scaled(inside, inside, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // A quick shrink to a few times the size, then a smooth one: as good to
    // the eye, and it reads only a sample of a large layer.
    const QImage near = image.scaled(size * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QImage small = near.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage out(edge, edge, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    const QRect placed(QPoint((edge - size.width()) / 2, (edge - size.height()) / 2), size);
    const int square = 5;
    for (int y = placed.top(); y <= placed.bottom(); y += square)
        for (int x = placed.left(); x <= placed.right(); x += square)
            painter.fillRect(QRect(x, y, square, square) & placed,
                             ((x - placed.left()) / square + (y - placed.top()) / square) % 2 ? 0xffcccccc
                                                                                              : 0xffffffff);
    painter.drawImage(placed, small);
    painter.setPen(QColor::fromRgb(thumbnailFrame));
    painter.drawRect(placed.adjusted(-1, -1, 0, 0));
    return out;
}

} // namespace

LayersWidget::LayersWidget(QAction* add, QAction* remove, QAction* up, QAction* down, QWidget* parent)
    : QWidget(parent)
    , opacityBox(new QSpinBox)
    , modeBox(create_blend_mode_box())
    , list(new QListWidget)
    , thumbnailTimer(new QTimer(this))
{
    opacityBox->setRange(0, 100);
    // A value typed is taken at Enter or when the box is left, not at each digit.
    opacityBox->setKeyboardTracking(false);
    list->setIconSize(QSize(thumbnailEdge, thumbnailEdge));
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    thumbnailTimer->setSingleShot(true);
    thumbnailTimer->setInterval(thumbnailDelay);

    auto* properties = new QFormLayout;
    properties->addRow(tr("&Opacity:"), opacityBox);
    properties->addRow(tr("&Mode:"), modeBox);
    auto* buttons = new QHBoxLayout;
    for (QAction* action : {add, remove, up, down}) {
        auto* button = new QToolButton;
        button->setDefaultAction(action);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(properties);
    layout->addWidget(list);
    layout->addLayout(buttons);

    connect(opacityBox, &QSpinBox::valueChanged, this, &LayersWidget::opacityChosen);
    connect(modeBox, &QComboBox::activated, this, &LayersWidget::modeChosen);
    connect(list, &QListWidget::itemChanged, this, &LayersWidget::rowEdited);
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling && document && row >= 0)
            document->setActiveLayer(layerOfRow(row));
    });
    connect(thumbnailTimer, &QTimer::timeout, this, &LayersWidget::showActiveThumbnail);
    setDocument(nullptr);
}

void LayersWidget::setDocument(Document* newDocument)
{
    if (document)
        document->disconnect(this);
    document = newDocument;
    thumbnailTimer->stop();
    if (document) {
        connect(document, &Document::layersChanged, this, &LayersWidget::showLayers);
        connect(document, &Document::imageChanged, thumbnailTimer, qOverload<>(&QTimer::start));
    }
    showLayers();
}

int LayersWidget::layerOfRow(int row) const
{
    return document->layerCount() - 1 - row;
}

QIcon LayersWidget::thumbnail(int index) const
{
    // The same pixmap for the current row: the style's tint of a selected
    // icon would show the layer in the selection's colour.
    const QPixmap pixmap = QPixmap::fromImage(thumbnail_image(document->layers()[index].image, thumbnailEdge));
    QIcon icon(pixmap);
    icon.addPixmap(pixmap, QIcon::Selected);
    return icon;
}

void LayersWidget::showLayers()
{
    filling = true;
    setEnabled(document != nullptr);
    if (!document) {
        // No value: a greyed "0 %" would read as a layer's.
        list->clear();
        opacityBox->setSuffix(QString());
        opacityBox->clear();
        modeBox->setCurrentIndex(-1);
        filling = false;
        return;
    }
    opacityBox->setSuffix(QStringLiteral(" %"));
    const int count = document->layerCount();
    while (list->count() > count)
        delete list->takeItem(list->count() - 1);
    while (list->count() < count)
        list->addItem(new QListWidgetItem);
    for (int row = 0; row < count; ++row) {
        const Layer& layer = document->layers()[layerOfRow(row)];
        QListWidgetItem* item = list->item(row);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        item->setText(layer.name);
        item->setCheckState(layer.visible ? Qt::Checked : Qt::Unchecked);
        item->setIcon(thumbnail(layerOfRow(row)));
    }
    const int activeRow = count - 1 - document->activeLayer();
    list->setCurrentRow(activeRow);
    const Layer& active = document->layers()[document->activeLayer()];
    opacityBox->setValue(int(std::lround(active.opacity * 100)));
    modeBox->setCurrentIndex(int(active.blendMode));
    filling = false;
}

void LayersWidget::showActiveThumbnail()
{
    if (!document)
        return;
    if (QListWidgetItem* item = list->item(document->layerCount() - 1 - document->activeLayer())) {
        filling = true;
        item->setIcon(thumbnail(document->activeLayer()));
        filling = false;
    }
}

void LayersWidget::rowEdited(QListWidgetItem* item)
{
    if (filling || !document)
        return;
    const int index = layerOfRow(list->row(item));
    Layer properties = document->layers()[index];
    properties.name = item->text();
    properties.visible = item->checkState() == Qt::Checked;
    // A name cleared is no name: the old one comes back.
    if (properties.name.trimmed().isEmpty() || !document->setLayerProperties(index, properties))
        showLayers();
}

void LayersWidget::opacityChosen(int percent)
{
    if (filling || !document)
        return;
    Layer properties = document->layers()[document->activeLayer()];
    properties.opacity = percent / 100.0;
    document->setLayerProperties(document->activeLayer(), properties);
}

void LayersWidget::modeChosen(int mode)
{
    if (filling || !document)
        return;
    Layer properties = document->layers()[document->activeLayer()];
    properties.blendMode = BlendMode(mode);
    document->setLayerProperties(document->activeLayer(), properties);
}
