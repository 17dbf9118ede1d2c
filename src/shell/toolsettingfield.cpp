#include "toolsettingfield.h"

#include "tool.h"

ToolSettingField::ToolSettingField(QWidget* parent)
    : QLabel(parent)
{
    // Room for the longest usual text, so that the fields beside it do not
    // move while a setting changes.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Brush 512 px · 100 %")));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void ToolSettingField::showTool(const Tool* shown)
{
    tool = shown;
    setText(tool ? tool->settingText() : QString());
}
