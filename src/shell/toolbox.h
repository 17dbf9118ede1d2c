#pragma once

#include <QMap>
#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QMainWindow;
class Tool;
class ToolHost;

// The tools of the tool bar, made from tool_registry() and owned here, with
// their checkable actions (one group: one tool is chosen, the brush at
// first) as a ToolButtonGrid on a tool bar at the window's left; the
// window also holds the actions, so their keys work while the bar is
// hidden. A child of the window; the window's canvas must let go of the
// tools before this object goes.
class ToolBox : public QObject
{
    Q_OBJECT

public:
    // Adds the tool bar to `window`; every tool works for `host`.
    ToolBox(QMainWindow* window, ToolHost* host);
    ~ToolBox() override;

    // The tool of internal name `id` ("move", "brush", ...); null for any other.
    Tool* tool(const QString& id) const { return tools.value(id); }
    Tool* chosenTool() const;
    // Chooses the tool `id`, as a click on its button does.
    void choose(const QString& id);
    // The tools can only be chosen while a document is open.
    void setEnabled(bool enabled);

signals:
    // A tool was chosen: by its button, its key or choose().
    void toolChosen(Tool* tool);

private:
    QActionGroup* group;
    // Keyed by the internal name, which translations leave alone.
    QMap<QString, Tool*> tools;
};
