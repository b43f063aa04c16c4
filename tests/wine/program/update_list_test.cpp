// lexsieve update-list FILE as its own process: the list it puts in place, the digest it prints,
// and what it refuses, leaving the list in place as it was and nothing beside it.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine/program/lexsieve_program.h"
#include "tests/wine/program/word_list_files.h"
#include "tests/wine/support/module_under_test.h"
#include "tools/common/owners.h"

namespace {

using namespace std::string_literals;

const std::string kOldList = "Summer2024\nWinter2024\n";

class UpdateList : public testing::Test {
 protected:
  void SetUp() override { WriteWordList(kOldList); }
  void TearDown() override { DeleteWordList(); }
};

// The digest of the new list, from coreutils' sha256sum, and the lint findings on it.
TEST_F(UpdateList, PutsTheFileInPlaceAndPrintsItsDigest) {
  const std::string list = "password\r\nletmein\r\npassword\r\n";
  const std::string file = WriteScratchFile("new-list", list);
  const ProgramRun run = RunLexsieve("update-list \"" + file + "\"");
  EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
  EXPECT_EQ(ReadWholeFile(WordListPath()), list);
  const char kDigest[] = "70f440ff40f30ff3362ec06ff9b410193abbde00563fe7d7f69ca1c20afe5a9a";
  EXPECT_NE(run.out.find("\nsha256 " + std::string(kDigest) + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(file + ":3: warning: duplicate of line 1"), std::string::npos)
      << "lint's warnings are printed: " << run.out;
  EXPECT_NE(run.out.find("replaced " + WordListPath() + ": 3 lines, 29 bytes"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())), "[allwords]");
  EXPECT_EQ(Screen(L"letmein"), FALSE) << "the module reads the new list";
  EXPECT_EQ(Screen(L"Summer2024"), TRUE) << "and no longer the old one";
}

TEST_F(UpdateList, PutsAFirstListInPlace) {
  DeleteWordList();
  const std::string file = WriteScratchFile("first-list", "letmein\n");
  const ProgramRun run = RunLexsieve("update-list " + file);
  EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
  EXPECT_EQ(ReadWholeFile(WordListPath()), "letmein\n");
  EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())), "[allwords]");
}

struct RefusalCase {
  const char *name;
  std::string (*file)();  // the FILE argument, made ready
  const char *in_error;
};

std::string Missing() { return WriteScratchFile("gone", "x\n").append(".not-there"); }
std::string Empty() { return WriteScratchFile("empty-list", ""); }
std::string Folder() {
  char directory[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, directory);
  CreateDirectoryA((std::string(directory) + "a-folder").c_str(), nullptr);
  return std::string(directory) + "a-folder";
}

const RefusalCase kRefusals[] = {
    {"a file that is not there", &Missing, "cannot open"},
    {"an empty file", &Empty, "empty: with an empty list the module accepts every password"},
    {"a folder", &Folder, "cannot open"},
    // The device stands for a file that never ends: the list check takes regular files only.
    {"a device", [] { return std::string("NUL"); }, "cannot open"},
};

TEST_F(UpdateList, RefusesWhatIsNoWordListAndChangesNothing) {
  for (const RefusalCase &row : kRefusals) {
    SCOPED_TRACE(row.name);
    const std::string file = row.file();
    const ProgramRun run = RunLexsieve("update-list \"" + file + "\"");
    EXPECT_EQ(run.exit_code, 1u) << run.out << run.err;
    EXPECT_NE(run.err.find(row.in_error), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing changed"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(WordListPath()), kOldList);
    EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())), "[allwords]");
  }
}

// A FILE that another program is writing is not taken half written.
TEST_F(UpdateList, RefusesAFileHeldOpenForWriting) {
  const std::string file = WriteScratchFile("being-written", "letmein\n");
  UniqueFile writer(CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(writer);
  const ProgramRun run = RunLexsieve("update-list " + file);
  EXPECT_EQ(run.exit_code, 1u) << run.out << run.err;
  EXPECT_NE(run.err.find("nothing changed"), std::string::npos) << run.err;
  EXPECT_EQ(ReadWholeFile(WordListPath()), kOldList);
  EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())), "[allwords]");
}

struct NulListCase {
  const char *name;
  std::string list;
  const char *in_status;      // what status says of the list
  const char *in_self_check;  // and of the line its self-check screened, if any
};

const NulListCase kNulLists[] = {
    {"a NUL byte in the first line", "a\0b\nletmein\n"s, ": 2 lines",
     "refused line 2 of the list"},
    {"NUL bytes in every line", "a\0\nb\0\n"s, ": 2 lines", nullptr},
    {"a NUL byte alone", "\0"s, ": 1 line", nullptr},
};

// update-list places a list with NUL bytes as it places any other (lint warns of them), and
// status, which reads each of its lines to choose one for the self-check, comes to an end on it.
TEST_F(UpdateList, StatusEndsOnAListWithNulBytes) {
  for (const NulListCase &row : kNulLists) {
    SCOPED_TRACE(row.name);
    const std::string file = WriteScratchFile("nul-list", row.list);
    const ProgramRun update = RunLexsieve("update-list " + file);
    EXPECT_EQ(update.exit_code, 0u) << update.out << update.err;
    EXPECT_NE(update.out.find("warning: NUL byte"), std::string::npos) << update.out;
    ASSERT_EQ(ReadWholeFile(WordListPath()), row.list);
    for (const char *arguments : {"status", "status --json"}) {
      SCOPED_TRACE(arguments);
      const ProgramRun status = RunLexsieve(arguments);
      ASSERT_TRUE(status.started);
      EXPECT_NE(status.out.find(row.in_status), std::string::npos) << status.out << status.err;
      if (row.in_self_check != nullptr) {
        EXPECT_NE(status.out.find(row.in_self_check), std::string::npos) << status.out;
      }
    }
  }
}

}  // namespace
