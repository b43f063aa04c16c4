/*
 * Writes a normalised copy of a word list and words the outcome. FixList first turns a UTF-16 list
 * into UTF-8 text in memory; FixText then bounds the number of lines and scans the text, and Fixer
 * drops a line that an earlier one equals or puts its bytes into a buffer that goes to the sink
 * when full. Failures of the scan, the visits and the duplicate index meet in one FixReport, which
 * FormatFixReport turns into warnings and notes.
 */
#include "tools/word_list/list_fix.h"

#include "tools/word_list/list_check.h"

#include <stdio.h>

#include <new>

#include "tools/common/counts.h"
#include "tools/word_list/bytes_source.h"
#include "tools/word_list/cached_source.h"
#include "tools/word_list/duplicate_index.h"
#include "tools/word_list/line_bytes.h"

namespace {

// Holds the source, the sink and the report without owning them, so they must outlive it. For the
// text "a\r\na\r\n" it writes "a\n" and counts lines_written 1, ends_changed 1 and
// duplicates_dropped 1.
class Fixer : public LineVisitor {
 public:
  Fixer(ListSource &source, ListSink &sink, FixReport *report, uint64_t line_bound)
      : source_(source), sink_(sink), report_(report), duplicates_(source, true, line_bound) {}

  void Ahead(const LineInfo &line) override { duplicates_.Prefetch(line); }

  void Visit(const LineInfo &line) override {
    // Once a read or a write has failed, further lines are passed over, even if the scan goes on.
    if (report_->read_failed || report_->write_failed) return;
    if (line.unconvertible != 0) {
      // The count goes on past kShownPerKind, but only the first 5 lines are kept.
      if (report_->unconvertible_count++ < kShownPerKind) {
        report_->unconvertible.push_back({line.number, line.unconvertible});
      }
    }
    // Returns before the ending is looked at, so a dropped line does not add to ends_changed.
    if (duplicates_.EarlierLine(line) != 0) {
      ++report_->duplicates_dropped;
      return;
    }
    if (line.depth == 0) {
      CopyBytes(line);
    } else {
      LineBytes bytes(source_, line.offset, line.depth, line.number == 1);
      unsigned char byte = 0;
      while (bytes.Next(&byte)) Put(byte);
      if (bytes.failed()) report_->read_failed = true;
    }
    // A last line without a line end gets none in the copy either.
    if (line.ending != LineEnding::kNone) Put('\n');
    if (line.ending == LineEnding::kCrLf || line.ending == LineEnding::kCr) {
      ++report_->ends_changed;
    }
    if (line.convertible) ++report_->lines_converted;
    ++report_->lines_written;
  }

  // Needed once more after the last line, for the part of the buffer not yet written. used_ goes
  // back to 0 even when the write fails, which keeps later stores inside buffer_.
  void Flush() {
    if (used_ > 0 && !sink_.Write(buffer_, used_)) report_->write_failed = true;
    report_->bytes_written += used_;
    used_ = 0;
  }

  const DuplicateIndex &duplicates() const { return duplicates_; }

 private:
  // A line written as it is, its bytes read straight into the buffer.
  void CopyBytes(const LineInfo &line) {
    uint64_t offset = line.offset, left = line.length;
    while (left > 0) {
      if (used_ == sizeof buffer_) Flush();
      // Each read is cut to the room left: from an empty buffer and with full reads, a line of
      // 100000 bytes takes 65536, a Flush, then 34464.
      const size_t room = sizeof buffer_ - used_;
      size_t got = 0;
      // No bytes while some are still due means the source ended early, which is a failed read and
      // not a shorter line.
      if (!source_.ReadAt(offset, buffer_ + used_, left < room ? size_t(left) : room, &got) ||
          got == 0) {
        report_->read_failed = true;
        return;
      }
      used_ += got;
      offset += got;
      left -= got;
    }
  }

  void Put(unsigned char byte) {
    if (used_ == sizeof buffer_) Flush();
    buffer_[used_++] = byte;
  }

  ListSource &source_;
  ListSink &sink_;
  FixReport *report_;
  DuplicateIndex duplicates_;
  unsigned char buffer_[64 * 1024];
  size_t used_ = 0;
};

}  // namespace

namespace {

FixReport FixText(ListSource &list, ListSink &sink, size_t chunk) {
  CachedSource source(list);
  FixReport report = {};
  // The duplicate index takes its bound when it is built, so the lines are counted before the scan
  // starts.
  Fixer fixer(source, sink, &report, LineCountBound(source, chunk));
  const ScanTotals totals = ScanLines(source, fixer, chunk);
  fixer.Flush();
  report.byte_order_mark_dropped = totals.byte_order_mark;
  report.duplicates_unchecked_from = fixer.duplicates().full_from();
  report.distinct_lines_remembered = fixer.duplicates().capacity();
  // The duplicate index rereads lines on its own, apart from the scan, so both are asked; a visit
  // may have set the flag already.
  if (totals.read_failed || fixer.duplicates().read_failed()) report.read_failed = true;
  return report;
}

}  // namespace

FixReport FixList(ListSource &list, ListSink &sink, size_t chunk) {
  const Utf16Text utf16 = DetectUtf16(list);
  if (utf16.order == Utf16Order::kNone) return FixText(list, sink, chunk);
  // The duplicate check rereads earlier lines anywhere in the text: it is read into memory.
  Utf16AsUtf8 decoder(list, utf16);
  std::vector<unsigned char> text;
  FixReport report = {};
  try {
    if (decoder.ReadAll(&text)) {
      BytesSource source(text.data(), text.size());
      report = FixText(source, sink, chunk);
    } else {
      report.read_failed = true;
    }
  } catch (const std::bad_alloc &) {
    report = FixReport();
    report.out_of_memory = true;
  }
  // Set only now, since the assignments above replace the whole report.
  report.utf16 = utf16;
  report.flaws = decoder.flaws();
  return report;
}

std::vector<std::string> FormatFixReport(const std::string &name, const std::string &out,
                                         const FixReport &report) {
  std::vector<std::string> lines;
  char text[512];
  for (const Unconvertible &kept : report.unconvertible) {
    snprintf(text, sizeof text,
             "%s:%llu: warning: kept in UTF-8: U+%04X has no form in code page 1252",
             name.c_str(), (unsigned long long)kept.line, (unsigned)kept.code_point);
    lines.push_back(text);
  }
  // With 7 such lines, 5 are listed above and this one tells of 2 more, 7 in all.
  if (report.unconvertible_count > kShownPerKind) {
    lines.push_back(name + ": warning: " +
                    Counted(report.unconvertible_count - kShownPerKind, "more line kept in UTF-8",
                            "more lines kept in UTF-8") +
                    " (" + Grouped(report.unconvertible_count) + " in all)");
  }
  if (report.flaws.unpaired_surrogates > 0) {
    lines.push_back(name + ":" + std::to_string(report.flaws.first_unpaired_line) +
                    ": warning: half a UTF-16 surrogate pair, written as U+FFFD (" +
                    Grouped(report.flaws.unpaired_surrogates) + " in all)");
  }
  if (report.flaws.last_byte_kept || report.flaws.last_byte_dropped) {
    lines.push_back(name + ": warning: an odd number of bytes: the last, half a character, was " +
                    (report.flaws.last_byte_kept ? "read as a character up to U+00FF"
                                                 : "a zero and was dropped"));
  }
  const std::string from_utf16 =
      report.utf16.order == Utf16Order::kNone
          ? ""
          : std::string(", read as ") + Utf16Name(report.utf16.order) +
                (report.utf16.byte_order_mark ? " (byte-order mark dropped)" : "");
  lines.push_back(out + ": note: wrote " + Counted(report.lines_written, "line", "lines") + ", " +
                  Counted(report.bytes_written, "byte", "bytes") + "; duplicate lines dropped: " +
                  Grouped(report.duplicates_dropped) + ", lines converted from UTF-8: " +
                  Grouped(report.lines_converted) + ", line ends made LF: " +
                  Grouped(report.ends_changed) +
                  (report.byte_order_mark_dropped ? ", byte-order mark dropped" : "") + from_utf16);
  if (report.duplicates_unchecked_from != 0) {
    lines.push_back(out + ": note: duplicates were looked for among the first " +
                    Grouped(report.distinct_lines_remembered) + " distinct lines only");
  }
  return lines;
}
