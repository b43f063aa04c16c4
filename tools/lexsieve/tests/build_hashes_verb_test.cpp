// The native lexsieve build-hashes, run as its own process as an administrator runs it: the
// stores it writes against the plain oracle, from malformed, duplicated and unsorted input and
// from input many times its memory; what it refuses; a disk that fills midway (a file-size limit)
// and an interruption, each leaving the old OUT and no temporary file.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/usage_status.h"
#include "tests/common/scratch_folder.h"
#include "hash_store/hash_text.h"
#include "hash_store/tests/store_oracle.h"
#include "tests/common/same_items.h"

namespace {

struct Outcome {
  bool exited;
  int status;  // the exit status, or the signal that ended it
  std::string out, err;
};

struct Limits {
  long file_size = -1;          // RLIMIT_FSIZE, bytes
  std::string memory;           // LEXSIEVE_HASHES_MEMORY
  int signal_on_new_file = 0;   // sent once the new store's file appears in directory
  std::string directory;
};

// The native lexsieve with these arguments after its name.
Outcome RunNative(const std::vector<std::string> &arguments, const Limits &limits = Limits());

Outcome RunBuilder(const std::vector<std::string> &arguments, const Limits &limits = Limits()) {
  std::vector<std::string> all = {"build-hashes"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return RunNative(all, limits);
}

Outcome RunNative(const std::vector<std::string> &arguments, const Limits &limits) {
  char out_name[] = "/tmp/build-hashes-out-XXXXXX", err_name[] = "/tmp/build-hashes-err-XXXXXX";
  const int out = mkstemp(out_name), err = mkstemp(err_name);
  const pid_t child = fork();
  if (child == 0) {
    dup2(out, 1);
    dup2(err, 2);
    if (limits.file_size >= 0) {
      const rlimit limit = {rlim_t(limits.file_size), rlim_t(limits.file_size)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (limits.memory.empty()) {
      unsetenv("LEXSIEVE_HASHES_MEMORY");
    } else {
      setenv("LEXSIEVE_HASHES_MEMORY", limits.memory.c_str(), 1);
    }
    unsetenv("SOURCE_DATE_EPOCH");
    std::vector<char *> argv = {const_cast<char *>(LEXSIEVE_NATIVE_PROGRAM)};
    for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (limits.signal_on_new_file != 0) {
    // Polled: the new store's file exists only while the store is written.
    bool sent = false;
    while (!sent && waitpid(child, nullptr, WNOHANG) == 0) {
      if (DIR *directory = opendir(limits.directory.c_str())) {
        while (const dirent *entry = readdir(directory)) {
          const std::string name = entry->d_name;
          if (name.size() > 4 && name.compare(name.size() - 4, 4, ".new") == 0) sent = true;
        }
        closedir(directory);
      }
      if (sent) kill(child, limits.signal_on_new_file);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  Outcome outcome = {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status),
                     ReadFile(out_name), ReadFile(err_name)};
  close(out);
  close(err);
  unlink(out_name);
  unlink(err_name);
  return outcome;
}

HashEntry Parsed(const std::string &hex) {
  HashEntry hash;
  Malformed why;
  EXPECT_TRUE(ParseHashLine(reinterpret_cast<const unsigned char *>(hex.data()), hex.size(),
                            &hash, &why))
      << hex;
  return hash;
}

HashEntry WordHash(const std::string &word) {
  return NtHashOf(std::u16string(word.begin(), word.end()));
}

const char kA[] = "8846F7EAEE8FB117AD06BDD830B7586C";  // "password"
const char kB[] = "32ED87BDB5FDC5E9CBA88547376818D4";  // "123456"
const char kC[] = "00000000000000000000000000000001";
const char kD[] = "ffffffffffffffffffffffffffffffff";
const char kE[] = "0123456789abcdef0123456789abcdef";
const char kF[] = "FEDCBA9876543210FEDCBA9876543210";

struct BuildCase {
  const char *name;
  std::vector<std::pair<std::string, std::string>> files;  // name (words: "w:" first), bytes
  std::set<std::string> hashes;                            // hex, as the store should hold
  std::vector<std::string> words;                          // and these passwords' hashes
  uint64_t hash_lines, word_lines, duplicates, malformed;
  std::vector<std::string> shown;  // in standard output
};

const BuildCase kBuilds[] = {
    {"unsorted, mixed case, counts, CR LF",
     {{"h1", std::string(kD) + ":5\r\n" + kB + "\r\n" + kC + ":1\r\n"}},
     {kB, kC, kD}, {}, 3, 0, 0, 0, {}},
    {"duplicates in one file and across files, in either case",
     {{"h1", std::string(kA) + "\n" + kB + "\n" + kA + ":3\n"},
      {"h2", std::string("8846f7eaee8fb117ad06bdd830b7586c\n") + kB}},
     {kA, kB}, {}, 5, 0, 3, 0, {}},
    {"malformed lines counted and the first five shown with their numbers, as many as hashes",
     {{"h1", std::string(kA) + "\nnot a hash\n\n" + kB + ":\n" + kC + " \nxyz\nabc\n" + kD +
                 "\n" + kB + "\n" + kC + "\n" + kE + "\n" + kF + "\n"}},
     {kA, kB, kC, kD, kE, kF}, {}, 6, 0, 0, 6,
     {"h1:2: skipped: not an NT hash", "h1:3: skipped: empty line",
      "h1:4: skipped: the count after the colon", "h1:5: skipped: not an NT hash",
      "h1:6: skipped: not an NT hash", "h1: 6 malformed lines skipped in all, the first 5 shown"}},
    {"words hashed as typed, beside hashes of the same password",
     {{"h1", std::string(kA) + "\n"}, {"w:w1", "password\r\nletmein\r\n\r\nSummer2024"}},
     {kA}, {"letmein", "Summer2024"}, 1, 3, 1, 1, {"w1:3: skipped: empty line"}},
};

std::vector<std::string> Arguments(const Scratch &scratch, const BuildCase &row) {
  std::vector<std::string> arguments = {scratch / "store"};
  for (const auto &file : row.files) {
    if (file.first.compare(0, 2, "w:") == 0) {
      arguments.push_back("--words");
      arguments.push_back(scratch / file.first.substr(2));
    } else {
      arguments.push_back(scratch / file.first);
    }
  }
  return arguments;
}

TEST(BuildHashes, StoresHoldTheUniqueWellFormedHashes) {
  for (const BuildCase &row : kBuilds) {
    // In memory, and through runs on disk with the least memory the sort takes.
    for (const char *memory : {"", "4096"}) {
      SCOPED_TRACE(std::string(row.name) + ", memory " + (*memory ? memory : "default"));
      Scratch scratch;
      for (const auto &file : row.files) {
        WriteFile(scratch / (file.first.compare(0, 2, "w:") == 0 ? file.first.substr(2)
                                                                 : file.first),
                  file.second);
      }
      Limits limits;
      limits.memory = memory;
      const Outcome outcome = RunBuilder(Arguments(scratch, row), limits);
      ASSERT_TRUE(outcome.exited) << "ended by signal " << outcome.status << outcome.err;
      ASSERT_EQ(outcome.status, 0) << outcome.err;
      std::set<HashEntry> expected;
      for (const std::string &hex : row.hashes) expected.insert(Parsed(hex));
      for (const std::string &word : row.words) expected.insert(WordHash(word));
      StoreFields fields = {};
      EXPECT_EQ(CheckStoreBytes(ReadFile(scratch / "store"), expected, &fields), "");
      EXPECT_EQ(fields.input_files, row.files.size());
      EXPECT_EQ(fields.hash_lines, row.hash_lines);
      EXPECT_EQ(fields.word_lines, row.word_lines);
      EXPECT_EQ(fields.duplicates, row.duplicates);
      EXPECT_EQ(fields.malformed, row.malformed);
      // No --min-count: every hash kept, as with a minimum of 1.
      EXPECT_EQ(fields.minimum_count, 1u);
      EXPECT_EQ(fields.below_minimum, 0u);
      for (const std::string &line : row.shown) {
        EXPECT_NE(outcome.out.find(line), std::string::npos) << line << "\nin\n" << outcome.out;
      }
      EXPECT_NE(outcome.out.find(std::to_string(expected.size() + 1) + " entries"),
                std::string::npos)
          << outcome.out;
      // Nothing beside the inputs and the store: the sort's files are gone.
      std::set<std::string> left = scratch.Names();
      left.erase("store");
      for (const auto &file : row.files) {
        left.erase(file.first.compare(0, 2, "w:") == 0 ? file.first.substr(2) : file.first);
      }
      EXPECT_TRUE(left.empty()) << scratch.Listing();
    }
  }
}

TEST(BuildHashes, InputManyTimesTheMemoryGivesTheSameStoreAsInMemory) {
  Scratch scratch;
  std::set<HashEntry> hashes;
  WriteFile(scratch / "corpus", CorpusText(60000, 1, &hashes));
  std::string first;
  // 60,000 hashes are about 1 MB: with 4 KiB, hundreds of runs and merge rounds.
  for (const char *memory : {"", "4096", "100000"}) {
    SCOPED_TRACE(std::string("memory ") + (*memory ? memory : "default"));
    Limits limits;
    limits.memory = memory;
    const Outcome outcome = RunBuilder({scratch / "store", scratch / "corpus"}, limits);
    ASSERT_TRUE(outcome.exited) << "ended by signal " << outcome.status << outcome.err;
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string store = ReadFile(scratch / "store");
    StoreFields fields = {};
    EXPECT_EQ(CheckStoreBytes(store, hashes, &fields), "");
    if (first.empty()) first = store;
    EXPECT_PRED_FORMAT2(SameItems, store, first) << "the same inputs gave other bytes";
    EXPECT_EQ(scratch.Listing(), "corpus store");
  }
}

struct RefusalCase {
  const char *name;
  std::vector<std::string> arguments;  // "@" stands for the scratch directory
  int status;
  const char *in_error;
};

const RefusalCase kRefusals[] = {
    {"OUT is the input", {"@/hashes", "@/hashes"}, 1, "is OUT itself"},
    {"OUT is the input spelt another way", {"@/hashes", "@/../" "@/hashes"}, 1, "is OUT itself"},
    {"OUT is a hard link to the input", {"@/link", "@/hashes"}, 1, "is OUT itself"},
    {"OUT is the words file", {"@/hashes", "--words", "@/hashes"}, 1, "is OUT itself"},
    {"a missing input", {"@/store", "@/missing"}, 1, "cannot read"},
    {"OUT in the folder given as a range folder", {"@/store", "@"}, 1,
     "OUT is in the range folder"},
    {"a device as input", {"@/store", "/dev/zero"}, 1, "not a regular file"},
    {"only malformed lines", {"@/store", "@/bad"}, 1,
     "bad: 2 of its 2 lines are no NT-hash lines (32 hex digits, optionally :COUNT; the first: "
     "lines 1, 2)"},
    {"no input", {"@/store"}, kUsageError, "no input given"},
    {"nothing at all", {}, kUsageError, "no OUT given"},
    {"--words without its file", {"@/store", "@/hashes", "--words"}, kUsageError, "--words wants a file"},
    {"an unknown option", {"@/store", "@/hashes", "--sort"}, kUsageError, "unknown option --sort"},
};

TEST(BuildHashes, RefusesWhatItCannotBuildAndChangesNothing) {
  for (const RefusalCase &row : kRefusals) {
    SCOPED_TRACE(row.name);
    Scratch scratch;
    const std::string hashes = std::string(kA) + "\n";
    WriteFile(scratch / "hashes", hashes);
    WriteFile(scratch / "bad", "nothing\nhere\n");
    link((scratch / "hashes").c_str(), (scratch / "link").c_str());
    const std::string before = scratch.Listing();
    std::vector<std::string> arguments;
    for (std::string argument : row.arguments) {
      const size_t at = argument.find('@');
      if (at != std::string::npos) argument.replace(at, 1, scratch / "");
      arguments.push_back(argument.back() == '/' ? argument.substr(0, argument.size() - 1)
                                                 : argument);
    }
    // The spelling through "..": the directory's parent, then the directory's own name.
    for (std::string &argument : arguments) {
      const size_t up = argument.find("/../");
      if (up != std::string::npos) {
        const std::string directory = (scratch / "").substr(0, (scratch / "").size() - 1);
        argument = directory + "/../" + directory.substr(directory.rfind('/') + 1) + "/hashes";
      }
    }
    const Outcome outcome = RunBuilder(arguments);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, row.status) << outcome.err;
    EXPECT_NE(outcome.err.find(row.in_error), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadFile(scratch / "hashes"), hashes);
    EXPECT_EQ(scratch.Listing(), before);
  }
}

// Inputs that are not what their place on the command line says: refused by name, with nothing
// written, and no line's text in the message.
TEST(BuildHashes, RefusesTheWrongInputByName) {
  struct WrongCase {
    const char *name;
    std::string bytes;
    bool words;
    std::string error;  // after the file's path
  };
  std::string utf16le = "\xFF\xFE", utf16be;
  for (char character : std::string(kA) + "\r\n" + kB + "\r\n") {
    utf16le += std::string(1, character) + std::string(1, '\0');
    utf16be += std::string(1, '\0') + std::string(1, character);
  }
  std::string mostly_garbage = std::string(kA) + "\n";
  for (int i = 0; i < 7; ++i) mostly_garbage += "secret-" + std::to_string(i) + "\n";
  const WrongCase rows[] = {
      {"the SHA-1 edition", std::string(40, 'A') + ":3\r\n" + std::string(40, 'B') + ":1\r\n",
       false, " holds SHA-1 hashes (the corpus's SHA-1 edition): the store needs its NTLM edition"},
      {"one SHA-1 line among NT hashes", std::string(kA) + "\n" + std::string(40, 'c') + "\n",
       false, " holds SHA-1 hashes (the corpus's SHA-1 edition): the store needs its NTLM edition"},
      {"mostly garbage", mostly_garbage, false,
       ": 7 of its 8 lines are no NT-hash lines (32 hex digits, optionally :COUNT; the first: "
       "lines 2, 3, 4, 5, 6): it is not the corpus's NTLM edition"},
      {"NT-hash text given as words", std::string(kA) + ":3\n" + kB + "\nSummer2024\n", true,
       " looks like NT-hash text: name it without --words"},
      {"UTF-16 LE hash text", utf16le, false,
       " is UTF-16 LE text: save it as UTF-8 and name that copy (in PowerShell: Get-Content "},
      {"UTF-16 BE hash text without a byte-order mark", utf16be, false, " is UTF-16 BE text"},
      {"UTF-16 LE words", "\xFF\xFEp\0a\0s\0s\0\r\0\n\0" + std::string(), true, " is UTF-16 LE text"},
  };
  for (const WrongCase &row : rows) {
    SCOPED_TRACE(row.name);
    Scratch scratch;
    WriteFile(scratch / "hashes", std::string(kC) + "\n");
    WriteFile(scratch / "wrong", row.bytes);
    std::vector<std::string> arguments = {scratch / "store", scratch / "hashes"};
    if (row.words) arguments.push_back("--words");
    arguments.push_back(scratch / "wrong");
    const Outcome outcome = RunBuilder(arguments);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find(scratch / "wrong" + row.error), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("secret"), std::string::npos) << "a line's text shown";
    EXPECT_EQ(scratch.Listing(), "hashes wrong");
  }
}

TEST(BuildHashes, MinimumCountIsANumberFromOne) {
  for (const std::vector<std::string> &option :
       {std::vector<std::string>{"--min-count"}, {"--min-count", "0"}, {"--min-count", "-1"},
        {"--min-count", "2x"}, {"--min-count", "18446744073709551616"},
        {"--min-count", "2", "--min-count", "3"}}) {
    SCOPED_TRACE(option.size() > 1 ? option[1] : "no value");
    Scratch scratch;
    WriteFile(scratch / "hashes", std::string(kA) + "\n");
    std::vector<std::string> arguments = {scratch / "store", scratch / "hashes"};
    arguments.insert(arguments.end(), option.begin(), option.end());
    const Outcome outcome = RunBuilder(arguments);
    EXPECT_EQ(outcome.status, kUsageError) << outcome.err;
    EXPECT_NE(outcome.err.find("--min-count"), std::string::npos) << outcome.err;
    EXPECT_EQ(scratch.Listing(), "hashes");
  }
}

// A killed build leaves its new store (and on Windows, where the system cannot always remove
// them, the sort's files): the next build to the same OUT removes those of runs no longer alive.
TEST(BuildHashes, RemovesTheCopiesThatKilledBuildsLeft) {
  Scratch scratch;
  WriteFile(scratch / "hashes", std::string(kA) + "\n");
  // A process that has ended, and one that runs: this test's parent.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const std::string dead = std::to_string(ended), alive = std::to_string(getppid());
  for (const std::string &name : {"store." + dead + "-0.new", "store." + dead + "-3.sort",
                                  "store." + alive + "-0.new", "other." + dead + "-0.new",
                                  "store." + dead + "-0.old"}) {
    WriteFile(scratch / name, "left");
  }
  const Outcome outcome = RunBuilder({scratch / "store", scratch / "hashes"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("removed " + scratch / "store." + dead +
                             "-0.new, left by a build-hashes that did not finish\n"),
            std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("removed " + scratch / "store." + dead + "-3.sort"),
            std::string::npos)
      << outcome.out;
  const std::set<std::string> left = {"hashes", "other." + dead + "-0.new", "store",
                                      "store." + alive + "-0.new", "store." + dead + "-0.old"};
  EXPECT_EQ(scratch.Names(), left) << scratch.Listing();
}

// The shipped program asks for every one of the 2^20 range files: a whole folder (each file a
// hard link to one file of one line, so that the folder is made in seconds and takes the room of
// one file, in memory where the system has a tmpfs) builds the store of the same hashes as
// whole-hash text; without one file, or with one more, it is refused by name.
TEST(BuildHashes, AWholeRangeFolderIsTheCorpusAndNothingLessOrMore) {
  // Removed on every way out of the test, a failed assertion's included: a million names in memory.
  const Scratch scratch("range-folder", Scratch::InMemoryIfAny());
  ASSERT_TRUE(scratch.made());
  const std::string &root = scratch.path();
  const std::string folder = root + "/ranges", line = root + "/line";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string suffix = "0123456789abcdef0123456789A";
  WriteFile(line, suffix + ":5\r\n");
  std::string whole;
  static const char kDigits[] = "0123456789ABCDEF";
  for (uint32_t range = 0; range < (1u << 20); ++range) {
    char name[16];
    snprintf(name, sizeof name, "/%05X.txt", range);
    ASSERT_EQ(link(line.c_str(), (folder + name).c_str()), 0) << name;
    for (int digit = 4; digit >= 0; --digit) whole += kDigits[range >> (4 * digit) & 15];
    whole += suffix + ":5\n";
  }
  WriteFile(root + "/whole.txt", whole);
  // One time of change for both, which the header records.
  const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, line.c_str(), times, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, (root + "/whole.txt").c_str(), times, 0), 0);
  const Outcome from_folder = RunBuilder({root + "/folder-store", folder});
  const Outcome from_text = RunBuilder({root + "/text-store", root + "/whole.txt"});
  EXPECT_EQ(from_folder.status, 0) << from_folder.err;
  EXPECT_EQ(from_text.status, 0) << from_text.err;
  EXPECT_NE(from_folder.out.find("read 1 range folder (1,048,576 files): 1,048,576 hash lines"),
            std::string::npos)
      << from_folder.out;
  EXPECT_PRED_FORMAT2(SameItems, ReadFile(root + "/folder-store"), ReadFile(root + "/text-store"))
      << "the folder gave other bytes";

  WriteFile(folder + "/desktop.ini", "");
  Outcome outcome = RunBuilder({root + "/store", folder});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("ranges holds 1 file that a range folder does not, the first "
                             "desktop.ini: a range folder holds only the files 00000.txt to "
                             "FFFFF.txt (move the others out)"),
            std::string::npos)
      << outcome.err;
  unlink((folder + "/desktop.ini").c_str());
  unlink((folder + "/FFFFF.txt").c_str());
  outcome = RunBuilder({root + "/store", folder});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("ranges lacks 1 of the 1,048,576 range files, the first FFFFF.txt"),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(access((root + "/store").c_str(), F_OK), 0) << "a store written";
}

TEST(BuildHashes, AFullDiskMidwayLeavesTheOldStoreAndNoTemporaryFile) {
  Scratch scratch;
  std::set<HashEntry> hashes;
  WriteFile(scratch / "corpus", CorpusText(30000, 2, &hashes));  // a store of about 500 KB
  WriteFile(scratch / "store", "the old store");
  struct FullCase {
    const char *name;
    long limit;
    const char *memory;
  };
  for (const FullCase &row : {FullCase{"no room for the header", 100, ""},
                              FullCase{"no room for the entries", 10000, ""},
                              FullCase{"room for most of the entries", 400000, ""},
                              FullCase{"no room for the sort's runs", 10000, "4096"},
                              FullCase{"room for runs, not for the store", 200000, "65536"}}) {
    SCOPED_TRACE(row.name);
    Limits limits;
    limits.file_size = row.limit;
    limits.memory = row.memory;
    const Outcome outcome = RunBuilder({scratch / "store", scratch / "corpus"}, limits);
    EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.status;
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("File too large"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("not written"), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadFile(scratch / "store"), "the old store");
    EXPECT_EQ(scratch.Listing(), "corpus store");
  }
  // With room, the same build goes through: the failures were the limit's.
  const Outcome outcome = RunBuilder({scratch / "store", scratch / "corpus"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  StoreFields fields = {};
  EXPECT_EQ(CheckStoreBytes(ReadFile(scratch / "store"), hashes, &fields), "");
}

TEST(BuildHashes, AnInterruptionLeavesTheOldStoreAndNoTemporaryFile) {
  Scratch scratch;
  std::set<HashEntry> hashes;
  WriteFile(scratch / "corpus", CorpusText(400000, 3, &hashes));
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal_number));
    WriteFile(scratch / "store", "the old store");
    Limits limits;
    limits.signal_on_new_file = signal_number;
    limits.directory = scratch / "";
    const Outcome outcome = RunBuilder({scratch / "store", scratch / "corpus"}, limits);
    EXPECT_FALSE(outcome.exited) << "the store was written before the signal came";
    EXPECT_EQ(outcome.status, signal_number);
    EXPECT_EQ(ReadFile(scratch / "store"), "the old store");
    EXPECT_EQ(scratch.Listing(), "corpus store");
  }
}

// The native program's verbs: help lists them with their exit statuses; anything else is a
// usage error.
TEST(NativeProgram, HelpListsItsVerbsAndAnUnknownVerbIsRefused) {
  struct VerbCase {
    const char *name;
    std::vector<std::string> arguments;
    int status;
    const char *in_out;
    const char *in_err;
  };
  const VerbCase rows[] = {
      {"help", {"help"}, 0, "  build-hashes OUT INPUT... [--words FILE]... [--min-count N]", ""},
      {"--help", {"--help"}, 0, "  lint [--fix OUT] LIST", ""},
      {"help with what is no verb", {"help", "lnt"}, kUsageError, "",
       "help takes a verb's name or nothing, not lnt"},
      {"no verb", {}, kUsageError, "", "no verb given"},
      {"a Windows verb", {"update-hashes", "store"}, kUsageError, "", "unknown verb update-hashes"},
      {"lint as a verb", {"lint", "/nonexistent-list"}, 2, "", "/nonexistent-list"},
      // Any letter case; a / argument is a path here, never an option.
      {"a verb in capitals", {"LINT", "/nonexistent-list"}, 2, "", "/nonexistent-list: error"},
      {"an option in capitals", {"Lint", "--FIX"}, kUsageError, "", "usage: lexsieve lint"},
      {"help in capitals", {"--HELP"}, 0, "  lint [--fix OUT] LIST", ""},
  };
  for (const VerbCase &row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = RunNative(row.arguments);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, row.status) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find(row.in_out), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find(row.in_err), std::string::npos) << outcome.err;
    if (row.status == 0) {
      EXPECT_NE(outcome.out.find("Exit status:"), std::string::npos) << outcome.out;
      EXPECT_NE(outcome.out.find("  build-hashes         0 built"), std::string::npos);
    }
  }
}

// -h, --help and /? are one request in each verb: its own help, status 0, nothing done.
TEST(NativeProgram, EveryVerbTakesTheThreeHelpFlagsAlike) {
  struct HelpCase {
    std::vector<std::string> arguments;  // before the flag
    const char *usage;                   // the help's first line
  };
  const HelpCase rows[] = {
      {{"build-hashes", "/nonexistent-store", "/nonexistent-corpus"},
       "usage: lexsieve build-hashes OUT INPUT... [--words FILE]... [--min-count N]\n"},
      {{"lint", "/nonexistent-list"}, "usage: lexsieve lint [--fix OUT] LIST\n"},
      {{"version"}, "usage: lexsieve version\n"},
      {{"help"}, "usage: lexsieve VERB [ARGUMENTS]\n"},
  };
  const Outcome general = RunNative({"help"});
  for (const HelpCase &row : rows) {
    for (const char *flag : {"-h", "--help", "/?"}) {
      std::vector<std::string> arguments = row.arguments;
      arguments.push_back(flag);
      SCOPED_TRACE(arguments[0] + " " + flag);
      const Outcome outcome = RunNative(arguments);
      EXPECT_TRUE(outcome.exited);
      EXPECT_EQ(outcome.status, 0) << outcome.err;
      EXPECT_EQ(outcome.err, "");
      EXPECT_EQ(outcome.out.rfind(row.usage, 0), 0u) << outcome.out;
      EXPECT_NE(outcome.out.find("Exit status"), std::string::npos) << outcome.out;
      EXPECT_EQ(outcome.out == general.out, arguments[0] == "help") << outcome.out;
    }
  }
}

TEST(NativeProgram, VersionIsTheModulesVersion) {
  for (const char *asked : {"version", "--version"}) {
    SCOPED_TRACE(asked);
    const Outcome outcome = RunNative({asked});
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, std::string("lexsieve ") + LEXSIEVE_VERSION + " (native)\n");
    EXPECT_EQ(outcome.err, "");
  }
  const Outcome extra = RunNative({"version", "now"});
  EXPECT_EQ(extra.status, kUsageError);
  EXPECT_EQ(extra.out, "");
  EXPECT_EQ(extra.err, "lexsieve: version takes no arguments (got now)\n");
}

}  // namespace
