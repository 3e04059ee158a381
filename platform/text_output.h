// Writing the program's text (the echo, the messages) to a C stream.
#pragma once

#include <cstddef>
#include <cstdio>

// Writes `length` bytes of `text`, in the code the names come in, to
// `stream`. Where the stream is a console window it gets the text as the
// characters it stands for, whatever the console's code page; anywhere else
// (a pipe, a file) it gets the bytes unchanged. `text` holds whole
// characters. Returns false when a write failed (last_write_failure tells
// why).
bool write_text(std::FILE* stream, const char* text, std::size_t length);
