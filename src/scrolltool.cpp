/*
 * A tool whose mouse and activation handlers have empty bodies, so the events passed to it have no
 * effect here, whatever the button, position or modifiers.
 */
#include "scrolltool.h"

// Placeholder implementation: being replaced by the real scroll tool.
ScrollTool::ScrollTool() = default;
ScrollTool::~ScrollTool() = default;
void ScrollTool::mousePressEvent(const QPoint&, const QPointF&, Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers) {}
void ScrollTool::mouseReleaseEvent(const QPoint&, const QPointF&, Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers) {}
void ScrollTool::mouseMoveEvent(const QPoint&, const QPointF&, Qt::MouseButtons, Qt::KeyboardModifiers) {}
void ScrollTool::activeEvent(bool) {}
