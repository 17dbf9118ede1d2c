#pragma once

#include <QElapsedTimer>
#include <QSplashScreen>

// The start-up splash: the picture with the dots of splash_dots(), which
// take 2.5 s, run with the event loop turning so that a click on the splash
// or any key press ends it at once. GUI thread.
class Splash : public QSplashScreen
{
    Q_OBJECT

public:
    explicit Splash(const QPixmap& picture);
    ~Splash() override;

    // Shows the splash (unless it shows already) and returns when the dots
    // have ended, 2.5 s after it first showed, or the user has ended them;
    // the splash stays on screen for finish(). The pauses between the dots
    // run the event loop.
    void run();
    // Whether a click or a key ended the dots early.
    bool wasSkipped() const { return skipped; }

signals:
    // A click or a key: the dots end at their next pause.
    void skip();

protected:
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    // Key presses anywhere in the program while the splash runs.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QElapsedTimer shown;
    bool skipped = false;
};
