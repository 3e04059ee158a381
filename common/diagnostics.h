// The one place that writes messages for the user, on standard error.
#pragma once

#include <string>
#include <string_view>

// Prints "as3embed: <message>" and a line feed on standard error.
void report_error(const std::string& message);

// Prints "as3embed: note: <message>", a line that explains the one before.
void report_note(const std::string& message);

// Prints "<place>:1: warning: <what>"; `place` is a path. The ":1" is a
// line number: with it vim, Emacs and VS Code take the line as a warning
// located in a file and can open that file.
// Warnings are gathered into large writes: they are out once
// flush_warnings or report_error has been called.
void report_warning(const std::string& place, const std::string& what);
void flush_warnings();

// `text` fit for one line of a message: control characters, line breaks
// and bytes that are not UTF-8 become escapes such as "\n" and "\xFF".
std::string printable(std::string_view text);

// The C library's errno value `code` in words, on every platform.
std::string errno_text(int code);
