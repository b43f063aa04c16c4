// The judgements of the breached-password package: its entry in the package list and its load
// events by its own name, its store by the header and the file's size as the module judges
// them, and the verdict over both packages' checks.
#include <gtest/gtest.h>

#include <string.h>

#include "hash_store/tests/store_writer.h"
#include "tools/lexsieve/status/load_events.h"
#include "tools/lexsieve/status/package_list.h"
#include "tools/lexsieve/status/status_report.h"
#include "tools/lexsieve/status/store_judgement.h"
#include "tools/lexsieve/status/tests/event_record_builder.h"
#include "tools/lexsieve/status/tests/registry_bytes.h"

namespace {

using namespace std::string_literals;

// The path handed to StoreCheck as text. The readings in these tests are built in memory, so no
// file has to exist there; each row expects the path back in the check's "path" fact.
const char kPath[] = "C:\\Windows\\system32\\allhashes";
// Put into the header by SoundStore and expected back from StoreCheck as the password for the
// self-check. The characters matter: a row that puts a blank in place of one of them expects no
// password back.
const char kPassword[] = "lexsieve-check-482e0c574a684bf0";

// Searches the facts in order and returns the first with the key, or null when there is none,
// which the tests use to show that a fact was left out. The pointer points into the check's own
// facts, so the check must outlive it and its facts must not be added to while it is in use.
const Fact *FactOf(const Check &check, const char *key) {
  for (const Fact &fact : check.facts) {
    if (fact.key == key) return &fact;
  }
  return nullptr;
}

// Each value is analysed twice, once with kHashesNames and once with the default names. "Lexsieve"
// is the beginning of "LexsieveHashes", so a comparison by prefix would find the word list's
// package where only the other is listed; the rows require whole names, in any letter case.
TEST(HashesPackageList, FindsLexsieveHashesByItsOwnName) {
  struct Row {
    const char *name;
    RawValue value;
    PackageListing hashes;     // what the breached-password package's check finds
    PackageListing word_list;  // and the word list's, in the same value
  };
  // The s suffix keeps the zeros inside each literal, which a plain C string would lose from the
  // first one on. In "behind an empty string" the same value gives two answers: Lexsieve stands
  // before the empty string and is listed, LexsieveHashes stands after it and is hidden.
  const Row rows[] = {
      {"both listed", MultiSz("scecli\0Lexsieve\0LexsieveHashes\0\0"s), PackageListing::kListed,
       PackageListing::kListed},
      {"only the word list", MultiSz("scecli\0Lexsieve\0\0"s), PackageListing::kNotListed,
       PackageListing::kListed},
      {"only LexsieveHashes, in another case", MultiSz("LEXSIEVEHASHES\0\0"s),
       PackageListing::kListed, PackageListing::kNotListed},
      {"behind an empty string", MultiSz("Lexsieve\0\0LexsieveHashes\0\0"s),
       PackageListing::kHidden, PackageListing::kListed},
      {"its file name", MultiSz("LexsieveHashes.dll\0\0"s), PackageListing::kNotListed,
       PackageListing::kNotListed},
      {"a name that only begins like it", MultiSz("LexsieveHash\0\0"s),
       PackageListing::kNotListed, PackageListing::kNotListed},
      {"listed, not closed", MultiSz("LexsieveHashes\0"s), PackageListing::kListedMalformed,
       PackageListing::kNotListed},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const PackageList hashes = AnalysePackageList(row.value, kHashesNames);
    EXPECT_EQ(static_cast<int>(hashes.listing), static_cast<int>(row.hashes));
    // Without a names argument the analysis looks for the word list's package, so the value just
    // judged for one package is judged for the other too.
    EXPECT_EQ(static_cast<int>(AnalysePackageList(row.value).listing),
              static_cast<int>(row.word_list));
    const Check check = PackageListCheck(hashes, kHashesNames);
    EXPECT_EQ(check.key, "hashes_package_list");
    EXPECT_EQ(check.title, "hashes package list");
    // The advice to install is expected in the two cases where the LSA does not get to the name:
    // it is missing, or it stands behind an empty string. For the listed and the malformed rows
    // just the key and the title are checked here.
    if (row.hashes == PackageListing::kNotListed || row.hashes == PackageListing::kHidden) {
      EXPECT_EQ(check.outcome, Outcome::kError);
      EXPECT_NE(check.message.find("LexsieveHashes is "), std::string::npos) << check.message;
      EXPECT_NE(check.message.find("run lexsieve install-hashes"), std::string::npos)
          << check.message;
    }
  }
}

// Takes one record through the whole path: EventRecordBytes lays it out, ParseEventRecords reads
// it back, FindLoadFailure looks for the package, and LoadEventCheck turns the result into a
// check. The same records are searched for both packages, so an event for one must not be reported
// for the other.
TEST(HashesLoadEvents, FindsTheSamsEventForLexsieveHashesOnly) {
  const uint32_t boot = 1800000000;
  struct Row {
    const char *name;
    // The insertion strings of the event: first the package as a bare name or as a path, then the
    // error number as text.
    std::vector<std::string> strings;
    bool hashes;     // found for LexsieveHashes
    bool word_list;  // found for Lexsieve
  };
  // Unlike an entry in the package list, the event may name the module by its path with the .DLL
  // ending, and in another letter case. "LexsieveHashes2" must match neither package, though both
  // names begin it.
  const Row rows[] = {
      {"the package name", {"LexsieveHashes", "126"}, true, false},
      {"its path", {"C:\\Windows\\System32\\LEXSIEVEHASHES.DLL", "193"}, true, false},
      {"the word list's module", {"Lexsieve", "126"}, false, true},
      {"a name that only begins like it", {"LexsieveHashes2", "126"}, false, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The event is dated five seconds after the boot time given to FindLoadFailure, so its age is
    // no reason to pass over it and the name alone decides each row.
    const std::vector<unsigned char> bytes =
        EventRecordBytes({boot + 5, 16953, kSamEventSource, row.strings});
    std::vector<EventRecord> records;
    // An assertion that ends the test, since a search of records that were not parsed would find
    // nothing and look like a correct "not found".
    ASSERT_TRUE(ParseEventRecords(bytes.data(), bytes.size(), &records));
    const LoadFailure hashes = FindLoadFailure(records, boot, kHashesNames);
    EXPECT_EQ(hashes.found, row.hashes);
    EXPECT_EQ(FindLoadFailure(records, boot).found, row.word_list);
    const Check check = LoadEventCheck(hashes, 0, kHashesNames);
    EXPECT_EQ(check.key, "hashes_lsa_load_event");
    EXPECT_EQ(check.outcome, row.hashes ? Outcome::kError : Outcome::kOk) << check.message;
  }
  // Here the failure is written out by hand rather than parsed, to check the wording for error
  // 126. The advice must name this package's own file, LexsieveHashes.dll, and not the word
  // list's.
  const Check missing = LoadEventCheck({true, boot, true, 126}, 0, kHashesNames);
  EXPECT_NE(missing.message.find("could not load LexsieveHashes (error 126: the module or a module "
                                 "it depends on was not found: copy LexsieveHashes.dll into the "
                                 "system directory)"),
            std::string::npos)
      << missing.message;
}

// A store of three hashes as the builder writes it: the entries' digest, the self-check
// password and the inputs' time in its header.
std::vector<unsigned char> SoundStore() {
  // The three hashes are filled with 0x00, 0x40 and 0x80, so they are distinct and ascending. At
  // 16 bytes each they take 48 bytes after the entries offset of 8,192, which gives the size of
  // 8,240 bytes that the rows expect.
  std::vector<StoreHash> hashes(3);
  for (size_t i = 0; i < hashes.size(); ++i) hashes[i].fill(static_cast<unsigned char>(0x40 * i));
  std::vector<unsigned char> store = WriteStore(hashes);
  // The digest is the bytes 0 to 31, so the message must show it as 000102 up to 1e1f and a wrong
  // byte order would be seen. It is not computed from the entries: a judgement by the header alone
  // shows the digest but does not compare it with them.
  for (size_t i = 0; i < 32; ++i) store[kFieldEntriesDigest + i] = static_cast<unsigned char>(i);
  // The length is a field of its own and the text is copied without a closing zero, so the two
  // must be set together.
  PutStoreU32(store, kFieldSelfCheckLength, uint32_t(strlen(kPassword)));
  memcpy(store.data() + kFieldSelfCheckPassword, kPassword, strlen(kPassword));
  PutStoreU64(store, kFieldInputsTime, 951782400);  // 2000-02-29
  // Must come after the last field is set, because the checksum covers the fields. A test that
  // changes a field of a copy has to seal the copy again, or it gets the checksum error instead of
  // the one it is after.
  SealStoreHeader(store);
  return store;
}

// A file of size bytes that begins with bytes, as the store's reader reads its header.
StoreReading Read(const std::vector<unsigned char> &bytes, uint64_t size) {
  // The size is given apart from the bytes, so a row can claim a shorter file without cutting the
  // buffer: Read(sound, 100) stands for a file that ends inside its header.
  return {StoreOpening::kRead, 0, "", "", StoreHeaderFieldsOf(bytes.data(), bytes.size(), size)};
}

// A reading that did not get as far as a header, so the header fields keep their defaults. The rd
// command and the folder wording are handed over for every opening, but just the folder row
// expects the command in its message.
StoreReading Opened(StoreOpening opening, unsigned long error = 0) {
  return {opening, error, "rd \"C:\\Windows\\system32\\allhashes\"", "is a folder",
          StoreHeaderFields()};
}

// Each row gives StoreCheck one reading and compares the outcome, a part of the message and the
// password for the self-check. The expected messages also tie each kind of trouble to the event
// the module writes: 1 when the store cannot be opened, 2 for a format it does not read, 3 for
// damage, 4 for a failed read.
TEST(HashStore, JudgesTheHeaderAgainstTheFilesSizeAsTheModuleDoes) {
  const std::vector<unsigned char> sound = SoundStore();
  // Most rows start from a copy of the sound store with one thing changed, so that a failing row
  // points to one cause. The store without entries comes from WriteFlawedStore instead.
  std::vector<unsigned char> other_version = sound, bad_offset = sound, no_password = sound,
                             empty_store = WriteFlawedStore({}, StoreFlaw::kNoEntries),
                             unprintable = sound, unsealed = sound, audit = sound,
                             old_format = sound, bad_mode = sound;
  PutStoreU32(other_version, kFieldVersion, 3);
  PutStoreU32(old_format, kFieldVersion, kStoreOldFormatVersion);
  // One entry, 16 bytes, past the 8,192 that the index bits call for. The offset itself must be
  // refused, not followed.
  PutStoreU64(bad_offset, kFieldEntriesOffset, 8192 + 16);
  // A store without a usable self-check password is still a sound store: this row and the one with
  // the blank expect kOk, with an empty password for the self-check.
  PutStoreU32(no_password, kFieldSelfCheckLength, 0);
  unprintable[kFieldSelfCheckPassword + 3] = ' ';
  PutStoreU32(bad_mode, kFieldMode, 7);
  PutStoreU32(audit, kFieldMode, kStoreModeAudit);
  std::vector<unsigned char> thresholded = sound;
  // A threshold of 10 with one hash dropped also checks the singular, "1 hash under it", where the
  // sound store's message says "0 hashes".
  PutStoreU64(thresholded, kFieldMinimumCount, 10);
  PutStoreU64(thresholded, kFieldBelowMinimum, 1);
  // Seals the changed copies again, so that each is judged by its changed field. The audit and
  // minimum count rows could not come out as kOk with an old checksum. The copy named unsealed is
  // left out on purpose.
  for (std::vector<unsigned char> *store :
       {&other_version, &old_format, &bad_offset, &no_password, &unprintable, &bad_mode, &audit,
        &thresholded}) {
    SealStoreHeader(*store);
  }
  // Changed after the checksum was made and not sealed again, so the mismatch between the two is
  // the one thing wrong with this copy.
  PutStoreU64(unsealed, kFieldHashLines, 1);
  const std::vector<unsigned char> nothing;
  // Longer by 16 zero bytes, the size of one entry, while the header still counts three: 8,256
  // bytes against the 8,240 it needs. The header alone is in order, so the comparison with the
  // file's size has to find this.
  std::vector<unsigned char> grown = sound;
  grown.resize(sound.size() + 16);
  struct Row {
    const char *name;
    StoreReading file;
    Outcome outcome;
    const char *words;
    const char *self_check;  // the password the self-check is given
  };
  // The sizes follow from the layout: 8,192 bytes before the entries and 3 times 16 for them make
  // 8,240. Cut by one entry the file has 8,224 bytes and the message gives both numbers; at 100
  // bytes it is shorter than the header, so the header's length of 4,096 is named instead.
  const Row rows[] = {
      {"sound", Read(sound, sound.size()), Outcome::kOk,
       "allhashes: 3 entries, 8,240 bytes, built from inputs of 2000-02-29T00:00:00Z, entries "
       "SHA-256 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f, minimum count 1 "
       "(0 hashes under it dropped), mode enforce (its header agrees with its checksum and its "
       "size; lexsieve status --verify reads it whole)",
       kPassword},
      {"no self-check password", Read(no_password, no_password.size()), Outcome::kOk,
       "3 entries", ""},
      {"a self-check password with a blank", Read(unprintable, unprintable.size()), Outcome::kOk,
       "3 entries", ""},
      {"not there", Opened(StoreOpening::kNotThere), Outcome::kError,
       "allhashes is not there: LexsieveHashes.dll accepts every password and writes event 1; put "
       "a store in place with lexsieve update-hashes STORE",
       ""},
      {"held open for writing", Opened(StoreOpening::kHeldOpen), Outcome::kError,
       "held open for writing by another program, so the module cannot open it", ""},
      {"held open by a program that shares nothing", Opened(StoreOpening::kHeldSharingNothing),
       Outcome::kError, "held open, sharing nothing, by another program, so the module cannot "
       "open it", ""},
      {"refused", Opened(StoreOpening::kNotOpened, 5), Outcome::kError,
       "cannot be opened as the module opens it (error 5): LexsieveHashes.dll accepts every "
       "password and writes event 1",
       ""},
      {"a folder", Opened(StoreOpening::kFolder), Outcome::kError,
       "allhashes is a folder, not a file, so the module cannot open it: LexsieveHashes.dll "
       "accepts every password and writes event 1; rd",
       ""},
      {"unreadable", Opened(StoreOpening::kUnreadable, 23), Outcome::kError,
       "cannot be read (error 23): LexsieveHashes.dll accepts every password and writes event 4",
       ""},
      {"empty", Read(nothing, 0), Outcome::kError,
       "(0 bytes) is not a breached-password store the module can read", ""},
      {"another format version", Read(other_version, other_version.size()), Outcome::kError,
       "writes event 2; build a store with lexsieve build-hashes", ""},
      {"cut short by one entry", Read(sound, sound.size() - 16), Outcome::kError,
       "allhashes is damaged: it is 8,224 bytes, where its header's entries need 8,240, so it was "
       "cut short: LexsieveHashes.dll accepts every password and writes event 3",
       ""},
      {"cut short inside its header", Read(sound, 100), Outcome::kError,
       "allhashes is damaged: it is 100 bytes, shorter than its header of 4,096 bytes, so it was "
       "cut short",
       ""},
      {"added to", Read(grown, grown.size()), Outcome::kError,
       "it is 8,256 bytes, where its header's entries need only 8,240, so something was added to it",
       ""},
      {"an entries offset of its own", Read(bad_offset, bad_offset.size()), Outcome::kError,
       "its header's index or entries offset disagrees with its index bits", ""},
      {"no entries", Read(empty_store, empty_store.size()), Outcome::kError,
       "allhashes is damaged: it holds no entry, not even its self-check password's hash: "
       "LexsieveHashes.dll accepts every password and writes event 3",
       ""},
      {"of the earlier format", Read(old_format, old_format.size()), Outcome::kError,
       "allhashes (8,240 bytes) is a store of format version 1, built by an earlier Lexsieve, "
       "which the module no longer reads: LexsieveHashes.dll accepts every password and writes "
       "event 2; build it again with lexsieve build-hashes and put a store in place with "
       "lexsieve update-hashes STORE",
       ""},
      {"a field changed after its checksum", Read(unsealed, unsealed.size()), Outcome::kError,
       "allhashes is damaged: its header's checksum does not match its fields (a field of the "
       "header was changed after the store was built): LexsieveHashes.dll accepts every "
       "password and writes event 3",
       ""},
      {"mode 7", Read(bad_mode, bad_mode.size()), Outcome::kError,
       "allhashes is damaged: its mode is 7, neither 0 (enforce) nor 1 (audit only)", ""},
      {"audit only", Read(audit, audit.size()), Outcome::kOk,
       "1e1f, minimum count 1 (0 hashes under it dropped), mode audit only, so breached "
       "passwords are logged, not refused (its header",
       kPassword},
      {"built with a minimum count", Read(thresholded, thresholded.size()), Outcome::kOk,
       "minimum count 10 (1 hash under it dropped), mode enforce", kPassword},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Starts with a leftover text, so the rows that expect an empty password prove that StoreCheck
    // clears the string rather than leaving it as it was.
    std::string self_check = "left from before";
    const Check check = StoreCheck(kPath, row.file, &self_check);
    EXPECT_EQ(check.key, "hash_store");
    EXPECT_EQ(check.package, Package::kHashes);
    EXPECT_EQ(check.outcome, row.outcome) << check.message;
    // A search, not a comparison: each row gives the part of the message that matters to it, and
    // the rest may change without breaking the row.
    EXPECT_NE(check.message.find(row.words), std::string::npos) << check.message;
    EXPECT_EQ(self_check, row.self_check);
    ASSERT_NE(FactOf(check, "path"), nullptr);
    EXPECT_EQ(FactOf(check, "path")->text, kPath);
    // The count of entries is reported exactly when the store is judged sound. A damaged or unread
    // store must not hand on a number from its header.
    EXPECT_EQ(FactOf(check, "entries") != nullptr, row.outcome == Outcome::kOk);
  }
  std::string self_check;
  // The facts are the values behind the message, so they are compared exactly: plain numbers
  // without thousands separators, and "header" in "verified" because nothing but the header was
  // judged.
  const Check sound_check = StoreCheck(kPath, Read(sound, sound.size()), &self_check);
  ASSERT_NE(FactOf(sound_check, "entries"), nullptr);
  EXPECT_EQ(FactOf(sound_check, "entries")->value, 3u);
  EXPECT_EQ(FactOf(sound_check, "bytes")->value, 8240u);
  EXPECT_EQ(FactOf(sound_check, "built")->text, "2000-02-29T00:00:00Z");
  EXPECT_EQ(FactOf(sound_check, "verified")->text, "header");
  EXPECT_EQ(FactOf(sound_check, "mode")->text, "enforce");
  EXPECT_EQ(FactOf(sound_check, "minimum_count")->value, 1u);
  EXPECT_EQ(FactOf(sound_check, "below_minimum")->value, 0u);
  std::vector<unsigned char> audit_only = sound;
  PutStoreU32(audit_only, kFieldMode, kStoreModeAudit);
  SealStoreHeader(audit_only);
  const Check audit_check = StoreCheck(kPath, Read(audit_only, audit_only.size()), &self_check);
  // The fact holds the short word "audit", while the message says "audit only". StoreInMode below
  // gives the verdict the same word, so a change here has to be made there too.
  EXPECT_EQ(FactOf(audit_check, "mode")->text, "audit");
}

// AddVerification works on a check that StoreCheck has already made. It gets the result of the
// full reading as text, empty when no flaw was found, and changes the "verified" fact from
// "header" to "whole" or "failed".
TEST(HashStore, ReadWholeTurnsAFlawIntoAnError) {
  const std::vector<unsigned char> sound = SoundStore();
  std::string self_check;
  Check whole = StoreCheck(kPath, Read(sound, sound.size()), &self_check);
  AddVerification(&whole, "");
  EXPECT_EQ(whole.outcome, Outcome::kOk);
  EXPECT_EQ(FactOf(whole, "verified")->text, "whole");
  EXPECT_NE(whole.message.find("(read whole: every index record and entry holds, and the digest "
                               "agrees)"),
            std::string::npos)
      << whole.message;
  // The hint to run --verify must be gone from the message once the store has been read whole.
  EXPECT_EQ(whole.message.find("--verify reads it whole"), std::string::npos) << whole.message;

  // The header is the same sound one as before. The flaw exists just in the text handed over,
  // which must be enough to turn kOk into kError.
  Check flawed = StoreCheck(kPath, Read(sound, sound.size()), &self_check);
  AddVerification(&flawed, "damaged: the entries' SHA-256 is not the one in the header");
  EXPECT_EQ(flawed.outcome, Outcome::kError);
  EXPECT_EQ(FactOf(flawed, "verified")->text, "failed");
  EXPECT_NE(flawed.message.find("but read whole it is damaged: the entries' SHA-256 is not the "
                                "one in the header: the module may miss or refuse passwords it "
                                "should not; put the store in place again with lexsieve "
                                "update-hashes STORE"),
            std::string::npos)
      << flawed.message;
}

// Makes a check with a key of its own by counting up: c1, c2 and so on. The count runs on across
// the tests of one process, so no test should expect a certain key. The message is "found", which
// the test of the loaded modules compares against.
Check Of(Package package, Outcome outcome, bool at_next_start = false) {
  static unsigned count = 0;
  Check check = MakeCheck(("c" + std::to_string(++count)).c_str(), "c", outcome, "found");
  check.package = package;
  check.at_next_start = at_next_start;
  return check;
}

// The store's check as it is found in a mode.
Check StoreInMode(const char *mode) {
  Check check = Of(Package::kHashes, Outcome::kOk);
  // The same key that StoreCheck gives the real check, so that the verdict meets the store's check
  // as it would in a report.
  check.key = "hash_store";
  AddText(&check, "mode", mode);
  return check;
}

// The packages of the checks decide the wording and their outcomes the exit status. An error of
// one package leaves the other named as still screening, while a single error of kBoth takes out
// both. The store is named once a check of kHashes is present; without one the verdict speaks of
// Lexsieve alone.
TEST(HashesVerdict, SaysWhichPackageDoesNotScreen) {
  const Package kWords = Package::kWordList, kHashes = Package::kHashes, kBoth = Package::kBoth;
  struct Row {
    const char *name;
    std::vector<Check> checks;
    // 0 when all checks are fine, 1 when the worst is a warning, 2 as soon as there is an error,
    // whatever else was found.
    int exit_status;
    const char *verdict;
  };
  // In "the word list does not", one error and one warning give exit status 2 and the ending "1
  // error, 1 warning", and the sound store is named as what still screens. Both counts run over
  // all the checks, as "neither" shows with one error from each package adding up to "2 errors".
  const Row rows[] = {
      {"both screen", {Of(kWords, Outcome::kOk), Of(kBoth, Outcome::kOk), Of(kHashes, Outcome::kOk)},
       0, "passwords are screened by Lexsieve (word list and breached-password store)"},
      {"both screen, a warning", {Of(kWords, Outcome::kOk), Of(kHashes, Outcome::kWarning)}, 1,
       "passwords are screened by Lexsieve (word list and breached-password store), but 1 warning "
       "needs attention"},
      {"the store does not", {Of(kWords, Outcome::kOk), Of(kHashes, Outcome::kError)}, 2,
       "passwords are NOT screened by Lexsieve's breached-password store now, only by its word "
       "list: 1 error"},
      {"the word list does not",
       {Of(kWords, Outcome::kError), Of(kWords, Outcome::kWarning), Of(kHashes, Outcome::kOk)}, 2,
       "passwords are NOT screened by Lexsieve's word list now, only by its breached-password "
       "store: 1 error, 1 warning"},
      {"neither", {Of(kWords, Outcome::kError), Of(kHashes, Outcome::kError)}, 2,
       "passwords are NOT screened by Lexsieve now: 2 errors"},
      {"what keeps out both", {Of(kBoth, Outcome::kError), Of(kHashes, Outcome::kOk)}, 2,
       "passwords are NOT screened by Lexsieve now: 1 error"},
      // Without the second package's checks, the word list's verdict as it always was.
      {"the word list alone", {Of(kWords, Outcome::kOk), Of(kBoth, Outcome::kOk)}, 0,
       "passwords are screened by Lexsieve"},
      {"the word list alone, failing", {Of(kWords, Outcome::kError), Of(kBoth, Outcome::kOk)}, 2,
       "passwords are NOT screened by Lexsieve now: 1 error"},
      // An audit-only store screens nothing: the verdict says so, in plain words.
      {"an audit-only store", {Of(kWords, Outcome::kOk), StoreInMode("audit")}, 0,
       "passwords are screened by Lexsieve's word list; its breached-password store is "
       "audit-only: breached passwords are logged, not refused"},
      {"an audit-only store, a warning",
       {Of(kWords, Outcome::kOk), StoreInMode("audit"), Of(kHashes, Outcome::kWarning)}, 1,
       "passwords are screened by Lexsieve's word list; its breached-password store is "
       "audit-only: breached passwords are logged, not refused, but 1 warning needs attention"},
      {"an enforcing store", {Of(kWords, Outcome::kOk), StoreInMode("enforce")}, 0,
       "passwords are screened by Lexsieve (word list and breached-password store)"},
      {"an audit-only store and a failing word list",
       {Of(kWords, Outcome::kError), StoreInMode("audit")}, 2,
       "passwords are NOT screened by Lexsieve's word list now, only by its breached-password "
       "store: 1 error"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(StatusExitStatus(row.checks), row.exit_status);
    // Screened::kNo goes with exit status 2 in every row, also where one of the two packages still
    // screens.
    EXPECT_EQ(ScreenedOf(row.checks) == Screened::kNo, row.exit_status == 2);
    EXPECT_EQ(VerdictText(row.checks), row.verdict);
  }
}

// An error in something read at the next start does not yet matter to a module that is already
// loaded, so it becomes a warning with a note. Each function does this for its own package's
// checks and for those of kBoth, and leaves the other package's errors alone.
TEST(HashesVerdict, EachLoadedModuleSoftensOnlyWhatItsOwnNextStartReads) {
  struct Row {
    const char *name;
    Package package;
    bool word_list_loaded, hashes_loaded;
    Outcome outcome;
    const char *note;  // what the softened message ends with
  };
  const char kWords[] = "(the running LSA has the module loaded: passwords are screened until the "
                        "next restart)";
  const char kHashes[] = "(the running LSA has LexsieveHashes.dll loaded: passwords are screened "
                         "against the breached-password store until the next restart)";
  // With both modules loaded, a check of kBoth is softened once: the first call makes it a warning
  // with the word list's note, and the second must not add its own note.
  const Row rows[] = {
      {"the word list's, its module loaded", Package::kWordList, true, false, Outcome::kWarning,
       kWords},
      {"the word list's, only the other loaded", Package::kWordList, false, true, Outcome::kError,
       ""},
      {"the store's, its module loaded", Package::kHashes, false, true, Outcome::kWarning, kHashes},
      {"the store's, only the other loaded", Package::kHashes, true, false, Outcome::kError, ""},
      {"both's, both loaded", Package::kBoth, true, true, Outcome::kWarning, kWords},
      {"both's, the store's module loaded", Package::kBoth, false, true, Outcome::kWarning,
       kHashes},
      {"both's, neither loaded", Package::kBoth, false, false, Outcome::kError, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Two errors that differ in at_next_start alone. The first may be softened; the second must
    // stay an error in every row.
    std::vector<Check> checks = {Of(row.package, Outcome::kError, true),
                                 Of(row.package, Outcome::kError, false)};
    // The order decides the row with both modules loaded, which expects the word list's note.
    if (row.word_list_loaded) AllowForLoadedModule(&checks);
    if (row.hashes_loaded) AllowForLoadedHashesModule(&checks);
    EXPECT_EQ(checks[0].outcome, row.outcome) << checks[0].message;
    // Compares the whole message, so a second note or a stray blank would fail. The blank is
    // expected just where there is a note.
    EXPECT_EQ(checks[0].message, "found" + std::string(*row.note ? " " : "") + row.note);
    EXPECT_EQ(checks[1].outcome, Outcome::kError) << "what is read at every call stays an error";
  }
}

}  // namespace
