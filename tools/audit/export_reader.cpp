#include "tools/audit/export_reader.h"

#include <string.h>

#include "tools/common/wipe.h"

ExportReader::~ExportReader() { WipeBytes(held_, sizeof held_); }

void ExportReader::Line(const unsigned char *bytes, size_t length) {
  ++line_;
  if (line_ == 1 && length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    bytes += 3;
    length -= 3;
  }
  ExportAccount account;
  switch (ParseExportLine(bytes, length, &account)) {
    case ExportLineKind::kBlank: break;
    case ExportLineKind::kAccount: sink_.Account(line_, account); break;
    case ExportLineKind::kMalformed: sink_.Malformed(line_); break;
  }
  WipeBytes(&account.nt, sizeof account.nt);
}

void ExportReader::Hold(const unsigned char *bytes, size_t length) {
  if (overlong_ || held_length_ + length > kMaxExportLineBytes) {
    overlong_ = true;
    return;
  }
  memcpy(held_ + held_length_, bytes, length);
  held_length_ += length;
}

// The line held from earlier chunks is complete: handed on, or malformed when it was too long.
void ExportReader::EndHeldLine() {
  if (overlong_) {
    ++line_;
    sink_.Malformed(line_);
  } else {
    Line(held_, held_length_);
  }
  WipeBytes(held_, held_length_);
  held_length_ = 0;
  overlong_ = false;
}

void ExportReader::Add(const unsigned char *bytes, size_t length) {
  const unsigned char *const limit = bytes + length;
  while (bytes < limit) {
    const unsigned char *end =
        static_cast<const unsigned char *>(memchr(bytes, '\n', size_t(limit - bytes)));
    if (end == nullptr) {
      Hold(bytes, size_t(limit - bytes));
      return;
    }
    if (held_length_ > 0 || overlong_) {
      Hold(bytes, size_t(end - bytes));
      EndHeldLine();
    } else if (size_t(end - bytes) > kMaxExportLineBytes) {
      ++line_;
      sink_.Malformed(line_);
    } else {
      Line(bytes, size_t(end - bytes));
    }
    bytes = end + 1;
  }
}

void ExportReader::Finish() {
  if (held_length_ > 0 || overlong_) EndHeldLine();
}
