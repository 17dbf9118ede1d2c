#pragma once

#include <QStatusBar>

// The window's status bar. Its message (a tool's hint, a menu entry's tip, a
// command's result) is shown cut short with "…" where it would reach the
// permanent fields on the right, with room to spare before them, instead of
// running into them; the whole message is its tooltip then.
// currentMessage() stays the whole message.
class StatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit StatusBar(QWidget* parent = nullptr);

    // The message as it is drawn.
    QString shownMessage() const;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // The left edge of the first permanent field shown (the width without one).
    int fieldsLeft() const;
    // Where the message may be drawn: from the left margin to the room left
    // before that field.
    QRect messageArea() const;
};
