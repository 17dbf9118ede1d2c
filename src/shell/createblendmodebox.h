#pragma once

class QComboBox;
class QWidget;

// A combo box of the blend modes, each under its translated name, the item
// index being the BlendMode's value.
QComboBox* create_blend_mode_box(QWidget* parent = nullptr);
