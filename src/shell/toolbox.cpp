/*
 * Makes one tool and one checkable action for each registry entry and ties them together by the
 * entry's id: it is the action's data and the tool's key in the map. Whenever a tool is chosen,
 * its id is read and the tool found under it goes out with toolChosen(). The group alone remembers
 * which action is checked, so chosenTool() asks it and keeps no copy.
 */
#include "toolbox.h"

#include "tool.h"
#include "toolbuttongrid.h"
#include "toolregistry.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QIcon>
#include <QMainWindow>
#include <QToolBar>

ToolBox::ToolBox(QMainWindow* window, ToolHost* host)
    : QObject(window)
{
    QToolBar* toolBar = new QToolBar;
    toolBar->setObjectName(QStringLiteral("tools"));
    group = new QActionGroup(toolBar);
    for (const ToolEntry& entry : tool_registry()) {
        const QString id = QString::fromLatin1(entry.id);
        Tool* tool = entry.make();
        tool->setHost(host);
        tools.insert(id, tool);

        const QString name = QCoreApplication::translate("Tool", entry.name);
        const QKeySequence key(QString::fromLatin1(entry.key));
        QAction* action = new QAction(group);
        action->setText(name);
        action->setData(id);
        action->setCheckable(true);
        action->setShortcut(key);
        action->setIcon(QIcon(QString::fromLatin1(entry.icon)));
        action->setToolTip(QCoreApplication::translate("Tool", "%1 (%2)").arg(name, key.toString(QKeySequence::NativeText)));
    }
    // The brush is ready from the first document on.
    for (QAction* action : group->actions())
        action->setChecked(action->data().toString() == QLatin1String("brush"));
    // The brush stays checked while the group is disabled, so chosenTool() has an answer before a
    // document is open.
    group->setEnabled(false);
    window->addToolBar(Qt::LeftToolBarArea, toolBar);
    new ToolButtonGrid(group->actions(), toolBar);
    // The keys work while the tool bar is hidden, too.
    window->addActions(group->actions());
    connect(group, &QActionGroup::triggered, this,
            [this](QAction* action) { emit toolChosen(tools.value(action->data().toString())); });
}

ToolBox::~ToolBox()
{
    qDeleteAll(tools);
}

Tool* ToolBox::chosenTool() const
{
    const QAction* checked = group->checkedAction();
    return checked ? tools.value(checked->data().toString()) : nullptr;
}

void ToolBox::choose(const QString& id)
{
    // An unknown id changes nothing; the id already chosen is announced again.
    for (QAction* action : group->actions())
        if (action->data().toString() == id) {
            // setChecked() does not make the group emit triggered(), so toolChosen() has to be
            // emitted here.
            action->setChecked(true);
            emit toolChosen(tools.value(id));
        }
}

void ToolBox::setEnabled(bool enabled)
{
    group->setEnabled(enabled);
}
