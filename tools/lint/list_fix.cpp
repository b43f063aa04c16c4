#include "tools/lint/list_fix.h"

#include "tools/lint/list_check.h"

#include <stdio.h>

namespace {

// Receives the lines of one scan in order. It borrows the source, sink and report, which must
// outlive it, and Flush must be called after the scan to hand over the last partial buffer.
class Fixer : public LineVisitor {
 public:
  Fixer(ListSource &source, ListSink &sink, FixReport *report, uint64_t line_bound)
      : source_(source), sink_(sink), report_(report), duplicates_(source, true, line_bound) {}

  void Ahead(const LineInfo &line) override { duplicates_.Prefetch(line); }

  void Visit(const LineInfo &line) override {
    // The scan goes on calling after a failure; from then on lines are neither counted nor copied.
    if (report_->read_failed || report_->write_failed) return;
    if (line.unconvertible != 0) {
      // Each such line is counted, but just the first kShownPerKind are kept, so the report stays
      // small for a list full of them. This comes before the duplicate check, so a repeated line
      // counts here too.
      if (report_->unconvertible_count++ < kShownPerKind) {
        report_->unconvertible.push_back({line.number, line.unconvertible});
      }
    }
    // A dropped line takes its line end with it: "a\nb\na" becomes "a\nb\n".
    if (duplicates_.EarlierLine(line) != 0) {
      ++report_->duplicates_dropped;
      return;
    }
    if (line.depth == 0) {
      CopyBytes(line);
    } else {
      // The bytes to write differ from those in the source here, so they come one at a time from
      // LineBytes, and line.length does not say how many there will be.
      LineBytes bytes(source_, line.offset, line.depth, line.number == 1);
      unsigned char byte = 0;
      while (bytes.Next(&byte)) Put(byte);
      if (bytes.failed()) report_->read_failed = true;
    }
    // A last line without an end stays without one: "a\r\nb" is written as "a\nb", with two lines
    // written and one end changed.
    if (line.ending != LineEnding::kNone) Put('\n');
    if (line.ending == LineEnding::kCrLf || line.ending == LineEnding::kCr) {
      ++report_->ends_changed;
    }
    if (line.convertible) ++report_->lines_converted;
    ++report_->lines_written;
  }

  void Flush() {
    // The buffer is emptied even when the write fails, so that Put and CopyBytes find room again.
    // bytes_written counts the bytes handed to the sink, and so holds for the copy only if
    // write_failed is false.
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
      // A full buffer would leave no room, and a read of 0 bytes would then pass for the end of
      // the source.
      if (used_ == sizeof buffer_) Flush();
      const size_t room = sizeof buffer_ - used_;
      size_t got = 0;
      // A read may stop short, and the loop asks for the rest. Getting 0 bytes inside a line is a
      // failure: without that test the loop would not end.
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

FixReport FixList(ListSource &list, ListSink &sink, size_t chunk) {
  CachedSource source(list);
  FixReport report = {};
  Fixer fixer(source, sink, &report, LineCountBound(source, chunk));
  const ScanTotals totals = ScanLines(source, fixer, chunk);
  fixer.Flush();
  report.byte_order_mark_dropped = totals.byte_order_mark;
  report.duplicates_unchecked_from = fixer.duplicates().full_from();
  report.distinct_lines_remembered = fixer.duplicates().capacity();
  if (totals.read_failed || fixer.duplicates().read_failed()) report.read_failed = true;
  return report;
}

std::vector<std::string> FormatFixReport(const std::string &name, const std::string &out,
                                         const FixReport &report) {
  std::vector<std::string> lines;
  char text[512];
  for (const Unconvertible &kept : report.unconvertible) {
    snprintf(text, sizeof text, "%s:%llu: warning: kept in UTF-8: U+%04X has no form in code page 1252",
             name.c_str(), (unsigned long long)kept.line, (unsigned)kept.code_point);
    lines.push_back(text);
  }
  if (report.unconvertible_count > kShownPerKind) {
    snprintf(text, sizeof text, "%s: warning: %llu more lines kept in UTF-8 (%llu in all)",
             name.c_str(), (unsigned long long)(report.unconvertible_count - kShownPerKind),
             (unsigned long long)report.unconvertible_count);
    lines.push_back(text);
  }
  snprintf(text, sizeof text,
           "%s: note: wrote %llu lines, %llu bytes; duplicate lines dropped: %llu, lines "
           "converted from UTF-8: %llu, line ends made LF: %llu%s",
           out.c_str(), (unsigned long long)report.lines_written,
           (unsigned long long)report.bytes_written, (unsigned long long)report.duplicates_dropped,
           (unsigned long long)report.lines_converted, (unsigned long long)report.ends_changed,
           report.byte_order_mark_dropped ? ", byte-order mark dropped" : "");
  lines.push_back(text);
  if (report.duplicates_unchecked_from != 0) {
    snprintf(text, sizeof text,
             "%s: note: duplicates were looked for among the first %llu distinct lines only",
             out.c_str(), (unsigned long long)report.distinct_lines_remembered);
    lines.push_back(text);
  }
  return lines;
}
