/*
 * Turns a finished reading of the breached-password store into the hash_store check: its outcome,
 * its message and its figures. It opens no file itself; StoreCheck works on the StoreReading it is
 * given. A file that could not be opened or read, or whose header is not usable, ends in an error
 * naming the event the module writes. AddVerification then revises a check that StoreCheck found
 * ok, once the whole store has been read, and relies on the wording StoreCheck put at the end of
 * the message.
 */
#include "tools/lexsieve/status/store_judgement.h"

#include "hash_store/store_format.h"
#include "hash_store/store_mode.h"
#include "hash_store/store_problem.h"
#include "tools/common/counts.h"
#include "tools/common/sha256.h"

namespace {

const char kPutInPlace[] = "put a store in place with lexsieve update-hashes STORE";
// Ends just before the event number, so whatever is appended next has to begin with that number.
const char kAccepts[] = ": LexsieveHashes.dll accepts every password and writes event ";
// Leaves its parenthesis open for StoreCheck to close. AddVerification searches for this same
// text, so both have to go on using the one constant.
const char kHeaderNote[] = " (its header agrees with its checksum and its size";

// Turns seconds since 1970 into a UTC date and time by integer arithmetic alone.
std::string Utc(uint64_t seconds) {
  // Days since 1970 to a civil date (proleptic Gregorian).
  const uint64_t days = seconds / 86400, rest = seconds % 86400;
  // Moves day 0 to 1 March of year 0, so that a leap day falls at the end of its year. 1970-01-01
  // gives z = 719468, era 4 and doe 135080, an era being 400 years or 146097 days.
  const int64_t z = int64_t(days) + 719468;
  const int64_t era = z / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  // Takes the leap days out before dividing by 365. For doe 135080 this is (135080 - 92 + 3 - 0) /
  // 365 = 369, and doy becomes 306, counted from 1 March.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are counted from March, and any five from March or August on have 153 days. With doy
  // 306, mp is 10 and day is 1.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  // mp 0 to 9 are March to December, 10 and 11 are January and February. Those two belong to the
  // next calendar year, so 369 + 1600 + 1 gives 1970.
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const uint64_t year = uint64_t(int64_t(yoe) + era * 400) + (month <= 2);
  return Iso8601Utc(unsigned(year), month, day, unsigned(rest / 3600), unsigned(rest / 60 % 60),
                    unsigned(rest % 60));
}

// Words each reading that did not reach the header. A failure to open the file goes with event 1,
// a failure to read it with event 4.
std::string Unusable(const std::string &path, const StoreReading &file) {
  switch (file.opening) {
    case StoreOpening::kNotThere:
      return path + " is not there" + kAccepts + "1; " + kPutInPlace;
    case StoreOpening::kHeldOpen:
    case StoreOpening::kHeldSharingNothing:
      return path +
             (file.opening == StoreOpening::kHeldOpen
                  ? " is held open for writing by another program"
                  : " is held open, sharing nothing, by another program") +
             ", so the module cannot open it" + kAccepts + "1; close that program, and change the store with "
                    "lexsieve update-hashes STORE, which never holds it";
    case StoreOpening::kNotOpened:
      return path + " cannot be opened as the module opens it (error " +
             std::to_string(file.error) + ")" + kAccepts + "1";
    case StoreOpening::kFolder:
      return path + " " + file.folder_what + ", not a file, so the module cannot open it" +
             kAccepts + "1; " + file.folder_removal + ", then " + kPutInPlace;
    case StoreOpening::kUnreadable:
      return path + " cannot be read (error " + std::to_string(file.error) + ")" + kAccepts +
             "4; check the disk and that the system account may read it, then " + kPutInPlace;
    case StoreOpening::kRead: break;
  }
  return "";
}

}  // namespace

// The check starts as an error with no message, so each early return only has to set the message.
// Clearing *self_check first means that an unusable store never leaves an old password there.
Check StoreCheck(const std::string &path, const StoreReading &file, std::string *self_check) {
  self_check->clear();
  Check check = MakeCheck("hash_store", "hash store", Outcome::kError, "");
  check.package = Package::kHashes;
  AddText(&check, "path", path);
  if (file.opening != StoreOpening::kRead) {
    check.message = Unusable(path, file);
    return check;
  }
  const StoreHeaderFields &header = file.header;
  // Added before the header is judged, so a damaged or foreign file still reports its size; the
  // figures below come only from a usable header.
  AddNumber(&check, "bytes", header.file_size);
  const std::string size = Counted(header.file_size, "byte", "bytes");
  // Only kHeaderUsable may leave this switch. A further result would need a case that returns, or
  // it would be reported as ok.
  switch (header.check) {
    case kHeaderUsable: break;
    case kHeaderNotAStore:
      check.message = path + " (" + size + ") is not a breached-password store the module can "
                      "read: no LXSHASH1 signature, or a format version or hash kind it does not "
                      "know" + kAccepts + "2; build a store with lexsieve build-hashes and " +
                      kPutInPlace;
      return check;
    case kHeaderOldFormat:
      check.message = path + " (" + size + ") is a store of format version 1, built by an "
                      "earlier Lexsieve, which the module no longer reads" + kAccepts + "2; " +
                      kStoreBuildAgain + " and " + kPutInPlace;
      return check;
    case kHeaderDamaged:
      check.message = path + " is damaged: " +
                      StoreHeaderDamage(header.bytes, header.size, header.file_size) + kAccepts +
                      "3; put the store in place again with lexsieve update-hashes STORE, which "
                      "verifies the whole store before it replaces this one";
      return check;
  }
  const StoreLayout &layout = header.layout;
  const std::string hex = HexDigest(header.digest());
  const std::string built = Utc(header.inputs_time());
  AddNumber(&check, "entries", layout.entries);
  AddText(&check, "digest", hex);
  AddText(&check, "built", built);
  AddText(&check, "verified", "header");
  const uint64_t minimum = header.minimum_count();
  const uint64_t below = header.below_minimum();
  AddText(&check, "mode", layout.mode == kStoreModeAudit ? "audit" : "enforce");
  AddNumber(&check, "minimum_count", minimum);
  AddNumber(&check, "below_minimum", below);
  check.message = path + ": " + Counted(layout.entries, "entry", "entries") + ", " + size +
                  ", built from inputs of " + built + ", entries SHA-256 " + hex +
                  ", minimum count " + Grouped(minimum) + " (" +
                  Counted(below, "hash", "hashes") + " under it dropped), mode " +
                  StoreModeName(layout.mode) +
                  (layout.mode == kStoreModeAudit
                       ? ", so breached passwords are logged, not refused"
                       : "");
  *self_check = header.self_check_password();
  check.outcome = Outcome::kOk;
  // Has to stay the last part of the message: AddVerification cuts from this note to the end.
  check.message += std::string(kHeaderNote) + "; lexsieve status --verify reads it whole)";
  return check;
}

void AddVerification(Check *check, const std::string &problem) {
  for (Fact &fact : check->facts) {
    if (fact.key == "verified") fact.text = problem.empty() ? "whole" : "failed";
  }
  // Drops the note that only the header was read, with its hint at --verify. The test for npos
  // matters, because erase throws when given a position past the end.
  const size_t note = check->message.find(kHeaderNote);
  if (note != std::string::npos) check->message.erase(note);
  if (problem.empty()) {
    check->message += " (read whole: every index record and entry holds, and the digest agrees)";
    return;
  }
  // The figures from the header stay in the message. problem is placed after "it is", so it has to
  // read on from there.
  check->outcome = Outcome::kError;
  check->message += ", but read whole it is " + problem + ": the module may miss or refuse "
                    "passwords it should not; put the store in place again with lexsieve "
                    "update-hashes STORE, which verifies the whole store before it replaces this "
                    "one";
}
