#pragma once

#include <QLabel>

class Tool;

// The status-bar field that shows the settings of the tool checked on the
// tool bar ("Brush 30 px · 100 %", "Wand tolerance 64"); empty for a tool
// without settings. The main window calls showTool() when the checked tool
// changes and when that tool announces a change (Tool::settingChanged()).
class ToolSettingField : public QLabel
{
    Q_OBJECT

public:
    explicit ToolSettingField(QWidget* parent = nullptr);

    // Not owning; null shows nothing.
    void showTool(const Tool* tool);
    const Tool* shownTool() const { return tool; }

private:
    const Tool* tool = nullptr;
};
