// The echo of the scan: every entry's name, one per line, on standard output.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

// Names are gathered into pieces of this size and each piece is written with
// one call: a C library that writes every call through at once (as on a
// character device) then costs one system call per piece, not per name.
constexpr std::size_t echo_piece_size = 1 << 16;

struct Echo {
  std::FILE* out;
  bool stopped;   // nothing more is written: the reader left or a write failed
  bool failed;    // a write failed for another reason than a closed pipe
  std::size_t used;  // bytes waiting in `piece`
  // echo_piece_size bytes, made at the first name: on the heap, since a
  // stack may hold less than a piece (ulimit -s 64).
  std::unique_ptr<char[]> piece;
};

// An echo to `out`, with nothing waiting; it allocates nothing.
Echo start_echo(std::FILE* out);

// echo_name for a name that the piece at hand cannot take: the first name,
// one past a full piece, or any once the echo stopped.
void echo_name_past_piece(Echo* echo, std::string_view name);

// Adds `name` and a line feed, as "%s\n" would; they are written when the
// next name does not fit in the piece, or at finish_echo. A name is never
// cut across pieces, so that a writer that converts text gets whole names.
// Out of memory for the piece is std::bad_alloc.
inline void echo_name(Echo* echo, std::string_view name) {
  if (echo->piece != nullptr && !echo->stopped && name.size() < echo_piece_size - echo->used) {
    std::memcpy(echo->piece.get() + echo->used, name.data(), name.size());
    echo->piece[echo->used + name.size()] = '\n';
    echo->used += name.size() + 1;
    return;
  }
  echo_name_past_piece(echo, name);
}

// Writes what waits and flushes the stream. Returns false when the echo
// failed (reported once); a reader that closed the pipe early is not a
// failure.
bool finish_echo(Echo* echo);
