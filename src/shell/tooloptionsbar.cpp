/*
 * Builds a row of editors from a tool's option list and keeps both sides in step. showTool()
 * replaces the editors and ends in refresh(), which fills in the values. After that an edit goes
 * straight to the tool's setOption(), and refresh() carries changes the other way. The editors
 * map, keyed by option id, is how refresh() finds the widget for an option.
 */
#include "tooloptionsbar.h"

#include "tool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

// The number has no needless decimals: "Sans 12 pt", but "Sans 12.5 pt".
QString font_text(const QFont& font)
{
    return QStringLiteral("%1 %2 pt").arg(font.family()).arg(font.pointSizeF());
}

} // namespace

ToolOptionsBar::ToolOptionsBar(QWidget* parent)
    : QToolBar(tr("Tool Options"), parent)
{
    // QMainWindow saves and restores a tool bar's place under its object name.
    setObjectName(QStringLiteral("options"));
}

ToolOptionsBar::~ToolOptionsBar() = default;

void ToolOptionsBar::showTool(Tool* shown)
{
    clear();
    // Emptied along with the bar, so that editor() hands out no widget of the former tool.
    editors.clear();
    // As tall as a bar of spin boxes for every tool, so that choosing a tool
    // without options does not move the canvas.
    auto* strut = new QWidget;
    strut->setFixedSize(0, QSpinBox().sizeHint().height());
    addWidget(strut);
    tool = shown;
    if (!tool)
        return;
    for (const ToolOption& option : tool->options()) {
        if (option.kind != ToolOption::Kind::Switch)
            addWidget(new QLabel(option.label + QLatin1Char(' ')));
        QWidget* editor = makeEditor(option);
        editors.insert(option.id, editor);
        addWidget(editor);
        addSeparator();
    }
    refresh();
}

// Signals are connected after the range or the choices are set: both can change the widget's
// value, which would otherwise be written to the tool while the bar is being built.
QWidget* ToolOptionsBar::makeEditor(const ToolOption& option)
{
    const QString id = option.id;
    switch (option.kind) {
    case ToolOption::Kind::Number: {
        auto* box = new QSpinBox;
        // With a factor of 10, a tool value of 5 shows as 50 and one step adds 10. The way back is
        // an integer division: a typed 57 reaches the tool as 5.
        const int factor = option.shownFactor;
        box->setRange(option.minimum * factor, option.maximum * factor);
        box->setSingleStep(factor);
        box->setSuffix(option.suffix);
        box->setFocusPolicy(Qt::ClickFocus);
        connect(box, &QSpinBox::valueChanged, this, [this, id, factor](int value) {
            tool->setOption(id, value / factor);
        });
        // The keys go back to the canvas once a number is typed in.
        connect(box, &QSpinBox::editingFinished, box, &QWidget::clearFocus);
        return box;
    }
    case ToolOption::Kind::Choice: {
        auto* box = new QComboBox;
        box->addItems(option.choices);
        box->setFocusPolicy(Qt::NoFocus);
        connect(box, &QComboBox::currentIndexChanged, this, [this, id](int index) { tool->setOption(id, index); });
        return box;
    }
    case ToolOption::Kind::Switch: {
        auto* box = new QCheckBox(option.label);
        box->setFocusPolicy(Qt::NoFocus);
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { tool->setOption(id, int(on)); });
        return box;
    }
    case ToolOption::Kind::Font: {
        auto* button = new QPushButton;
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, id]() {
            bool ok = false;
            const QFont chosen = QFontDialog::getFont(&ok, tool->option(id).value<QFont>(), this, tr("Select Font"));
            // A cancelled dialog leaves the option alone. The button's text is set only by
            // refresh().
            if (ok)
                tool->setOption(id, chosen);
        });
        return button;
    }
    }
    return nullptr;
}

void ToolOptionsBar::refresh()
{
    if (!tool)
        return;
    for (const ToolOption& option : tool->options()) {
        QWidget* editor = editors.value(option.id);
        // Without the blocker, setting a value here would send it back to the tool as if the user
        // had edited it.
        const QSignalBlocker blocker(editor);
        const QVariant value = tool->option(option.id);
        // The casts rely on makeEditor() pairing the same kinds with the same widgets, and on the
        // tool listing the same options as in showTool().
        switch (option.kind) {
        case ToolOption::Kind::Number:
            static_cast<QSpinBox*>(editor)->setValue(value.toInt() * option.shownFactor);
            break;
        case ToolOption::Kind::Choice:
            static_cast<QComboBox*>(editor)->setCurrentIndex(value.toInt());
            break;
        case ToolOption::Kind::Switch:
            static_cast<QCheckBox*>(editor)->setChecked(value.toInt() != 0);
            break;
        case ToolOption::Kind::Font:
            static_cast<QPushButton*>(editor)->setText(font_text(value.value<QFont>()));
            break;
        }
    }
}
