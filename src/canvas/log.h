#pragma once

// Debug log with printf-style formatting. This build discards every message.
void log(const char* format, ...);
