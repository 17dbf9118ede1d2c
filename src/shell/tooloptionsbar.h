#pragma once

#include <QMap>
#include <QString>
#include <QToolBar>

class Tool;
struct ToolOption;

// The tool options bar: a tool bar (above the canvas at first, movable, its
// place kept with the window's state) that shows the settings of the chosen
// tool, Tool::options(), with ordinary widgets: a spin box for a number, a
// combo box for a choice, a check box for a switch, a button opening the font
// dialog for a font. Editing a widget sets the tool's option at once;
// refresh() brings the widgets up to date after the tool announced a change
// of its own (a key). Shows nothing for a tool without options, at the
// height it has for the others.
class ToolOptionsBar : public QToolBar
{
    Q_OBJECT

public:
    explicit ToolOptionsBar(QWidget* parent = nullptr);
    ~ToolOptionsBar() override;

    // Rebuilds the widgets for `tool` (not owned; null shows nothing).
    void showTool(Tool* tool);
    Tool* shownTool() const { return tool; }
    void refresh();
    // The widget that edits option `id` of the shown tool; null for none.
    QWidget* editor(const QString& id) const { return editors.value(id); }

private:
    QWidget* makeEditor(const ToolOption& option);

    Tool* tool = nullptr;
    QMap<QString, QWidget*> editors;
};
