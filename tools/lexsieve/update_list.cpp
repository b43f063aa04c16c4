// update-list FILE: puts a new word list in place so that every screening call sees either the
// whole old list or the whole new one. FILE is checked as lint checks it, and opened and mapped
// as the module opens and maps the list, in this process (built for the module's architecture);
// then copied beside the list in the system directory, flushed and closed, and renamed over
// allwords in one step: no call ever finds the list partial, empty, missing or held open for
// writing. A FILE with the bytes of the list in place changes nothing.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "tools/common/mapped_list.h"
#include "tools/common/replacing_file.h"
#include "tools/common/sha256.h"
#include "tools/common/system_paths.h"
#include "tools/common/win32_text.h"
#include "tools/lexsieve/left_copies.h"
#include "tools/lexsieve/rename_wait.h"
#include "tools/lexsieve/status/word_list_check.h"
#include "tools/lexsieve/verbs.h"
#include "tools/lint/lint.h"

namespace {

const int kReplaced = 0;  // or unchanged
const int kRefused = 1;
const int kFailed = 2;

const size_t kCopyChunk = 64 * 1024;

int Refuse(const std::string &file, const std::string &why) {
  PrintUtf8(stderr, "lexsieve: update-list: %s: %s; nothing changed\n", file.c_str(), why.c_str());
  return kRefused;
}

int Fail(const std::string &what, DWORD error) {
  PrintUtf8(stderr, "lexsieve: update-list: %s, %s; the list in place is unchanged\n", what.c_str(),
            Utf8OfAnsi(ErrorText(error)).c_str());
  return kFailed;
}

struct Copy {
  std::string read_error;  // FILE could not be read, or changed
  DWORD write_error;       // the copy could not be written
  uint64_t bytes;
  std::string sha256;
};

// FILE from its start into the copy (or only through the digest, without one), with the digest
// of what was read.
Copy CopyList(ListFile &from, ReplacingFile *to, ProgressMeter *meter) {
  Copy copy = {"", 0, 0, ""};
  std::vector<unsigned char> buffer(kCopyChunk);
  Sha256 hash;
  for (;;) {
    size_t count = 0;
    if (!from.ReadAt(copy.bytes, buffer.data(), buffer.size(), &count)) {
      copy.read_error = "cannot read: " + from.error();
      return copy;
    }
    if (meter != nullptr) meter->Read(copy.bytes, copy.bytes + count);
    if (count == 0) break;
    hash.Update(buffer.data(), count);
    if (to != nullptr && !to->Write(buffer.data(), count)) {
      copy.write_error = DWORD(to->code());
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

void PrintUnchanged(const std::string &list, const ListReport &report, const std::string &sha,
                    const std::string &why) {
  PrintUtf8(stdout, "unchanged %s: %s, %s, %s\n", list.c_str(),
            Counted(report.totals.lines, "line", "lines").c_str(),
            Counted(report.size, "byte", "bytes").c_str(), why.c_str());
  PrintUtf8(stdout, "sha256 %s\n", sha.c_str());
}

// Copies that killed runs left beside the list, taken away (they hold a whole list each).
void RemoveLeftovers(const std::string &list) {
  const LeftCopies left = RemoveLeftCopies(list);
  for (const std::string &path : left.removed) {
    PrintUtf8(stdout, "removed %s, left by an update-list that did not finish\n", path.c_str());
  }
  for (const std::string &path : left.kept) {
    PrintUtf8(stderr,
              "lexsieve: update-list: warning: cannot remove %s, left by an update-list "
              "that did not finish; delete it by hand\n",
              path.c_str());
  }
}

}  // namespace

int RunUpdateList(const Arguments &arguments) {
  bool strict = false;
  Arguments files;
  for (const std::wstring &argument : arguments) {
    if (argument == L"--strict" && !strict) {
      strict = true;
    } else if (argument.size() > 1 && argument[0] == L'-') {
      files.clear();
      break;
    } else {
      files.push_back(argument);
    }
  }
  if (files.size() != 1) {
    PrintUtf8(stderr,
              "usage: lexsieve update-list FILE\n"
              "   or: lexsieve update-list --strict FILE\n");
    return kUsageError;
  }
  const std::string file = Utf8Path(files[0]);
  if (RunsUnderWow64()) {
    return Refuse(file, kWow64Refusal);
  }
  const std::string list = Utf8Of(system_paths::WordList());  // as the paths given, UTF-8
  RemoveLeftovers(list);

  // Read with writers shut out, and checked as it is read: what is checked is what is copied.
  ListFile source;
  if (!source.Open(file)) return Refuse(file, "cannot open: " + source.error());
  uint64_t size = 0;
  source.Size(&size);
  if (size == 0) return Refuse(file, "empty: with an empty list the module accepts every password");
  const std::string too_large = SizeRefusal(size);
  if (!too_large.empty()) return Refuse(file, too_large);
  const std::string unmappable = MappingRefusal(file);
  if (!unmappable.empty()) return Refuse(file, unmappable);

  const std::unique_ptr<ProgressMeter> meter =
      ConsoleMeter("lexsieve update-list: checking " + file, size, 3);
  const ListCheck check = CheckOpenList(source, meter.get());
  if (!check.read) return Refuse(file, check.error);
  for (const std::string &line : FormatReport(file, check.report)) {
    PrintUtf8(stdout, "%s\n", line.c_str());
  }
  if (check.report.utf16.order != Utf16Order::kNone) {
    return Refuse(file, std::string(Utf16Name(check.report.utf16.order)) +
                            " text, which the module matches no password against; convert it "
                            "with lexsieve lint --fix OUT " +
                            file + ", then update-list OUT");
  }
  const uint64_t warnings = WarningCount(check.report);
  if (strict && warnings > 0) {
    return Refuse(file, Counted(warnings, "lint warning", "lint warnings") +
                            " (above), and --strict takes a clean list only; mend it with "
                            "lexsieve lint --fix OUT " +
                            file);
  }

  if (NamesTheSameFile(source, list)) {
    const Copy read = CopyList(source, nullptr, meter.get());
    if (meter) meter->Finish();
    if (!read.read_error.empty()) return Refuse(file, read.read_error);
    PrintUnchanged(list, check.report, read.sha256, file + " is this file under another name");
    return kReplaced;
  }
  if (HoldsTheSameBytes(source, list)) {
    const Copy read = CopyList(source, nullptr, meter.get());
    if (!read.read_error.empty()) return Refuse(file, read.read_error);
    if (meter) meter->Finish();
    PrintUnchanged(list, check.report, read.sha256, "the same bytes as " + file);
    return kReplaced;
  }

  ReplacingFile copy;
  if (!copy.Create(list)) {
    return Fail("cannot create a new file in " + Utf8Of(system_paths::Directory()), copy.code());
  }
  const Copy copied = CopyList(source, &copy, meter.get());
  if (meter) meter->Finish();
  if (!copied.read_error.empty()) return Refuse(file, copied.read_error);
  if (copied.write_error != 0) return Fail("cannot write " + copy.temporary(), copied.write_error);
  if (copied.bytes != check.report.size || !source.Unchanged()) {
    return Refuse(file, kChangedWhileRead);
  }
  if (!copy.Flush()) return Fail("cannot flush " + copy.temporary(), copy.code());
  if (!copy.Close()) return Fail("cannot close " + copy.temporary(), copy.code());
  // What the module maps is the copy itself, on the system directory's volume.
  const std::string written = copy.temporary();
  const std::string copy_unmappable = MappingRefusal(written);
  if (!copy_unmappable.empty()) return Refuse(file, copy_unmappable);

  RenameWait waited;
  if (!PlaceCopy(&copy, "update-list", list, "the list", &waited)) return kFailed;
  PrintUtf8(stdout, "replaced %s: %s, %s; %s\n", list.c_str(),
            Counted(check.report.totals.lines, "line", "lines").c_str(),
            Counted(copied.bytes, "byte", "bytes").c_str(),
            WaitInWords(waited, "the list").c_str());
  PrintUtf8(stdout, "sha256 %s\n", copied.sha256.c_str());
  return kReplaced;
}
