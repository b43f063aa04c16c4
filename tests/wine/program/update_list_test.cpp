// lexsieve update-list FILE as its own process: the list it puts in place, the digest it prints,
// and what it refuses, leaving the list in place as it was and nothing beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/wine/program/lexsieve_program.h"
#include "tests/wine/program/word_list_files.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/other_names.h"
#include "tests/wine/support/word_list_test.h"
#include "tools/common/owners.h"
#include "tools/common/usage_status.h"

namespace {

using namespace std::string_literals;

const std::string kOldList = "Summer2024\nWinter2024\n";

class UpdateList : public WordListTest {
 protected:
  void SetUp() override { WriteWordList(kOldList); }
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
  EXPECT_NE(run.out.find("replaced " + WordListPath() +
                         ": 3 lines, 29 bytes; no password change had the list open\n"),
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

// ASCII text as UTF-16 in either byte order, with or without the byte-order mark.
std::string Utf16(const std::string &text, bool big_endian, bool mark) {
  std::string bytes = mark ? (big_endian ? "\xFE\xFF" : "\xFF\xFE") : "";
  for (char c : text) bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  return bytes;
}
const std::string kNotepadText = "Password1\r\nletmein\r\n";
std::string Utf16LeMark() { return WriteScratchFile("le-mark", Utf16(kNotepadText, false, true)); }
std::string Utf16BeMark() { return WriteScratchFile("be-mark", Utf16(kNotepadText, true, true)); }
std::string Utf16Le() { return WriteScratchFile("le", Utf16(kNotepadText, false, false)); }
std::string Utf16Be() { return WriteScratchFile("be", Utf16(kNotepadText, true, false)); }
std::string Utf16Odd() {
  return WriteScratchFile("odd", Utf16(kNotepadText, false, true) + "x");
}

// Sparse files: the sizes the module cannot use, made in a moment.
std::string Large(const char *name, unsigned long long size) {
  const std::string path = WriteScratchFile(name, "");
  return WriteLargeFile(path, size, "letmein\n", "\nsummer\n") ? path : "(not written)";
}
std::string FourGiB() { return Large("four-gib", 4ull << 30); }
std::string PastFourGiB() { return Large("past-four-gib", (4ull << 30) + 12); }

const RefusalCase kRefusals[] = {
    {"a file that is not there", &Missing, "cannot open"},
    {"an empty file", &Empty, "empty: with an empty list the module accepts every password"},
    // What Notepad's "Unicode" and Windows PowerShell 5.1 write, and UTF-16 without its mark.
    {"UTF-16 LE with a mark", &Utf16LeMark, "UTF-16 LE text, which the module matches no "
                                            "password against; convert it with lexsieve lint "
                                            "--fix OUT "},
    {"UTF-16 BE with a mark", &Utf16BeMark, "UTF-16 BE text"},
    {"UTF-16 LE without a mark", &Utf16Le, "UTF-16 LE text"},
    {"UTF-16 BE without a mark", &Utf16Be, "UTF-16 BE text"},
    {"UTF-16 of an odd number of bytes", &Utf16Odd, "UTF-16 LE text"},
    // The module reads the low 32 bits of the size: 0 here, and 12 bytes on the next row.
    {"a list of 4 GiB", &FourGiB,
     "4,294,967,296 bytes, 4 GiB or more: the module reads only the low 32 bits of a list's "
     "size, 0, so it would take the list for empty"},
    {"a list of 4 GiB and 12 bytes", &PastFourGiB, "4,294,967,308 bytes, 4 GiB or more"},
    {"a folder", &Folder, "cannot open"},
    // The device stands for a file that never ends: the list check takes regular files only.
    {"a device", [] { return std::string("NUL"); }, "cannot open"},
};

TEST_F(UpdateList, RefusesWhatIsNoWordListAndChangesNothing) {
  for (const RefusalCase &row : kRefusals) {
    SCOPED_TRACE(row.name);
    const std::string file = row.file();
    SCOPED_TRACE(file);
    const ProgramRun run = RunLexsieve("update-list \"" + file + "\"");
    EXPECT_EQ(run.exit_code, 1u) << run.out << run.err;
    EXPECT_NE(run.err.find(row.in_error), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing changed"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(WordListPath()), kOldList);
    EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())), "[allwords]");
    DeleteFileA(file.c_str());  // the sparse files are large to the eye
  }
}

// A 32-bit process, as the 32-bit LSA, cannot map 3 GiB whole: update-list tries the module's
// own open and mapping in a process of its architecture, and refuses the list.
TEST_F(UpdateList, RefusesAListTheModuleCannotMap) {
#ifdef _WIN64
  GTEST_SKIP() << "a 64-bit process maps 3 GiB whole; the sizes it cannot use are 4 GiB and more";
#endif
  const std::string file = Large("three-gib", 3ull << 30);
  const RemovedAtEnd removed{file};
  const ProgramRun run = RunLexsieve("update-list " + file);
  EXPECT_EQ(run.exit_code, 1u) << run.out << run.err;
  // Wine creates the mapping object and fails the view; Windows may refuse the object (event 3).
  EXPECT_NE(run.err.find("the module could not use it: it cannot map it ("), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("and accepts every password and writes event 4 (\"Cannot map "
                         "dictionary file\")"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("nothing changed"), std::string::npos) << run.err;
  EXPECT_EQ(ReadWholeFile(WordListPath()), kOldList);
  EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())), "[allwords]");
}

// An hourly task that finds nothing new renames nothing: the list stays the very file it was.
TEST_F(UpdateList, AListWithTheSameBytesIsUnchanged) {
  const std::string before = FileIdentityOf(WordListPath());
  const std::string file = WriteScratchFile("same-list", kOldList);
  const ProgramRun run = RunLexsieve("update-list " + file);
  EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
  EXPECT_NE(run.out.find("unchanged " + WordListPath() + ": 2 lines, 22 bytes, the same bytes as " +
                         file + "\n"),
            std::string::npos)
      << run.out;
  // sha256sum of "Summer2024\nWinter2024\n".
  EXPECT_NE(run.out.find("\nsha256 "
                         "06414cdad65529df6333018c0c60916a642a3c01b99f3a593e75c0113ac45292\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(FileIdentityOf(WordListPath()), before) << "the list was replaced";
  EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())), "[allwords]");
}

// FILE that is the list itself, however it is spelt, is the list in place: unchanged, at once,
// where the copy's rename would wait for the reading of FILE to end, and never see it end.
TEST_F(UpdateList, TheListItselfUnderAnotherNameIsUnchanged) {
  const std::string before = FileIdentityOf(WordListPath());
  ForEachOtherSpelling(WordListPath(), [&](const std::string &file) {
    const ProgramRun run = RunLexsieve("update-list \"" + file + "\"");
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    EXPECT_NE(run.out.find("unchanged " + WordListPath() + ": 2 lines, 22 bytes, " + file +
                           " is this file under another name\n"),
              std::string::npos)
        << run.out << run.err;
    EXPECT_EQ(ReadWholeFile(WordListPath()), kOldList);
    EXPECT_EQ(FileIdentityOf(WordListPath()), before) << "the list was replaced";
    EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())), "[allwords]");
  });
}

// --strict, for a scheduled task that must notice a bad edit: any lint warning refuses the list.
TEST_F(UpdateList, StrictRefusesAListWithLintWarnings) {
  const struct {
    const char *name;
    std::string list;
    DWORD status;
  } rows[] = {
      {"a duplicate", "letmein\npassword\nletmein\n", 1},
      {"CR LF line ends", "letmein\r\npassword\r\n", 1},
      {"a clean list", "letmein\npassword\n", 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    WriteWordList(kOldList);
    const std::string file = WriteScratchFile("strict-list", row.list);
    const ProgramRun run = RunLexsieve("update-list --strict " + file);
    EXPECT_EQ(run.exit_code, row.status) << run.out << run.err;
    if (row.status == 0) {
      EXPECT_EQ(ReadWholeFile(WordListPath()), row.list);
      continue;
    }
    EXPECT_NE(run.err.find("(above), and --strict takes a clean list only; mend it with lexsieve "
                           "lint --fix OUT " + file + "; nothing changed"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadWholeFile(WordListPath()), kOldList);
    EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())), "[allwords]");
  }
}

// The id of a process that has ended: the owner of a copy a killed update-list left.
DWORD EndedProcessId() {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  char line[] = "cmd /c exit";
  if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &started)) {
    return 0;
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return started.dwProcessId;
}

// A killed update-list leaves its copy beside the list; the next one removes the copies of runs
// that have ended, and leaves those of runs that go on.
TEST_F(UpdateList, RemovesTheCopiesOfRunsThatEnded) {
  const DWORD ended = EndedProcessId();
  ASSERT_NE(ended, 0u);
  const std::string dead = WordListPath() + "." + std::to_string(ended) + "-0.new";
  const std::string alive = WordListPath() + "." + std::to_string(GetCurrentProcessId()) + "-3.new";
  const std::string not_a_copy = WordListPath() + ".backup.new";
  const RemovedAtEnd removed{not_a_copy, alive};
  for (const std::string &path : {dead, alive, not_a_copy}) {
    ASSERT_TRUE(WriteWholeFile(path, kOldList)) << path;
  }
  const std::string file = WriteScratchFile("after-kill", "letmein\n");
  const ProgramRun run = RunLexsieve("update-list " + file);
  EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
  EXPECT_NE(run.out.find("removed " + dead + ", left by an update-list that did not finish\n"),
            std::string::npos)
      << run.out;
  const std::string base = "allwords.";
  EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())),
            Joined({"allwords", alive.substr(alive.rfind('\\') + 1),
                    not_a_copy.substr(not_a_copy.rfind('\\') + 1)}));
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
  bool by_hand;               // refused by update-list: copied into place as by hand
};

const NulListCase kNulLists[] = {
    {"a NUL byte in the first line", "a\0b\nletmein\n"s, ": 2 lines",
     "refused line 2 of the list", false},
    {"NUL bytes in every line", "a\0\nb\0\n"s, ": 2 lines", nullptr, false},
    {"a NUL byte alone", "\0"s, ": 1 line", nullptr, false},
    {"UTF-16 LE with a mark", Utf16(kNotepadText, false, true), ": 2 lines", nullptr, true},
    // The last byte, half a character, is a line of its own ("x") for lint.
    {"UTF-16 BE without a mark, odd size", Utf16(kNotepadText, true, false) + "x", ": 3 lines",
     nullptr, true},
};

// update-list --as-is places a list with NUL bytes as it places any other (lint warns of them),
// and status, which reads each of its lines to choose one for the self-check, comes to an end on it,
// as on a UTF-16 list put in place by hand.
TEST_F(UpdateList, StatusEndsOnAListWithNulBytes) {
  for (const NulListCase &row : kNulLists) {
    SCOPED_TRACE(row.name);
    if (row.by_hand) {
      WriteWordList(row.list);
    } else {
      const std::string file = WriteScratchFile("nul-list", row.list);
      const ProgramRun update = RunLexsieve("update-list --as-is " + file);
      EXPECT_EQ(update.exit_code, 0u) << update.out << update.err;
      EXPECT_NE(update.out.find("warning: NUL byte"), std::string::npos) << update.out;
      EXPECT_NE(update.out.find(": note: put in place as it is (--as-is): "), std::string::npos)
          << update.out;
    }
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

// Lines that, as their author reads them, the module would never refuse: by default the list is
// refused with the command that mends it, and nothing changes. What refuses more but never less
// than was written (CR LF's empty lines, a duplicate, a line of 256 bytes) goes in, one line said
// for each kind.
struct MisreadCase {
  const char *name;
  std::string list;
  DWORD status;
  std::string in_err;  // for a refusal
  bool fix_mends;      // lint --fix mends it
};

const std::string kNotepadUtf8 = "\xEF\xBB\xBFpassword\r\nletmein\r\n";

const MisreadCase kMisreadLists[] = {
    {"Notepad's UTF-8: a byte-order mark and CR LF", kNotepadUtf8, 1,
     "it takes the byte-order mark as part of the first line, which no password then matches",
     true},
    {"a line in UTF-8", "caf\xC3\xA9\nwinter\n", 1, "it compares 1 line in UTF-8 as the other "
                                                       "characters their bytes are", true},
    {"a NUL byte in a line", "a\0b\nwinter\n"s, 1,
     "1 line with a NUL byte match no password, which ends at its first zero byte", false},
    {"a line of 300 bytes", std::string(300, 'x') + "\nwinter\n", 1,
     "1 line longer than 256 bytes match no password", false},
    {"CR LF line ends", "letmein\r\nwinter\r\n", 0, "", false},
    {"duplicates", "letmein\nwinter\nletmein\nwinter\nletmein\n", 0, "", false},
    {"a line of 256 bytes", std::string(256, 'x') + "\nwinter\n", 0, "", false},
};

TEST_F(UpdateList, RefusesByDefaultALineTheModuleReadsOtherwise) {
  for (const MisreadCase &row : kMisreadLists) {
    SCOPED_TRACE(row.name);
    WriteWordList(kOldList);
    const std::string file = WriteScratchFile("misread-list", row.list);
    const ProgramRun run = RunLexsieve("update-list " + file);
    EXPECT_EQ(run.exit_code, row.status) << run.out << run.err;
    if (row.status == 0) {
      EXPECT_EQ(ReadWholeFile(WordListPath()), row.list);
      EXPECT_EQ(run.err, "");
      // The note, at most one line for each kind of finding, then what was replaced.
      size_t warnings = 0;
      for (size_t at = run.out.find(": warning: "); at != std::string::npos;
           at = run.out.find(": warning: ", at + 1)) {
        ++warnings;
      }
      EXPECT_LE(warnings, 2u) << run.out;
      continue;
    }
    EXPECT_NE(run.err.find("lexsieve: update-list: " + file + ": as its author reads it, some "
                           "line would never be refused: the module reads it otherwise ("),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(row.in_err), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("lexsieve lint --fix OUT " + file) != std::string::npos, row.fix_mends)
        << run.err;
    EXPECT_NE(run.err.find("lexsieve update-list --as-is " + file + " puts it in place as it is; "
                           "nothing changed\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadWholeFile(WordListPath()), kOldList) << "nothing changed";
    EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())), "[allwords]");
    EXPECT_EQ(Screen(L"Summer2024"), FALSE) << "the module reads the old list";
  }
}

// --fix puts in place the very copy lint --fix writes, and prints the SHA-256 status shows.
TEST_F(UpdateList, FixPutsInPlaceTheCopyLintFixWrites) {
  const std::string file = WriteScratchFile("notepad-list", kNotepadUtf8 + "caf\xC3\xA9\r\n");
  const std::string out = file + ".fixed";
  DeleteFileA(out.c_str());
  const ProgramRun lint = RunLexsieve("lint --fix " + out + " " + file);
  ASSERT_EQ(lint.exit_code, 1u) << lint.err;
  const std::string fixed = ReadWholeFile(out);
  EXPECT_EQ(fixed, "password\nletmein\ncaf\xE9\n");
  DeleteFileA(out.c_str());

  const ProgramRun run = RunLexsieve("update-list --fix " + file);
  EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
  EXPECT_EQ(ReadWholeFile(WordListPath()), fixed);
  EXPECT_EQ(ReadWholeFile(file), kNotepadUtf8 + "caf\xC3\xA9\r\n") << "FILE itself is left";
  EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())), "[allwords]");
  const size_t at = run.out.find("\nsha256 ");
  ASSERT_NE(at, std::string::npos) << run.out;
  const std::string sha256 = run.out.substr(at + 8, 64);
  const ProgramRun status = RunLexsieve("status");
  EXPECT_NE(status.out.find("SHA-256 " + sha256), std::string::npos) << status.out;
  EXPECT_EQ(Screen(L"password"), FALSE) << "the first line is refused as written";
  EXPECT_EQ(Screen(L"caf\x00E9"), FALSE) << "and the line that was UTF-8";
  EXPECT_EQ(Screen(L""), TRUE) << "no CR LF is left to hold the empty password";

  // What lint --fix cannot mend is refused again, unless --as-is says to put it in as it is.
  const std::string nul = WriteScratchFile("nul-list", "\xEF\xBB\xBF" "a\0b\nwinter\n"s);
  WriteWordList(kOldList);
  const ProgramRun kept = RunLexsieve("update-list --fix " + nul);
  EXPECT_EQ(kept.exit_code, 1u) << kept.out << kept.err;
  EXPECT_NE(kept.err.find("lint --fix keeps these lines as they are"), std::string::npos)
      << kept.err;
  EXPECT_EQ(ReadWholeFile(WordListPath()), kOldList);
  const ProgramRun as_is = RunLexsieve("update-list --fix --as-is " + nul);
  EXPECT_EQ(as_is.exit_code, 0u) << as_is.out << as_is.err;
  EXPECT_EQ(ReadWholeFile(WordListPath()), "a\0b\nwinter\n"s);
  EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())), "[allwords]");
}

// The copies of --fix in the temporary folder, where it writes them apart from the list.
std::vector<std::string> FixedCopies() {
  char directory[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, directory);
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const UniqueSearch search(
      FindFirstFileA((std::string(directory) + "lexsieve-update-list.*.fixed").c_str(), &found));
  if (!search) return names;
  do {
    names.push_back(found.cFileName);
  } while (FindNextFileA(search.get(), &found));
  std::sort(names.begin(), names.end());
  return names;
}

// The fixed copy goes however the run ends: the list placed from it, left as it was, or refused.
TEST_F(UpdateList, FixTakesItsFixedCopyAwayHoweverItEnds) {
  const std::vector<std::string> before = FixedCopies();
  struct Row {
    const char *name;
    std::string list;
    unsigned exit_code;
    const char *said;  // in what it printed
  };
  const Row kRows[] = {
      {"placed", "\xEF\xBB\xBF" "password\r\n", 0, "replaced "},
      // Its fixed copy holds what the first row put in place.
      {"unchanged", "\xEF\xBB\xBF" "password\r\n", 0, "unchanged "},
      // lint --fix keeps a NUL byte, which update-list then refuses.
      {"refused", "a\0b\n"s, 1, "; nothing changed"},
  };
  for (const Row &row : kRows) {
    SCOPED_TRACE(row.name);
    const std::string file = WriteScratchFile("fix-then-gone", row.list);
    const ProgramRun run = RunLexsieve("update-list --fix " + file);
    EXPECT_EQ(run.exit_code, row.exit_code) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(row.said), std::string::npos) << run.out << run.err;
    EXPECT_EQ(Joined(FixedCopies()), Joined(before)) << "a fixed copy left in the temporary folder";
    DeleteFileA(file.c_str());
  }
  EXPECT_EQ(ReadWholeFile(WordListPath()), "password\n");
}

// --as-is puts the list in place unchanged and says what the module makes of it; status's
// self-check then screens a line whose match depends on none of that, or says it cannot.
TEST_F(UpdateList, AsIsPutsTheListInPlaceAndSaysWhatTheModuleMakesOfIt) {
  const std::string file = WriteScratchFile("as-is-list", kNotepadUtf8);
  const ProgramRun run = RunLexsieve("update-list --as-is " + file);
  EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
  EXPECT_EQ(ReadWholeFile(WordListPath()), kNotepadUtf8);
  EXPECT_NE(run.out.find(file + ": note: put in place as it is (--as-is): it takes the "
                                "byte-order mark as part of the first line, which no password "
                                "then matches\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Screen(L"password"), TRUE) << "the module reads the mark as part of the line";
  const ProgramRun status = RunLexsieve("status");
  EXPECT_NE(status.out.find("ok: self-check: the installed module refused line 3 of the list "
                            "(the first that a password typed as written matches"),
            std::string::npos)
      << status.out;

  const std::string misread =
      WriteScratchFile("misread-only", "\xEF\xBB\xBF" "abc\n\xC3\xA9t\xC3\xA9\n");
  ASSERT_EQ(RunLexsieve("update-list --as-is " + misread).exit_code, 0u);
  const ProgramRun told = RunLexsieve("status");
  EXPECT_NE(told.out.find("warning: self-check: the installed module refused line 1 of the list "
                          "(as the module counts lines) and accepted a random password not in "
                          "the list, but no line of the list is matched as its author reads it"),
            std::string::npos)
      << told.out;

  const ProgramRun both = RunLexsieve("update-list --strict --as-is " + file);
  EXPECT_EQ(both.exit_code, DWORD(kUsageError)) << both.err;
}

}  // namespace
