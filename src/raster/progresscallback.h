#pragma once

#include <functional>

// Called by long pixel work after each of its steps with the step's number;
// returns false when the user has cancelled, and the work then stops. Called
// on the thread that started the work.
using ProgressCallback = std::function<bool(int step)>;
