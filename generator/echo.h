// The echo of the scan: every entry's name, one per line, on standard output.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

#include "chunk_copy.h"

// Names are gathered into pieces of this size and each piece is written with
// one call: a C library that writes every call through at once (as on a
// character device) then costs one system call per piece, not per name.
// The size also fixes where the names go out among the errors a scan tells
// on standard error (a folder that cannot be opened, a failing standard
// output), which a terminal or a log given both shows in that order: a
// smaller piece would put them after names they came before.
constexpr std::size_t echo_piece_size = 1 << 16;

struct Echo {
  std::FILE* out;
  bool stopped;   // nothing more is written: the reader left or a write failed
  bool failed;    // a write failed for another reason than a closed pipe
  char* at;  // where the next name goes in `piece`; none before the first name
  // A name of fewer bytes than quick_end - at goes in with no other check:
  // the piece's end less the chunks' reach past a name, `at` itself before
  // the first name or once the echo stopped. Two pointers, so that a name
  // costs one comparison and one store.
  char* quick_end;
  // echo_piece_size bytes, made at the first name: on the heap, since a
  // stack may hold less than a piece (ulimit -s 64). Released by
  // finish_echo, it is what the class text's buffer, of the same size, is
  // given next: that suits a piece the echo filled, touched all over, and
  // one it used little of, after a search too small to leave the buffer
  // room. A piece used more than half but never filled is kept until the
  // echo goes: the buffer then takes the room the search left, touched
  // already, rather than the pages the echo left untouched.
  std::unique_ptr<char[]> piece;
  bool piece_filled;  // a piece was written out for want of room
};

// An echo to `out`, with nothing waiting; it allocates nothing.
Echo start_echo(std::FILE* out);

// echo_name for a name that the piece at hand cannot take: the first name,
// one past a full piece, or any once the echo stopped.
void echo_name_past_piece(Echo* echo, std::string_view name);

// Adds `name` and a line feed, as "%s\n" would; they are written when the
// next name does not fit in the piece, or at finish_echo. A name is never
// cut across pieces, so that a writer that converts text gets whole names.
// Out of memory for the piece is std::bad_alloc. The first `readable` bytes
// of `name` (at least its own) may be read: a name whose chunks they hold is
// copied in chunks where the piece has room for their reach.
inline void echo_name(Echo* echo, std::string_view name, std::size_t readable) {
  const std::size_t length = name.size();
  char* const at = echo->at;
  if (length < static_cast<std::size_t>(echo->quick_end - at) && chunked_size(length) <= readable) {
    copy_in_chunks(at, name.data(), length);
    at[length] = '\n';
    echo->at = at + length + 1;
    return;
  }
  echo_name_past_piece(echo, name);
}

inline void echo_name(Echo* echo, std::string_view name) { echo_name(echo, name, name.size()); }

// Writes what waits and flushes the stream; a piece kept (see `piece`)
// stays, empty, for any name that follows. Returns false when the echo
// failed (reported once); a reader that closed the pipe early is not a
// failure.
bool finish_echo(Echo* echo);
