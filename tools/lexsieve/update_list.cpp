// update-list FILE: puts a new word list in place so that every screening call sees either the
// whole old list or the whole new one. FILE is checked as lint checks it, and opened and mapped
// as the module opens and maps the list, in this process (built for the module's architecture);
// then copied beside the list in the system directory, flushed and closed, and renamed over
// allwords in one step: no call ever finds the list partial, empty, missing or held open for
// writing. A FILE with the bytes of the list in place changes nothing.
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/common/command_words.h"
#include "tools/common/counts.h"
#include "tools/common/mapped_list.h"
#include "tools/common/sha256.h"
#include "tools/common/system_paths.h"
#include "tools/common/win32_text.h"
#include "tools/lexsieve/status/word_list_check.h"
#include "tools/lexsieve/update_frame.h"
#include "tools/lexsieve/verbs.h"
#include "tools/word_list/list_file_check.h"
#include "tools/word_list/list_fix.h"

namespace {

const UpdateNames kNames = {"update-list", "the list", "sha256"};

const size_t kCopyChunk = 64 * 1024;

struct Copied {
  std::string read_error;  // FILE could not be read, or changed
  bool write_failed;       // the copy could not be written (its error() says why)
  uint64_t bytes;
  std::string sha256;
};

// FILE from its start into the copy (or only through the digest, without one), with the digest
// of what was read.
Copied CopyList(ListFile &from, ReplacingFile *to, ProgressMeter *meter) {
  Copied copy = {"", false, 0, ""};
  std::vector<unsigned char> buffer(kCopyChunk);
  Sha256 hash;
  for (;;) {
    size_t count = 0;
    if (!from.ReadAt(copy.bytes, buffer.data(), buffer.size(), &count)) {
      copy.read_error = "cannot read: " + from.error().text;
      return copy;
    }
    if (meter != nullptr) meter->Read(copy.bytes, copy.bytes + count);
    if (count == 0) break;
    hash.Update(buffer.data(), count);
    if (to != nullptr && !to->Write(buffer.data(), count)) {
      copy.write_failed = true;
      return copy;
    }
    copy.bytes += count;
  }
  copy.sha256 = HexDigest(hash.Finish());
  return copy;
}

// What the module would do with a list of this size, or "" when it can use it whole.
std::string SizeRefusal(uint64_t size) {
  if (size < kFourGiB) return "";
  const uint64_t low = size & 0xFFFFFFFFull;
  std::string does;
  if (low == 0) {
    does = "0, so it would take the list for empty and accept every password (event 2)";
  } else if (sizeof(void *) == 8) {
    does = Grouped(low) + " bytes, so it would search only the first " + Grouped(low) + " bytes";
  } else {
    does = Grouped(low) +
           " bytes, and could not map the whole file: it would accept every "
           "password (event 4)";
  }
  return Grouped(size) +
         " bytes, 4 GiB or more: the module reads only the low 32 bits of a "
         "list's size, " +
         does + "; split the list or take lines out";
}

// The module's own open and mapping of path, in this process: "" when they work, else what the
// module would do.
std::string MappingRefusal(const std::string &path) {
  const MappedList mapped(path);
  if (mapped.opening() == ListOpening::kMapped) return "";
  return "the module could not use it: " + ModuleOutcome(mapped) +
         "; make it smaller (a 32-bit module needs the whole list in one piece of its address "
         "space)";
}

// How the list goes in: checked as by default, or with --strict only a clean one, or with --as-is
// whatever the module will make of it; fixed: the list is the copy lint --fix writes of FILE.
struct Placing {
  bool strict;
  bool as_is;
  bool fixed;
};

// The lines that, as their author reads them, the module would never refuse: what update-list
// refuses by default. Findings that refuse more but never less than was written (the empty
// line each CR LF holds, a duplicate, a line of 256 bytes, which refuses every password that
// begins with it) are warnings only.
std::vector<std::string> Misreadings(const ListReport &report) {
  const auto count = [&](Finding kind) { return report.counts[static_cast<int>(kind)]; };
  std::vector<std::string> found;
  if (count(Finding::kByteOrderMark) > 0) {
    found.push_back("it takes the byte-order mark as part of the first line, which no password "
                    "then matches");
  }
  if (count(Finding::kUtf8Line) > 0) {
    found.push_back("it compares " +
                    Counted(count(Finding::kUtf8Line), "line in UTF-8", "lines in UTF-8") +
                    " as the other characters their bytes are in the ANSI code page, which no "
                    "password typed as written matches");
  }
  if (count(Finding::kNulByte) > 0) {
    found.push_back(Counted(count(Finding::kNulByte), "line with a NUL byte",
                            "lines with a NUL byte") +
                    " match no password, which ends at its first zero byte");
  }
  if (count(Finding::kLineOver256) > 0) {
    found.push_back(Counted(count(Finding::kLineOver256), "line longer than 256 bytes",
                            "lines longer than 256 bytes") +
                    " match no password: it compares at most 256 bytes of one");
  }
  return found;
}

std::string Joined(const std::vector<std::string> &parts) {
  std::string joined;
  for (const std::string &part : parts) joined += (joined.empty() ? "" : "; ") + part;
  return joined;
}

// What mends a list that the module reads otherwise than its author: lint --fix drops the mark
// and converts UTF-8 lines to code page 1252, and keeps what only an edit can mend.
std::string MisreadingRefusal(const std::string &shown, const ListReport &report, bool fixed) {
  const auto count = [&](Finding kind) { return report.counts[static_cast<int>(kind)]; };
  const bool fix_mends = !fixed && (count(Finding::kByteOrderMark) + count(Finding::kUtf8Line)) > 0;
  const bool edit_mends = fixed || (count(Finding::kNulByte) + count(Finding::kLineOver256)) > 0;
  std::string how;
  if (fix_mends) {
    how = "mend it with lexsieve lint --fix OUT " + shown + " and put OUT in place, or run "
          "lexsieve update-list --fix " + shown + ", which does both";
  }
  if (edit_mends) {
    how += std::string(how.empty() ? "" : "; ") +
           (fixed ? "lint --fix keeps these lines as they are (lexsieve lint " + shown +
                        " names them): edit them"
                  : std::string("lint --fix keeps the lines with a NUL byte and those longer "
                                "than 256 bytes: edit them"));
  }
  return "as its author reads it, some line would never be refused: the module reads it "
         "otherwise (" + Joined(Misreadings(report)) + "); " + how +
         "; lexsieve update-list --as-is" + (fixed ? " --fix " : " ") + shown +
         " puts it in place as it is";
}

// A file of this process's own in the temporary folder, for the fixed copy: never beside the
// list, where status would take it for a copy a stopped run left.
std::string FixedCopyPath() {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return "";
  return Utf8Of(std::wstring(folder, length) + L"lexsieve-update-list." +
                std::to_wstring(GetCurrentProcessId()) + L".fixed");
}

class ListUpdate : public UpdateVerb {
 public:
  // The source is closed before its fixed copy is removed, which it holds open.
  ~ListUpdate() override {
    source_.reset();
    if (!fixed_.empty()) DeleteFileW(WidePath(fixed_).c_str());
  }

  const UpdateNames &names() const override { return kNames; }
  std::wstring Target() const override { return system_paths::WordList(); }

  bool TakeArguments(const Arguments &arguments, std::wstring *file) override {
    Arguments files;
    bool usable = true;
    for (const std::wstring &argument : arguments) {
      if (IsOption(argument, "strict") && !placing_.strict) {
        placing_.strict = true;
      } else if (IsOption(argument, "as-is") && !placing_.as_is) {
        placing_.as_is = true;
      } else if (IsOption(argument, "fix") && !placing_.fixed) {
        placing_.fixed = true;
      } else if (LooksLikeOption(argument) || argument.empty()) {
        usable = false;
      } else {
        files.push_back(argument);
      }
    }
    if (!usable || files.size() != 1 || (placing_.strict && placing_.as_is)) return false;
    *file = files[0];
    return true;
  }

  std::string Usage() const override {
    return "usage: lexsieve update-list FILE\n"
           "   or: lexsieve update-list [--fix] [--strict | --as-is] FILE\n";
  }

  // FILE is placed as it is, or with --fix the copy that lint --fix writes of it, checked and
  // put in place as FILE would be.
  int Prepare(const UpdateFrame &frame) override {
    if (!placing_.fixed) {
      path_ = frame.file();
      shown_ = frame.file();
      return kGoOn;
    }
    return WriteFixedCopy(frame);
  }

  // Read with writers shut out, and checked as it is read: what is checked is what is copied.
  int Check(const UpdateFrame &frame) override {
    source_.reset(new ListFile);
    if (!source_->Open(path_)) return frame.Refuse(shown_, "cannot open: " + source_->error().text);
    uint64_t size = 0;
    source_->Size(&size);
    if (size == 0) {
      return frame.Refuse(shown_, "empty: with an empty list the module accepts every password");
    }
    const std::string too_large = SizeRefusal(size);
    if (!too_large.empty()) return frame.Refuse(shown_, too_large);
    const std::string unmappable = MappingRefusal(path_);
    if (!unmappable.empty()) return frame.Refuse(shown_, unmappable);

    meter_ = ConsoleMeter("lexsieve update-list: checking " + shown_, size, 3);
    const ListCheck check = CheckOpenList(*source_, meter_.get());
    if (!check.read) return frame.Refuse(shown_, check.error);
    report_ = check.report;
    // One line for each kind of finding: lint FILE lists every line.
    for (const std::string &line : FormatSummary(shown_, report_)) {
      PrintUtf8(stdout, "%s\n", line.c_str());
    }
    if (report_.utf16.order != Utf16Order::kNone) {
      return frame.Refuse(shown_, std::string(Utf16Name(report_.utf16.order)) +
                                      " text, which the module matches no password against; "
                                      "convert it with lexsieve lint --fix OUT " +
                                      shown_ +
                                      ", then update-list OUT, or run lexsieve update-list "
                                      "--fix " +
                                      shown_ + ", which does both");
    }
    const uint64_t warnings = WarningCount(report_);
    if (placing_.strict && warnings > 0) {
      return frame.Refuse(shown_, Counted(warnings, "lint warning", "lint warnings") +
                                      " (above), and --strict takes a clean list only; mend it "
                                      "with lexsieve lint --fix OUT " +
                                      shown_);
    }
    const std::vector<std::string> misread = Misreadings(report_);
    if (!misread.empty() && !placing_.as_is) {
      return frame.Refuse(shown_, MisreadingRefusal(shown_, report_, placing_.fixed));
    }
    if (!misread.empty()) {
      PrintUtf8(stdout, "%s: note: put in place as it is (--as-is): %s\n", shown_.c_str(),
                Joined(misread).c_str());
    }

    if (NamesTheSameFile(*source_, frame.target())) {
      const Copied read = CopyList(*source_, nullptr, meter_.get());
      if (meter_) meter_->Finish();
      if (!read.read_error.empty()) return frame.Refuse(shown_, read.read_error);
      return frame.Unchanged(Summary(), shown_ + " is this file under another name", read.sha256);
    }
    if (HoldsTheSameBytes(*source_, frame.target())) {
      const Copied read = CopyList(*source_, nullptr, meter_.get());
      if (!read.read_error.empty()) return frame.Refuse(shown_, read.read_error);
      if (meter_) meter_->Finish();
      return frame.Unchanged(Summary(), "the same bytes as " + shown_, read.sha256);
    }
    return kGoOn;
  }

  int Copy(const UpdateFrame &frame, ReplacingFile *copy) override {
    copied_ = CopyList(*source_, copy, meter_.get());
    if (meter_) meter_->Finish();
    if (!copied_.read_error.empty()) return frame.Refuse(shown_, copied_.read_error);
    if (copied_.write_failed) return frame.CannotWrite(*copy);
    if (copied_.bytes != report_.size || !source_->Unchanged()) {
      return frame.Refuse(shown_, kChangedWhileRead);
    }
    return kGoOn;
  }

  // What the module maps is the copy itself, on the system directory's volume.
  int CheckCopy(const UpdateFrame &frame, const std::string &written) override {
    const std::string unmappable = MappingRefusal(written);
    if (!unmappable.empty()) return frame.Refuse(shown_, unmappable);
    return kGoOn;
  }

  // The list's size is the copy's: a copy of another size is refused.
  std::string Summary() const override {
    return Counted(report_.totals.lines, "line", "lines") + ", " +
           Counted(report_.size, "byte", "bytes");
  }
  std::string Digest() const override { return copied_.sha256; }

 private:
  // --fix: the copy that lint --fix writes of FILE, made in the temporary folder.
  int WriteFixedCopy(const UpdateFrame &frame) {
    const std::string &file = frame.file();
    const std::string fixed = FixedCopyPath();
    if (fixed.empty()) return frame.Fail("cannot find the temporary folder", GetLastError());
    const std::string shown = "the fixed copy of " + file;
    ListFile source;
    if (!source.Open(file)) return frame.Refuse(file, "cannot open: " + source.error().text);
    uint64_t size = 0;
    source.Size(&size);
    if (size == 0) {
      return frame.Refuse(file, "empty: with an empty list the module accepts every password");
    }
    FixedCopy copy;
    if (!copy.Create(fixed)) {
      return frame.Refuse(file, "cannot write its fixed copy: " + copy.error().text);
    }
    const std::unique_ptr<ProgressMeter> meter =
        ConsoleMeter("lexsieve update-list: fixing " + file, size, 2);
    ProgressSource progress(source, meter.get());
    const FixReport report = FixList(progress, copy);
    if (meter) meter->Finish();
    if (report.out_of_memory) {
      return frame.Refuse(file, std::string("its text does not fit in this process's memory, "
                                            "which the conversion from ") +
                                    Utf16Name(report.utf16.order) +
                                    " needs: convert it with the x64 lexsieve.exe");
    }
    if (report.read_failed || !source.Unchanged()) {
      return frame.Refuse(
          file, "cannot read: " +
                    (source.error().text.empty() ? std::string(kChangedWhileRead)
                                                 : source.error().text));
    }
    if (report.write_failed || !copy.Commit()) {
      return frame.Refuse(file, "cannot write its fixed copy: " + copy.error().text);
    }
    fixed_ = fixed;
    for (const std::string &line : FormatFixReport(file, shown, report)) {
      PrintUtf8(stdout, "%s\n", line.c_str());
    }
    path_ = fixed;
    shown_ = shown;
    return kGoOn;
  }

  Placing placing_ = {false, false, false};
  std::string path_;   // what is put in place: FILE, or with --fix its fixed copy
  std::string shown_;  // how messages name it
  std::string fixed_;  // the fixed copy, removed when the run ends; "" when none was written
  std::unique_ptr<ListFile> source_;
  std::unique_ptr<ProgressMeter> meter_;
  ListReport report_;
  Copied copied_ = {"", false, 0, ""};
};

}  // namespace

int RunUpdateList(const Arguments &arguments) {
  ListUpdate update;
  return RunUpdate(update, arguments);
}

// What update-list --help adds to the verb table's usage and summary.
const char kUpdateListHelp[] =
    "Checks FILE as lint does, then copies it beside the word list allwords in the system\n"
    "directory and renames the copy over it in one step, so that no password change sees a\n"
    "partial list; a FILE that holds the list's bytes already changes nothing. Prints the\n"
    "list's SHA-256. It refuses a list in which the module would never refuse some line as\n"
    "its author reads it (a byte-order mark, lines in UTF-8, a NUL byte in a line, lines\n"
    "longer than 256 bytes), naming the lint --fix command that mends it; CR LF line ends\n"
    "and duplicates, which refuse more but never less, are said in one line each.\n"
    "  --fix     put in place the copy that lint --fix writes of FILE (its SHA-256 printed)\n"
    "  --as-is   put FILE in place as it is, saying what the module makes of such lines\n"
    "  --strict  refuse a list with any lint warning\n"
    "Exit status: 0 replaced or unchanged, 1 refused (nothing changed), 2 failed (the old list\n"
    "is intact), " LEXSIEVE_USAGE_STATUS_LINE ".\n";
