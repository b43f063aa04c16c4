#include "tools/audit/export_reader.h"

#include <string.h>

#include <vector>

#include "tools/audit/parallel.h"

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

namespace {

// What a part of a chunk's lines parsed to, for the caller's thread to hand on in order.
struct ParsedLine {
  uint64_t line;  // within the part, from 1
  ExportLineKind kind;
  ExportAccount account;  // its name in the chunk
};

struct ParsedPart {
  const unsigned char *start, *end;  // whole lines: end follows an LF
  uint64_t lines = 0;
  std::vector<ParsedLine> parsed;
};

void ParsePart(ParsedPart &part) {
  for (const unsigned char *at = part.start; at < part.end;) {
    const unsigned char *end =
        static_cast<const unsigned char *>(memchr(at, '\n', size_t(part.end - at)));
    ++part.lines;
    ParsedLine line;
    line.line = part.lines;
    line.kind = size_t(end - at) > kMaxExportLineBytes
                    ? ExportLineKind::kMalformed
                    : ParseExportLine(at, size_t(end - at), &line.account);
    if (line.kind != ExportLineKind::kBlank) part.parsed.push_back(line);
    at = end + 1;
  }
}

}  // namespace

void ExportReader::AddInParallel(const unsigned char *bytes, size_t length, size_t parts) {
  const unsigned char *const limit = bytes + length;
  const unsigned char *first_end =
      static_cast<const unsigned char *>(memchr(bytes, '\n', length));
  const unsigned char *last_end = limit;
  while (last_end > bytes && last_end[-1] != '\n') --last_end;  // just past the last LF
  if (parts < 2 || first_end == nullptr || first_end + 1 >= last_end) {
    Add(bytes, length);
    return;
  }
  // The first line as Add reads it (the end of a line held from the chunk before, or a
  // byte-order mark), then the whole lines in parts, then the rest held for the next chunk.
  Add(bytes, size_t(first_end - bytes) + 1);
  std::vector<ParsedPart> split(parts);
  const unsigned char *at = first_end + 1;
  for (size_t p = 0; p < parts; ++p) {
    split[p].start = at;
    const unsigned char *target = at + size_t(last_end - at) / (parts - p);
    const unsigned char *end =
        p + 1 == parts || target >= last_end
            ? last_end
            : static_cast<const unsigned char *>(memchr(target, '\n', size_t(last_end - target))) + 1;
    split[p].end = end;
    at = end;
  }
  InParallel(parts, [&](size_t p) { ParsePart(split[p]); });
  for (ParsedPart &part : split) {
    for (ParsedLine &parsed : part.parsed) {
      if (parsed.kind == ExportLineKind::kAccount) {
        sink_.Account(line_ + parsed.line, parsed.account);
      } else {
        sink_.Malformed(line_ + parsed.line);
      }
      WipeBytes(&parsed.account.nt, sizeof parsed.account.nt);
    }
    line_ += part.lines;
  }
  Add(last_end, size_t(limit - last_end));
}

void ExportReader::Finish() {
  if (held_length_ > 0 || overlong_) EndHeldLine();
}
