// The lines of the builder's inputs. A hash file holds NT hashes as text, one a line: 32 hex
// digits in either letter case, optionally a colon and a decimal count (the corpus publishes
// "HASH:COUNT"), each line ended by LF or CR LF, the last one possibly by nothing. A range file
// (one of the 2^20 files of the corpus's folder layout, named by the first 5 hex digits of its
// hashes) holds the same lines with those 5 digits left out: 27 hex digits and the count. A words file
// holds passwords, one a line, read as the list checker reads a list's lines (UTF-8 where the
// line is well-formed UTF-8, else code page 1252) and hashed as the passwords a user would type.
//
// Both read streams of any size in chunks of any length: a line split across chunks is put back
// together, and a line too long to be what it should be is reported without being held whole, so
// memory stays fixed whatever the input.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "hash_store/hash_entry.h"

// Why a line gave no hash.
enum class Malformed {
  kEmpty,           // nothing on it
  kNotHash,         // not 32 hex digits, or something other than ":COUNT" after them
  kBadCount,        // ":" not followed by 1 to 20 decimal digits only
  kNul,             // a word line holding a NUL byte, which no password holds
  kTooLong,         // a word line of more than kMaxPasswordUnits UTF-16 units
  kSha1,            // a SHA-1 hash (40 hex digits; 35 in a range file): the corpus's other edition
  kOtherRange,      // in a range file, a whole hash whose first 5 digits are another file's
};

// What a reason means, for the builder's report.
const char *MalformedText(Malformed why);

// Windows takes passwords of up to 256 characters (PWLEN): a longer word line is no password
// anyone can set.
const size_t kMaxPasswordUnits = 256;
// Longer than any hash line, and than any word line of kMaxPasswordUnits units (at most 3 bytes
// of UTF-8 a unit).
const size_t kMaxLineBytes = 1024;

// Where each line goes. Lines are numbered from 1, one per LF (a CR LF is one line end).
class LineSink {
 public:
  virtual ~LineSink() = default;
  // count: the line's, 1 where it has none and for every word line.
  virtual void Hash(const HashEntry &hash, uint64_t count) = 0;
  virtual void Bad(uint64_t line, Malformed why) = 0;
};

// The parse of one hash line, without its line end: true with the hash and its count (1 for a
// line without one; a count past 2^64 - 1 is taken as that), or false with why not.
bool ParseHashLine(const unsigned char *line, size_t length, HashEntry *hash, Malformed *why,
                   uint64_t *count = nullptr);

// The ranges of the folder layout: 2^20 files, the range's number the first 20 bits of its hashes.
const uint32_t kRangeFiles = uint32_t(1) << 20;
const size_t kRangeNameDigits = 5;

// The parse of one line of range's file, without its line end: its 27 hex digits after the range's
// 5 (or a whole hash of that range), optionally :COUNT, as ParseHashLine.
bool ParseRangeLine(uint32_t range, const unsigned char *line, size_t length, HashEntry *hash,
                    Malformed *why, uint64_t *count);

// The UTF-16 units a password typed as this word line has, or false with why not. A line that is
// well-formed UTF-8 (shortest forms, no surrogates, nothing past U+10FFFF) is decoded as UTF-8,
// any other line as code page 1252, byte by byte.
bool DecodeWordLine(const unsigned char *line, size_t length, std::u16string *units,
                    Malformed *why);

// Whether the bytes are well-formed UTF-8 (shortest forms, no surrogates, nothing past U+10FFFF),
// as DecodeWordLine tells UTF-8 from code page 1252.
bool IsWellFormedUtf8(const unsigned char *bytes, size_t length);

// The NT hash of a password's UTF-16 units.
HashEntry NtHashOf(const std::u16string &units);

// Splits a stream into lines and hands each to the sink as a hash or as malformed. A byte-order
// mark at the start of the first line is skipped. A line of more than kMaxLineBytes bytes is
// malformed (kNotHash or kTooLong) without being looked at further.
class LineReader {
 public:
  enum class Kind { kHashes, kWords, kRange };
  LineReader(Kind kind, LineSink &sink);
  ~LineReader();  // wipes the line it held and the last password's units
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;

  // A range reader reads one file after another: each begins with this, its lines numbered from 1.
  void StartRange(uint32_t range);

  // Any number of chunks, of any sizes (0 included), then Finish once.
  void Add(const unsigned char *bytes, size_t length);
  void Finish();

  uint64_t lines() const { return line_; }
  // Of a words file: the lines that read as NT-hash lines, which no list of passwords is made of.
  uint64_t hash_like_lines() const { return hash_like_; }

 private:
  void Line(const unsigned char *bytes, size_t length);
  void Hold(const unsigned char *bytes, size_t length);
  void EndHeldLine(const unsigned char *bytes, size_t length);

  Kind kind_;
  LineSink &sink_;
  uint64_t line_ = 0;      // lines completed so far
  uint64_t hash_like_ = 0;
  uint32_t range_ = 0;
  bool skip_lf_ = false;   // a words file's line ended at a CR: an LF right after it is its end
  // The part of a line that began in an earlier chunk, up to kHeld bytes; a longer line is
  // marked as too long and the rest of it skipped.
  unsigned char held_[kMaxLineBytes];
  size_t held_length_ = 0;
  bool overlong_ = false;
  std::u16string units_;  // reused between word lines
};
