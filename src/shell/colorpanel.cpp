#include "colorpanel.h"

#include "colorwidget.h"
#include "palettewidget.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The swatches overlap like two cards: the drawing colour in front, top left.
const int swatchEdge = 40;
const int swatchOffset = 20;

} // namespace

ColorPanel::ColorPanel(QWidget* parent)
    : QWidget(parent)
{
    QWidget* cards = new QWidget;
    cards->setFixedSize(swatchEdge + swatchOffset, swatchEdge + swatchOffset);
    second = new ColorWidget(cards);
    second->setGeometry(swatchOffset, swatchOffset, swatchEdge, swatchEdge);
    second->setToolTip(tr("Second colour: right-button painting, the gradient's far end"));
    drawing = new ColorWidget(cards);
    drawing->setGeometry(0, 0, swatchEdge, swatchEdge);
    drawing->setToolTip(tr("Drawing colour"));
    drawing->raise();
    second->setColor(Qt::white);

    swap = new QAction(QStringLiteral("\u21c4"), this);
    swap->setToolTip(tr("Swap colours (X)"));
    swap->setShortcut(QKeySequence(QStringLiteral("X")));
    connect(swap, &QAction::triggered, this, &ColorPanel::swapColors);
    reset = new QAction(QStringLiteral("\u25a0\u25a1"), this);
    reset->setToolTip(tr("Black and white (D)"));
    reset->setShortcut(QKeySequence(QStringLiteral("D")));
    connect(reset, &QAction::triggered, this, &ColorPanel::resetColors);
    QToolButton* swapButton = new QToolButton;
    swapButton->setDefaultAction(swap);
    swapButton->setAutoRaise(true);
    QToolButton* resetButton = new QToolButton;
    resetButton->setDefaultAction(reset);
    resetButton->setAutoRaise(true);

    palette = new PaletteWidget;

    QVBoxLayout* buttons = new QVBoxLayout;
    buttons->addWidget(swapButton);
    buttons->addWidget(resetButton);
    buttons->addStretch();
    QHBoxLayout* top = new QHBoxLayout;
    top->addWidget(cards);
    top->addLayout(buttons);
    top->addStretch();
    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(palette);
    layout->addStretch();

    connect(drawing, &ColorWidget::colorChanged, this, [this](const QColor& color) {
        palette->addRecentColor(color);
        emit drawColorChanged(color);
    });
    connect(second, &ColorWidget::colorChanged, this, [this](const QColor& color) {
        palette->addRecentColor(color);
        emit secondColorChanged(color);
    });
    connect(palette, &PaletteWidget::colorClicked, this, [this](const QColor& color, Qt::MouseButton button) {
        if (button == Qt::RightButton)
            setSecondColor(color);
        else
            setDrawColor(color);
    });
}

ColorPanel::~ColorPanel() = default;

QColor ColorPanel::drawColor() const
{
    return drawing->color();
}

QColor ColorPanel::secondColor() const
{
    return second->color();
}

void ColorPanel::setDrawColor(const QColor& color)
{
    drawing->setColor(color);
}

void ColorPanel::setSecondColor(const QColor& color)
{
    second->setColor(color);
}

void ColorPanel::swapColors()
{
    const QColor was = drawColor();
    setDrawColor(secondColor());
    setSecondColor(was);
}

void ColorPanel::resetColors()
{
    setDrawColor(Qt::black);
    setSecondColor(Qt::white);
}

QList<QColor> ColorPanel::recentColors() const
{
    return palette->recentColors();
}

void ColorPanel::setRecentColors(const QList<QColor>& colors)
{
    palette->setRecentColors(colors);
}
