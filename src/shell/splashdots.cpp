/*
 * Pauses before every step, also those that show nothing, and adds the dot after showing.
 */
#include "splashdots.h"

void splash_dots(const std::function<void()>& pause,
                 const std::function<void(int step, const QString& message)>& show)
{
    QString message;
    for (int step = 0; step < 100; ++step) {
        pause();
        // Step 0 shows the empty message; step 91, a multiple of both, shows once.
        if (step % 7 == 0 || step % 13 == 0) {
            show(step, message);
            message += QLatin1Char('.');
        }
    }
}
