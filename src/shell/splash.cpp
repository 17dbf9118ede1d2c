#include "splash.h"

#include "splashdots.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

Splash::Splash(const QPixmap& picture)
    : QSplashScreen(picture)
{
    connect(this, &Splash::skip, this, [this]() { skipped = true; });
}

Splash::~Splash() = default;

void Splash::showEvent(QShowEvent* e)
{
    if (!shown.isValid())
        shown.start();
    QSplashScreen::showEvent(e);
}

void Splash::run()
{
    if (!isVisible()) {
        show();
        QApplication::processEvents();
    }
    qApp->installEventFilter(this);
    // Step n's pause ends 25 ms * (n + 1) after the splash appeared: the dots
    // take 2.5 s of splash time, which the window's building and each
    // message's painting are part of rather than added to.
    int pauses = 0;
    splash_dots(
        [this, &pauses] {
            const qint64 left = 25 * ++pauses - shown.elapsed();
            if (skipped || left <= 0)
                return;
            QEventLoop wait;
            QTimer::singleShot(int(left), &wait, &QEventLoop::quit);
            connect(this, &Splash::skip, &wait, &QEventLoop::quit);
            wait.exec();
        },
        [this](int, const QString& message) {
            if (!skipped)
                showMessage(message, Qt::AlignLeft, Qt::white);
        });
    qApp->removeEventFilter(this);
}

void Splash::mousePressEvent(QMouseEvent*)
{
    emit skip();
}

bool Splash::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && !skipped)
        emit skip();
    return QSplashScreen::eventFilter(watched, e);
}
