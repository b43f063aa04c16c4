// build-hashes of a range folder, run in this process on folders of 16 range files (00000.txt to
// 0000F.txt; the programs always ask for all 2^20, which build_hashes_verb_test.cpp runs): the store
// of a folder is the store of the same hashes as whole-hash text, byte for byte, whatever the
// files' line ends, letter case and padding; each folder that is not the corpus whole, or not in
// its order, is refused by name with nothing written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/lexsieve/build_hashes_verb.h"
#include "hash_store/range_folder.h"
#include "hash_store/tests/store_oracle.h"
#include "tests/common/scoped_environment.h"
#include "tests/common/scratch_folder.h"
#include "tools/common/counts.h"
#include "tests/common/same_items.h"

namespace {

// Sixteen ranges differ in the last of the five digits alone, so the names run from 00000 to
// 0000F. Build hands the number to the verb, which then expects exactly these files.
const uint32_t kFiles = 16;

struct BuildRun {
  int status;
  std::string out, err;
};

// Runs the verb in this process with both streams captured. The captures end before the result is
// returned, so a test can run several builds in a row and print their output in its own failures.
BuildRun Build(const std::vector<std::string> &arguments) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = RunBuildHashes("lexsieve build-hashes", arguments, kFiles);
  BuildRun run;
  run.status = status;
  run.out = testing::internal::GetCapturedStdout();
  run.err = testing::internal::GetCapturedStderr();
  return run;
}

// Eight bytes from at on, lowest first: 04 followed by seven zero bytes gives 4. The caller must
// make sure that at + 8 lies within the bytes.
uint64_t Little(const std::string &bytes, size_t at) {
  uint64_t value = 0;
  for (size_t i = 0; i < 8; ++i) value |= uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

// A hash with its count, as a line of the corpus gives it.
struct CountedHash {
  HashEntry hash;
  uint64_t count;
};

// Random hashes of the first kFiles ranges, in ascending order, with counts from 0 (padding) up.
std::vector<CountedHash> RangeHashes(size_t count, unsigned seed) {
  // A fixed seed gives the same hashes in each run, so a failure can be repeated.
  std::mt19937_64 random(seed);
  std::map<HashEntry, uint64_t> hashes;
  // Counts the distinct hashes held so far, as a hash drawn twice takes one place in the map. The
  // map also supplies the ascending order that range files must have.
  while (hashes.size() < count) {
    HashEntry hash;
    for (unsigned char &byte : hash.bytes) byte = static_cast<unsigned char>(random());
    // The range is the hash's first 20 bits: two bytes and the upper half of the third. With the
    // first 16 bits zero, a draw of 11 makes the third byte Bx and puts the hash in range 0000B.
    hash.bytes[0] = hash.bytes[1] = 0;
    hash.bytes[2] &= 0x0F;
    hash.bytes[2] |= static_cast<unsigned char>((random() % kFiles) << 4);
    hashes[hash] = random() % 7;  // 0 to 6: a few padding lines among them
  }
  std::vector<CountedHash> sorted;
  for (const auto &entry : hashes) sorted.push_back({entry.first, entry.second});
  return sorted;
}

// The first five hex digits as a number: bytes 00 00 B7 give 0xB, and 0A 3F 2C give 0x0A3F2.
uint32_t RangeOf(const HashEntry &hash) {
  return uint32_t(hash.bytes[0]) << 12 | uint32_t(hash.bytes[1]) << 4 | hash.bytes[2] >> 4;
}

std::string Lower(std::string text) {
  for (char &character : text) character = char(tolower(character));
  return text;
}

// Gives each test a scratch folder of its own and a fixed environment. SOURCE_DATE_EPOCH pins the
// build time, without which two stores built at different moments could differ, and the memory
// setting is cleared so that a value from the caller's shell has no effect. root_ is initialised
// from scratch_ and must stay declared after it.
class RangeFolderBuild : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.made());
    folder_ = root_ + "/ranges";
    ASSERT_EQ(mkdir(folder_.c_str(), 0755), 0);
  }

  // The folder of these hashes, each file with its own line ends and letter case: range r's
  // lines end in CR LF when r is even, its digits are small letters when r % 3 == 0, its name is
  // spelt in small letters when r % 4 == 1.
  void WriteFolder(const std::vector<CountedHash> &hashes) {
    std::vector<std::string> files(kFiles);
    for (const CountedHash &line : hashes) {
      const uint32_t range = RangeOf(line.hash);
      // The file's name carries the first five digits, so a line holds the other 27 of the 32.
      std::string digits = HexOf(line.hash).substr(kRangeNameDigits);
      if (range % 3 == 0) digits = Lower(digits);
      // A count of 1 is sometimes left out, as a line without one counts 1.
      const std::string count = line.count == 1 && range % 2 == 1 ? "" : ":" + std::to_string(line.count);
      // Lines are added in the order of the hashes, so each file is ascending provided that the
      // caller's hashes are.
      files[range] += digits + count + (range % 2 == 0 ? "\r\n" : "\n");
    }
    // A range without a hash would give an empty file, which the builder refuses beside full ones;
    // the tests therefore draw at least 100 hashes for the 16 ranges.
    for (uint32_t range = 0; range < kFiles; ++range) {
      std::string name = RangeFileName(range, 0);
      // Of the ranges 1, 5, 9 and 13 only the last has a letter in its name, so the folder holds
      // 0000d.txt among names in capitals.
      if (range % 4 == 1) name = Lower(name);
      WriteFile(folder_ + "/" + name, files[range]);
    }
  }

  // The same hashes as whole-hash text, padding left out as the builder drops it.
  std::string WholeText(const std::vector<CountedHash> &hashes) {
    std::string text;
    for (const CountedHash &line : hashes) {
      if (line.count > 0) text += HexOf(line.hash) + ":" + std::to_string(line.count) + "\n";
    }
    return text;
  }

  // The names under root, sorted, joined by spaces, the folder's files left out.
  std::string Listing() const { return scratch_.Listing(); }

  const ScopedEnvironment epoch_{"SOURCE_DATE_EPOCH", "1700000000"};
  const ScopedEnvironment memory_{"LEXSIEVE_HASHES_MEMORY", nullptr};
  const Scratch scratch_{"range-folder-test"};
  const std::string root_ = scratch_.path();
  std::string folder_;
};

// Builds one store from the folder and one from a single text file and compares their bytes, then
// checks the folder's store against the set of hashes expected, so that two stores wrong in the
// same way would not pass.
TEST_F(RangeFolderBuild, GivesTheStoreOfTheSameHashesAsWholeHashText) {
  const std::vector<CountedHash> hashes = RangeHashes(3000, 1);
  WriteFolder(hashes);
  WriteFile(root_ + "/whole.txt", WholeText(hashes));
  const BuildRun from_folder = Build({root_ + "/folder-store", folder_});
  ASSERT_EQ(from_folder.status, kBuilt) << from_folder.err;
  const BuildRun from_text = Build({root_ + "/text-store", root_ + "/whole.txt"});
  ASSERT_EQ(from_text.status, kBuilt) << from_text.err;
  const std::string store = ReadFile(root_ + "/folder-store");
  EXPECT_PRED_FORMAT2(SameItems, store, ReadFile(root_ + "/text-store"))
      << "the folder gave other bytes";

  std::set<HashEntry> expected;
  uint64_t padding = 0;
  for (const CountedHash &line : hashes) {
    if (line.count > 0) expected.insert(line.hash);
    // Adds 1 for each line with a count of 0; these are missing from expected and must show up in
    // the message about padding.
    padding += line.count == 0;
  }
  StoreFields fields = {};
  EXPECT_EQ(CheckStoreBytes(store, expected, &fields), "");
  // The folder counts as one input, not as 16, and the padding lines are not among the hash lines.
  EXPECT_EQ(fields.input_files, 1u);
  EXPECT_EQ(fields.hash_lines, expected.size());
  EXPECT_EQ(fields.malformed, 0u);
  EXPECT_NE(from_folder.out.find("read 1 range folder (16 files): " +
                                 Grouped(expected.size()) + " hash lines"),
            std::string::npos)
      << from_folder.out;
  EXPECT_NE(from_folder.out.find(Grouped(padding) +
                                 " lines with a count of 0 (the range files' padding) dropped"),
            std::string::npos)
      << from_folder.out;
  // The two stores and the inputs are all that is left: no working file of the builder remains.
  EXPECT_EQ(Listing(), "folder-store ranges text-store whole.txt");
}

// Three inputs go into one store: a text file, the folder and a word list. The hash given twice
// must be stored once and counted as one duplicate. The second round, with the memory setting at
// 4096, builds over the store of the first and must give the same contents.
TEST_F(RangeFolderBuild, MergesWithOtherFilesAndWords) {
  const std::vector<CountedHash> hashes = RangeHashes(500, 2);
  WriteFolder(hashes);
  // A hash of the folder again, one of another range than the folder's 16, and a word.
  std::string first;
  // Padding is passed over, because a hash with a count of 0 is dropped from the folder and would
  // not be met there a second time.
  for (const CountedHash &line : hashes) {
    if (line.count > 0 && first.empty()) first = HexOf(line.hash);
  }
  // Five and 27 digits make a whole hash of 32, in range FFFFF, which the folder cannot hold.
  const std::string other = "FFFFF" + std::string(27, 'A');
  WriteFile(root_ + "/more.txt", first + "\n" + other + ":9\n");
  WriteFile(root_ + "/words.txt", "password\n");
  for (const char *memory : {"", "4096"}) {
    SCOPED_TRACE(std::string("memory ") + (*memory ? memory : "default"));
    const ScopedEnvironment setting("LEXSIEVE_HASHES_MEMORY", *memory ? memory : nullptr);
    const BuildRun run = Build({root_ + "/store", root_ + "/more.txt", folder_, "--words",
                           root_ + "/words.txt"});
    ASSERT_EQ(run.status, kBuilt) << run.err;
    std::set<HashEntry> expected;
    for (const CountedHash &line : hashes) {
      if (line.count > 0) expected.insert(line.hash);
    }
    HashEntry parsed;
    Malformed why;
    ASSERT_TRUE(ParseHashLine(reinterpret_cast<const unsigned char *>(other.data()), other.size(),
                              &parsed, &why));
    expected.insert(parsed);
    expected.insert(NtHashOf(u"password"));
    StoreFields fields = {};
    EXPECT_EQ(CheckStoreBytes(ReadFile(root_ + "/store"), expected, &fields), "");
    EXPECT_EQ(fields.duplicates, 1u);
    EXPECT_EQ(fields.input_files, 3u);
    EXPECT_NE(run.out.find("read 1 range folder (16 files) and 2 files: "), std::string::npos)
        << run.out;
  }
}

// What each row does to a good folder of 16 files, and the refusal it gives.
struct FolderCase {
  const char *name;
  std::function<void(const std::string &folder)> change;
  std::string in_error;
};

// Reads the whole file and writes it back longer, so the lines already there stay first.
void Append(const std::string &path, const std::string &bytes) {
  WriteFile(path, ReadFile(path) + bytes);
}

// Each change is made to a freshly written folder, so rows do not affect one another and can stand
// in any order. The expected text is a part of the error output; where the folder's listing order
// may decide which name comes first, it stops short of that name's end.
const std::vector<FolderCase> &FolderCases() {
  static const std::vector<FolderCase> rows = {
      {"a file missing", [](const std::string &f) { unlink((f + "/0000A.txt").c_str()); },
       "ranges lacks 1 of the 16 range files, the first 0000A.txt: fetch the folder again with "
       "the corpus's downloader in its folder mode"},
      {"every file missing", [](const std::string &f) {
         const std::string command = "rm -f '" + f + "'/*";
         EXPECT_EQ(system(command.c_str()), 0);
       },
       "ranges lacks 16 of the 16 range files, the first 00000.txt"},
      {"an extra file", [](const std::string &f) { WriteFile(f + "/notes.txt", "fetched\n"); },
       "ranges holds 1 file that a range folder does not, the first notes.txt: a range folder "
       "holds only the files 00000.txt to 0000F.txt (move the others out)"},
      {"a misnamed file, and another",
       [](const std::string &f) {
         // After the rename 0000B.txt is missing too, yet the expected message is about the two
         // names that do not belong.
         rename((f + "/0000B.txt").c_str(), (f + "/0000B.txt.part").c_str());
         WriteFile(f + "/0000G.txt", "");
       },
       "holds 2 files that a range folder does not, the first 0000"},
      {"a file of a range past the folder's", [](const std::string &f) {
         // 0x10 is 16, the first range after the folder's last, 15: the name is well formed but
         // the range is not one of this folder's.
         WriteFile(f + "/00010.txt", "");
       },
       "holds 1 file that a range folder does not, the first 00010.txt"},
      {"a second spelling of one range", [](const std::string &f) {
         // Range 12 is spelt in capitals by WriteFolder, so on a file system that tells letter
         // cases apart this makes a second file for it.
         WriteFile(f + "/0000c.txt", ReadFile(f + "/0000C.txt"));
       },
       "(a second file for range 0000C, beside 0000"},
      {"a name with a control character", [](const std::string &f) {
         // The name holds an escape sequence that would clear a terminal; the message must show a
         // question mark in place of the escape character.
         WriteFile(f + "/x\x1b[2Jy", "");
       },
       "the first x?[2Jy:"},
      {"a folder in place of a file", [](const std::string &f) {
         unlink((f + "/0000F.txt").c_str());
         mkdir((f + "/0000F.txt").c_str(), 0755);
       },
       "0000F.txt: a directory"},
      {"a link to nothing", [](const std::string &f) {
         unlink((f + "/00003.txt").c_str());
         EXPECT_EQ(symlink("/nonexistent-range", (f + "/00003.txt").c_str()), 0);
       },
       "00003.txt: No such file or directory"},
      {"a pipe in place of a file", [](const std::string &f) {
         unlink((f + "/00004.txt").c_str());
         // Opening a pipe for reading waits for a writer, so a builder that did not look at the
         // file's type first would hang here instead of failing.
         EXPECT_EQ(mkfifo((f + "/00004.txt").c_str(), 0644), 0);
       },
       "00004.txt: not a regular file"},
      {"an empty file among full ones", [](const std::string &f) { WriteFile(f + "/0000E.txt", ""); },
       "0000E.txt is empty, and other range files are not: its download did not finish; fetch the "
       "folder again"},
      {"the first file empty", [](const std::string &f) { WriteFile(f + "/00000.txt", ""); },
       "00000.txt is empty, and other range files are not"},
      {"every file empty", [](const std::string &f) {
         // Each file must be emptied under the spelling WriteFolder gave it. Writing 0000D.txt
         // beside 0000d.txt would add a second file for the range and bring another refusal.
         for (uint32_t r = 0; r < kFiles; ++r) {
           const std::string name = RangeFileName(r, 0);
           WriteFile(f + "/" + (r % 4 == 1 ? Lower(name) : name), "");
         }
       },
       "no hash in the inputs: every line was malformed, or the files are empty"},
      {"a file of something else", [](const std::string &f) {
         WriteFile(f + "/00006.txt", "<html>\n<body>rate limited</body>\n</html>\n");
       },
       "00006.txt: 3 of its 3 lines are no NT-hash lines (32 hex digits, optionally :COUNT; the "
       "first: lines 1, 2, 3): it is not the corpus's NTLM edition"},
      {"lines out of order", [](const std::string &f) {
         // 27 zeros are the lowest hash the range can have, so behind the file's other lines it is
         // out of order.
         Append(f + "/00007.txt", std::string(27, '0') + ":3\n");
       },
       "00007.txt:"},
      {"a line repeated", [](const std::string &f) {
         // The search starts before the final line feed and finds the one that ends the line
         // before, so the last line is copied whole: in "a\nb\n" it starts at index 2, finds index
         // 1 and copies "b\n". An equal hash is refused like a lower one.
         const std::string text = ReadFile(f + "/00008.txt");
         Append(f + "/00008.txt", text.substr(text.rfind('\n', text.size() - 2) + 1));
       },
       ": not above the line before it: a range file holds its hashes in ascending order, as the "
       "downloader writes them; fetch the folder again"},
      {"a whole hash of another range", [](const std::string &f) {
         // A line of 32 digits is a whole hash and names its own range, here 5, which contradicts
         // the 9 in the file's name.
         Append(f + "/00009.txt", "00005" + std::string(27, 'F') + ":2\n");
       },
       ": a hash of another range than the file's name gives: the folder's files are not the "
       "downloader's; fetch the folder again"},
      {"the SHA-1 edition's lines", [](const std::string &f) {
         // A SHA-1 hash has 40 hex digits, so without the five in the name its lines have 35,
         // where an NT hash leaves 27.
         WriteFile(f + "/00002.txt", std::string(35, 'A') + ":12\r\n" + std::string(35, 'B') + ":1\r\n");
       },
       "ranges holds SHA-1 hashes (the corpus's SHA-1 edition): the store needs its NTLM edition"},
  };
  return rows;
}

TEST_F(RangeFolderBuild, RefusesAFolderThatIsNotTheCorpusWholeAndWritesNothing) {
  const std::vector<CountedHash> hashes = RangeHashes(400, 3);
  for (const FolderCase &row : FolderCases()) {
    SCOPED_TRACE(row.name);
    // The folder is removed and written anew for each row, as the row before has damaged it.
    const std::string command = "rm -rf '" + folder_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
    mkdir(folder_.c_str(), 0755);
    WriteFolder(hashes);
    row.change(folder_);
    const BuildRun run = Build({root_ + "/store", folder_});
    EXPECT_EQ(run.status, kNotBuilt) << run.out;
    EXPECT_NE(run.err.find(row.in_error), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("store not written"), std::string::npos) << run.err;
    // Neither the store nor a working file may be left behind; since nothing is cleaned up between
    // rows, a file left by one would also fail those after it.
    EXPECT_EQ(Listing(), "ranges");
  }
}

// Folder counts run from 0 to 6, so a minimum of 7 drops all of the folder's lines; what remains
// is the hash raised to 40 by more.txt and the word, which has no count to fall short.
TEST_F(RangeFolderBuild, MinimumCountKeepsTheHashesSeenAtLeastSoOften) {
  const std::vector<CountedHash> hashes = RangeHashes(2000, 4);
  WriteFolder(hashes);
  // Beside the folder: a hash under the minimum in the folder and above it here (the largest
  // count counts), a line without a count (1), and words, which are kept whatever the minimum.
  std::string low;
  for (const CountedHash &line : hashes) {
    if (line.count == 1 && low.empty()) low = HexOf(line.hash);
  }
  WriteFile(root_ + "/more.txt", low + ":40\n" + "FFFFF" + std::string(27, '1') + "\n");
  WriteFile(root_ + "/words.txt", "Summer2024\n");
  for (uint64_t minimum : {1, 2, 4, 7}) {
    SCOPED_TRACE("--min-count " + std::to_string(minimum));
    std::vector<std::string> arguments = {root_ + "/store", folder_, root_ + "/more.txt",
                                          "--words", root_ + "/words.txt"};
    // A minimum of 1 is tested by leaving the option out; the header must hold 1 all the same.
    if (minimum > 1) {
      arguments.push_back("--min-count");
      arguments.push_back(std::to_string(minimum));
    }
    const BuildRun run = Build(arguments);
    ASSERT_EQ(run.status, kBuilt) << run.err;
    std::set<HashEntry> expected;
    uint64_t below = 0;
    for (const CountedHash &line : hashes) {
      if (line.count >= minimum) expected.insert(line.hash);
      // Padding is not counted as below the minimum. The folder's line for low is counted from a
      // minimum of 2 on, although the hash itself is kept through its count of 40.
      below += line.count > 0 && line.count < minimum;
    }
    HashEntry parsed;
    Malformed why;
    const std::string plain = "FFFFF" + std::string(27, '1');
    ASSERT_TRUE(ParseHashLine(reinterpret_cast<const unsigned char *>(low.data()), low.size(),
                              &parsed, &why));
    expected.insert(parsed);
    // From here parsed holds the hash of the line without a count. It counts 1, so it is kept at a
    // minimum of 1 and adds to below at the higher ones.
    ASSERT_TRUE(ParseHashLine(reinterpret_cast<const unsigned char *>(plain.data()),
                              plain.size(), &parsed, &why));
    if (minimum <= 1) {
      expected.insert(parsed);
    } else {
      ++below;
    }
    expected.insert(NtHashOf(u"Summer2024"));
    const std::string store = ReadFile(root_ + "/store");
    StoreFields fields = {};
    EXPECT_EQ(CheckStoreBytes(store, expected, &fields), "");
    // Two numbers of eight bytes side by side, at 192 to 199 and 200 to 207; these offsets must
    // follow the header's layout if it changes.
    EXPECT_EQ(Little(store, 192), minimum) << "the header's minimum count";
    EXPECT_EQ(Little(store, 200), below) << "the header's count of hashes below it";
    if (minimum > 1) {
      EXPECT_NE(run.out.find("minimum count " + Grouped(minimum) + ": " +
                             Counted(below, "hash", "hashes") + " below it dropped"),
                std::string::npos)
          << run.out;
    } else {
      EXPECT_EQ(run.out.find("minimum count"), std::string::npos) << run.out;
    }
  }
}

// 1000 lies above the highest count RangeHashes gives, 6, so no hash is left. That is refused
// rather than written as a store without entries, and the message groups the number as 1,000.
TEST_F(RangeFolderBuild, MinimumCountAboveEveryCountIsRefused) {
  WriteFolder(RangeHashes(100, 5));
  const BuildRun run = Build({root_ + "/store", folder_, "--min-count", "1000"});
  EXPECT_EQ(run.status, kNotBuilt);
  EXPECT_NE(run.err.find("no hash in the inputs with a count of at least 1,000"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Listing(), "ranges");
}

TEST(RangeNames, NameTheirRangeInEitherLetterCase) {
  struct NameCase {
    const char *name;
    bool range_file;
    uint32_t range;
  };
  // The rows that are refused each break one part of the form: more after the extension, four or
  // six digits, a letter past F, another extension, no dot, a leading space.
  const NameCase rows[] = {
      {"00000.txt", true, 0},        {"FFFFF.txt", true, 0xFFFFF},
      {"0a3F2.TXT", true, 0x0A3F2},  {"0A3F2.tXt", true, 0x0A3F2},
      {"0A3F2.txt.part", false, 0},  {"0A3F.txt", false, 0},
      {"0A3F22.txt", false, 0},      {"0G3F2.txt", false, 0},
      {"0A3F2.csv", false, 0},       {"0A3F2txt", false, 0},
      {" 0A3F2.txt", false, 0},      {"", false, 0},
  };
  for (const NameCase &row : rows) {
    SCOPED_TRACE(row.name);
    uint32_t range = 0;
    uint8_t spelling = 0;
    ASSERT_EQ(RangeOfName(row.name, &range, &spelling), row.range_file);
    if (!row.range_file) continue;
    EXPECT_EQ(range, row.range);
    // The spelling returned with the range keeps the letter case, so 0a3F2.TXT comes back exactly
    // so; the range alone would give the name in capitals, which a file system that tells cases
    // apart would not find.
    EXPECT_EQ(RangeFileName(range, spelling), row.name) << "spelt back as the folder spells it";
  }
}

}  // namespace
