#include "echo.h"

#include <cstring>

#include "diagnostics.h"
#include "system.h"
#include "text_output.h"

namespace {

// A closed pipe means the reader has all it wanted (as3embed | head): stop
// quietly. Anything else is told once, and the run goes on without the echo.
void stop_echo(Echo* echo) {
  WriteFailure failure = last_write_failure();
  echo->stopped = true;
  // What waits is never written: no name goes in by the quick path either.
  echo->at = echo->quick_end = echo->piece.get();
  if (failure.reader_gone) return;
  echo->failed = true;
  report_error("cannot write the list of entries to standard output: " + failure.reason);
}

// The one place the echo writes: a piece, whole, in one call. A console
// gets it as characters (write_text); the line feeds in it are ASCII, which
// a console shows alike in any code page, and a stream in text mode gets
// them as CR LF.
void write_out(Echo* echo, const char* bytes, std::size_t length) {
  if (echo->stopped || length == 0) return;
  clear_write_failure();
  if (!write_text(echo->out, bytes, length)) stop_echo(echo);
}

void write_piece(Echo* echo) {
  char* const piece = echo->piece.get();
  if (piece == nullptr) return;
  write_out(echo, piece, static_cast<std::size_t>(echo->at - piece));
  echo->at = piece;
}

}  // namespace

Echo start_echo(std::FILE* out) { return Echo{out, false, false, nullptr, nullptr, nullptr, false}; }

void echo_name_past_piece(Echo* echo, std::string_view name) {
  if (echo->stopped) return;
  if (echo->piece == nullptr) {
    echo->piece.reset(new char[echo_piece_size]);
    echo->at = echo->quick_end = echo->piece.get();
  }
  char* const piece = echo->piece.get();
  const std::size_t length = name.size();
  if (length + 1 > echo_piece_size - static_cast<std::size_t>(echo->at - piece)) {
    echo->piece_filled = true;
    write_piece(echo);
    if (echo->stopped) return;
  }
  if (length + 1 > echo_piece_size) {
    // Longer than a piece (never a directory entry): whole, in a call of its own.
    write_out(echo, name.data(), length);
    write_out(echo, "\n", 1);
    return;
  }
  std::memcpy(echo->at, name.data(), length);
  echo->at[length] = '\n';
  echo->at += length + 1;
  // Short of the piece's end by the chunks' reach past a name.
  const std::size_t room = echo_piece_size - static_cast<std::size_t>(echo->at - piece);
  echo->quick_end = room > 2 * copy_chunk ? piece + echo_piece_size - 2 * copy_chunk : echo->at;
}

bool finish_echo(Echo* echo) {
  const bool half_used = echo->at - echo->piece.get() > static_cast<std::ptrdiff_t>(echo_piece_size / 2);
  write_piece(echo);
  clear_write_failure();
  if (!echo->stopped && std::fflush(echo->out) != 0) stop_echo(echo);
  if (echo->piece_filled || !half_used) echo->piece.reset();
  echo->at = echo->quick_end = echo->piece.get();
  return !echo->failed;
}
