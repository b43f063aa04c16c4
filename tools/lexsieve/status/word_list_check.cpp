/*
 * Opens the word list through MappedList, the same mapping the module's behaviour is judged by,
 * and turns the result into one status check. A list that is not mapped, or that ListTrouble
 * objects to, gives an error with the reason and nothing more is read. Otherwise the mapped bytes
 * are linted and hashed, and the figures go both into the check's details and into its message.
 * ModuleOutcome words the same opening failures for callers that have named the file already.
 */
#include "tools/lexsieve/status/word_list_check.h"

#include "tools/common/counts.h"
#include "tools/common/mapped_list.h"
#include "tools/common/sha256.h"
#include "tools/common/win32_text.h"
#include "tools/lexsieve/status/held_open.h"
#include "tools/lexsieve/status/list_trouble.h"
#include "tools/word_list/bytes_source.h"
#include "tools/word_list/list_file_check.h"
#include "tools/word_list/list_check.h"

namespace {

// What the module does when it cannot use the list, and what the administrator does about it.
std::string Unusable(const std::wstring &file, const MappedList &list) {
  const std::string path = AnsiOf(file);
  const std::string accepts = ": the module accepts every password and writes event ";
  const std::string replace = "; put a list in place with lexsieve update-list FILE";
  switch (list.opening()) {
    case ListOpening::kNotOpened:
      // A missing folder on the way and a missing file have the same cure, so both get the advice
      // to put a list in place.
      if (list.error() == ERROR_FILE_NOT_FOUND || list.error() == ERROR_PATH_NOT_FOUND) {
        return path + " is not there" + accepts + "1 (\"Dictionary file not found.\")" + replace;
      }
      // Here a list exists but another program's handle keeps it from being opened, so the advice
      // is to close that program rather than to supply a new file. HowHeldOpen looks at the file
      // again by its path to describe the holder.
      if (list.error() == ERROR_SHARING_VIOLATION) {
        return path + " " + HeldOpenText(HowHeldOpen(file)) + ", so the module cannot open it" +
               accepts + "1 (\"Dictionary file not found.\"); close that program, "
                      "and change the list with lexsieve update-list FILE, which never holds it";
      }
      return path + " cannot be opened as the module opens it (" + ErrorText(list.error()) + ")" +
             accepts + "1 (\"Dictionary file not found.\")";
    case ListOpening::kEmpty:
      return path + " is empty" + accepts + "2 (\"Dictionary file is empty\")" + replace;
    case ListOpening::kMappingFailed:
      return path + " cannot be mapped (" + ErrorText(list.error()) + ")" + accepts +
             "3 (\"Cannot create map object\")";
    case ListOpening::kViewFailed:
      return path + " cannot be mapped (" + ErrorText(list.error()) + ")" + accepts +
             "4 (\"Cannot map dictionary file\")";
    case ListOpening::kMapped: break;
  }
  // Reached for kMapped alone. The switch names each state and has no default, so a compiler can
  // warn when ListOpening gains one.
  return "";
}

}  // namespace

// The phrases begin with "it", the module, and leave out the path and the advice. Event numbers
// and texts are the same as in Unusable, so a change to one function belongs in the other too.
std::string ModuleOutcome(const MappedList &list) {
  const std::string accepts = ", and accepts every password and writes event ";
  switch (list.opening()) {
    case ListOpening::kNotOpened:
      return "it cannot open it (" + ErrorText(list.error()) + ")" + accepts +
             "1 (\"Dictionary file not found.\")";
    case ListOpening::kEmpty:
      return "it finds it empty" + accepts + "2 (\"Dictionary file is empty\")";
    case ListOpening::kMappingFailed:
      return "it cannot map it (" + ErrorText(list.error()) + ")" + accepts +
             "3 (\"Cannot create map object\")";
    case ListOpening::kViewFailed:
      return "it cannot map it (" + ErrorText(list.error()) + ")" + accepts +
             "4 (\"Cannot map dictionary file\")";
    case ListOpening::kMapped: break;
  }
  return "";
}

Check WordListCheck(const std::wstring &file, bool *usable) {
  const std::string path = AnsiOf(file);
  Check check = MakeCheck("word_list", "word list", Outcome::kError, "");
  AddText(&check, "path", path);
  const MappedList list(Utf8Path(file));
  const std::string trouble = ListTrouble(file, list);
  *usable = list.opening() == ListOpening::kMapped && trouble.empty();
  // Trouble found by ListTrouble takes precedence over the general text for the opening state, and
  // it can make a mapped list unusable as well. The check leaves here as the error it was created
  // as, with the path as its one detail.
  if (!*usable) {
    check.message = trouble.empty() ? Unusable(file, list) : trouble;
    return check;
  }

  // Three passes over a list that may be hundreds of megabytes: the line count, the check and
  // the digest, with progress at a console.
  const std::unique_ptr<ProgressMeter> meter =
      ConsoleMeter("lexsieve status: reading " + path, list.file_size(), 3);
  BytesSource view(list.bytes(), list.file_size());
  ProgressSource source(view, meter.get());
  const ListReport report = CheckList(source);
  const uint64_t warnings = WarningCount(report);
  Sha256 hash;
  // 16 MiB at a time, so that the meter moves during the digest. A list of 40 MiB is hashed as 16,
  // 16 and 8 MiB.
  const size_t kHashPiece = size_t(16) << 20;
  for (uint64_t at = 0; at < list.file_size(); at += kHashPiece) {
    const size_t piece = size_t(list.file_size() - at < kHashPiece ? list.file_size() - at
                                                                   : kHashPiece);
    hash.Update(list.bytes() + at, piece);
    // The meter is null when no progress is shown, so each use of it is guarded.
    if (meter) meter->Read(at, at + piece);
  }
  if (meter) meter->Finish();
  const std::string sha256 = HexDigest(hash.Finish());
  const std::string ends = LineEndsText(report.totals);
  AddNumber(&check, "lines", report.totals.lines);
  AddNumber(&check, "bytes", list.file_size());
  // Indexed by LineEnding; the names written out here are what readers of the JSON find.
  const uint64_t *counts = report.totals.ends;
  AddCounts(&check, "line_ends", {{"lf", counts[static_cast<int>(LineEnding::kLf)]},
                                  {"cr_lf", counts[static_cast<int>(LineEnding::kCrLf)]},
                                  {"cr", counts[static_cast<int>(LineEnding::kCr)]}});
  AddNumber(&check, "lint_warnings", warnings);
  AddText(&check, "sha256", sha256);
  check.message = path + ": " + Counted(report.totals.lines, "line", "lines") + ", " +
                  Counted(list.file_size(), "byte", "bytes") + ", " + ends + ", " +
                  Counted(warnings, "lint warning", "lint warnings") + ", SHA-256 " + sha256;
  // Lint warnings do not make the list unusable: *usable stays true and the outcome is a warning,
  // not an error.
  if (warnings > 0) {
    check.outcome = Outcome::kWarning;
    check.message += ": run lexsieve lint " + path + " to see what the module makes of them";
  } else {
    check.outcome = Outcome::kOk;
  }
  return check;
}
