// The one place that writes messages for the user, on standard error.
#pragma once

#include <string>

// Prints "as3embed: <message>" and a line feed on standard error.
void report_error(const std::string& message);

// The platform's reason code `code` in words (errno values here, Windows
// error codes on Windows).
std::string system_error_text(unsigned long code);

// The C library's errno value `code` in words, on every platform.
std::string errno_text(int code);
