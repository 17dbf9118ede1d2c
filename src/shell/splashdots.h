#pragma once

#include <QString>

#include <functional>

// The start-up dots sequence shown on the splash. Runs steps 0 to 99; every
// step begins with `pause` (the program sleeps 25 ms there, so the sequence
// lasts at least 2.5 s). At each step that is a multiple of 7 or of 13,
// `show` receives the step and the current message, which then grows by one
// dot: 21 messages, from "" to 20 dots.
void splash_dots(const std::function<void()>& pause,
                 const std::function<void(int step, const QString& message)>& show);
