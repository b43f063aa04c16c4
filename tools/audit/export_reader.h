// An export's lines from its bytes in chunks of any length: a line split across chunks is put
// back together, and a line longer than kMaxExportLineBytes is malformed without being held
// whole, so that memory stays fixed whatever the export (one line of 10^8 bytes, binary). Lines
// end at LF; a CR before it is dropped. A UTF-8 byte-order mark at the start is skipped. The
// caller hands UTF-16 exports over converted (tools/word_list/utf16_text.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "tools/audit/export_line.h"

class ExportSink {
 public:
  virtual ~ExportSink() = default;
  // Lines are numbered from 1. The account's bytes are valid during the call only.
  virtual void Account(uint64_t line, const ExportAccount &account) = 0;
  virtual void Malformed(uint64_t line) = 0;
};

class ExportReader {
 public:
  explicit ExportReader(ExportSink &sink) : sink_(sink) {}
  ~ExportReader();  // wipes the part of a line it held
  ExportReader(const ExportReader &) = delete;
  ExportReader &operator=(const ExportReader &) = delete;

  void Add(const unsigned char *bytes, size_t length);
  // The same as Add, with the chunk's whole lines parsed in `parts` parts at once, each on a core
  // of its own; the sink is still called on the caller's thread, line after line in order.
  void AddInParallel(const unsigned char *bytes, size_t length, size_t parts);
  void Finish();
  uint64_t lines() const { return line_; }

 private:
  void Line(const unsigned char *bytes, size_t length);
  void Hold(const unsigned char *bytes, size_t length);
  void EndHeldLine();

  ExportSink &sink_;
  uint64_t line_ = 0;
  unsigned char held_[kMaxExportLineBytes];
  size_t held_length_ = 0;
  bool overlong_ = false;
};
