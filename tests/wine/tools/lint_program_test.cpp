// lexsieve.exe lint run as an administrator runs it on a word list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wine/support/files.h"
#include "tests/wine/support/other_names.h"
#include "tests/wine/support/program_run.h"
#include "tools/common/counts.h"
#include "tools/common/owners.h"
#include "tools/lexsieve/lint_verb.h"
#include "tools/word_list/list_file_check.h"
#include "tools/word_list/tests/sparse_list_sizes.h"

namespace {

std::string Lint(const std::string &arguments) {
  return std::string("\"") + LEXSIEVE_PROGRAM + "\" lint " + arguments;
}

// The names in the scratch directory that start with prefix.
std::vector<std::string> NamesStartingWith(const std::string &directory, const std::string &prefix) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((directory + prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

// ASCII text as UTF-16 in either byte order, with or without the byte-order mark.
std::string Utf16(const std::string &text, bool big_endian, bool mark) {
  std::string bytes = mark ? (big_endian ? "\xFE\xFF" : "\xFF\xFE") : "";
  for (char c : text) bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  return bytes;
}

const char kUtf16Fix[] = ": the module compares the password's ANSI bytes with the list's, and a "
                         "password ends at its first zero byte, so no line of it matches; write a "
                         "code page 1252 copy with lexsieve lint --fix OUT NAME and put that in "
                         "place";

struct LintCase {
  const char *name;
  const char *file;
  std::string list;
  DWORD exit_code;
  std::string line;  // a line the report must hold, NAME standing for the list's path
};

const LintCase kCases[] = {
    {"clean list", "clean.txt", "winter\nsummer\n", 0, "NAME: note: 2 lines, 14 bytes, LF line ends"},
    {"CR LF list", "notepad.txt", "winter\r\nsummer\r\n", 1,
     "NAME: warning: CR LF line ends: the module ends a line at each CR and at each LF, so each "
     "CR LF holds an empty line and the empty password is refused"},
    {"duplicate", "twice.txt", "winter\nsummer\nwinter\n", 1,
     "NAME:3: warning: duplicate of line 1"},
    {"empty list", "empty.txt", "", 1,
     "NAME: warning: the list is empty: the module writes event 2 (\"Dictionary file is empty\") "
     "and accepts every password"},
    {"NUL byte", "zero-byte.txt", std::string("a\0b\nletmein\n", 12), 1,
     "NAME:1: warning: NUL byte: a password ends at its first zero byte, so this line never "
     "matches"},
    // The one warning of a UTF-16 list, after the lines of its text.
    {"UTF-16 LE with a mark", "le-mark.txt", Utf16("winter\r\nsummer\r\n", false, true), 1,
     "NAME: note: 2 lines, 34 bytes, CR LF line ends\nNAME: warning: UTF-16 LE text" +
         std::string(kUtf16Fix)},
    {"UTF-16 BE with a mark", "be-mark.txt", Utf16("winter\r\nsummer\r\n", true, true), 1,
     "NAME: warning: UTF-16 BE text" + std::string(kUtf16Fix)},
    {"UTF-16 LE without a mark", "le.txt", Utf16("winter\nsummer\n", false, false), 1,
     "NAME: warning: UTF-16 LE text (told by its zero bytes: it has no byte-order mark)" +
         std::string(kUtf16Fix)},
    {"UTF-16 BE without a mark", "be.txt", Utf16("winter\nsummer\n", true, false), 1,
     "NAME: warning: UTF-16 BE text (told by its zero bytes: it has no byte-order mark)" +
         std::string(kUtf16Fix)},
    {"UTF-16 of an odd number of bytes", "odd.txt", Utf16("winter\n", false, true) + "x", 1,
     "NAME: warning: UTF-16 LE text, with an odd number of bytes" + std::string(kUtf16Fix)},
};

std::string Named(const std::string &line, const std::string &path) {
  std::string text = line;
  for (size_t at = text.find("NAME"); at != std::string::npos; at = text.find("NAME", at)) {
    text.replace(at, 4, path);
    at += path.size();
  }
  return text + "\n";
}

TEST(LintProgram, ReportsAndExitsByWhatItFound) {
  for (const LintCase &row : kCases) {
    SCOPED_TRACE(row.name);
    const std::string path = WriteScratchFile(row.file, row.list);
    const ProgramRun run = RunProgram(Lint("\"" + path + "\""), "");
    ASSERT_TRUE(run.started) << LEXSIEVE_PROGRAM;
    EXPECT_EQ(run.exit_code, row.exit_code) << "exit status; output:\n" << run.out;
    EXPECT_NE(run.out.find(Named(row.line, path)), std::string::npos)
        << "got:\n" << run.out << "expected a line:\n" << Named(row.line, path);
    if (std::string(row.name).find("UTF-16") == 0) {
      EXPECT_EQ(run.out.find("NUL"), std::string::npos) << "one warning only: " << run.out;
    }
    DeleteFileA(path.c_str());
  }
}

// What Notepad's "Unicode" and Windows PowerShell 5.1 write becomes a list the module can use.
TEST(LintProgram, FixConvertsAUtf16List) {
  const struct {
    const char *name;
    std::string list;
    std::string copy;
  } rows[] = {
      {"LE with a mark", Utf16("caf\xE9\r\nwinter\r\nwinter\r\n", false, true),
       "caf\xE9\nwinter\n"},
      {"BE without a mark", Utf16("winter\nsummer", true, false), "winter\nsummer"},
      {"odd number of bytes", Utf16("winter\n", false, true) + "x", "winter\nx"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = WriteScratchFile("unicode.txt", row.list);
    const std::string copy = path + ".fixed";
    const ProgramRun run = RunProgram(Lint("--fix \"" + copy + "\" \"" + path + "\""), "");
    EXPECT_EQ(run.exit_code, 1u) << "the warning about the list itself; output:\n" << run.out;
    EXPECT_EQ(ReadWholeFile(copy), row.copy) << run.out << run.err;
    EXPECT_EQ(ReadWholeFile(path), row.list) << "the list itself was changed";
    const ProgramRun again = RunProgram(Lint("\"" + copy + "\""), "");
    EXPECT_EQ(again.exit_code, 0u) << "the copy is clean:\n" << again.out;
    DeleteFileA(path.c_str());
    DeleteFileA(copy.c_str());
  }
}

// Progress goes to standard error only when it is a console: a run long enough to show it
// leaves a redirected standard error empty, so that logs and scripts stay clean. (Whether it is
// drawn at a console is shown natively, with a console of the test's own: wine gives a test no
// console that it can read back.)
TEST(LintProgram, ALongRunLeavesRedirectedErrorsClean) {
  const std::string path = WriteScratchFile("long-run.txt", "");
  // A sparse list, doubled until its check takes longer than a run that shows no progress at
  // all (how long depends on the machine); each run's standard error must be empty.
  ULONGLONG took = 0;
  for (unsigned long long size = 1ull << 27;
       took <= ProgressMeter::kQuietMilliseconds && size <= (1ull << 31); size *= 2) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(WriteLargeFile(path, size, "winter\n", "\nsummer\n"));
    const ULONGLONG started = GetTickCount64();
    const ProgramRun run = RunProgram(Lint("\"" + path + "\""), "");
    took = GetTickCount64() - started;
    EXPECT_NE(run.out.find(path + ": note: 3 lines, " + Grouped(size) + " bytes, LF line ends\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");
  }
  DeleteFileA(path.c_str());
  EXPECT_GT(took, ProgressMeter::kQuietMilliseconds) << "no run took long enough to show progress";
}

TEST(LintProgram, AMissingListIsExitStatusTwo) {
  const ProgramRun run = RunProgram(Lint("C:\\no\\such\\allwords"), "");
  EXPECT_EQ(run.exit_code, 2u) << run.out;
  EXPECT_NE(run.err.find("C:\\no\\such\\allwords: error: cannot open"), std::string::npos)
      << "got: " << run.err;
}

TEST(LintProgram, FixWritesTheNormalisedCopy) {
  const std::string path = WriteScratchFile("fix-me.txt", "\xEF\xBB\xBFone\r\ntwo\r\none\r\ncaf\xC3\xA9\r\n");
  const std::string copy = path + ".fixed";
  const RemovedAtEnd removed{copy, path};
  const ProgramRun run = RunProgram(Lint("--fix \"" + copy + "\" \"" + path + "\""), "");
  EXPECT_EQ(run.exit_code, 1u) << "warnings about the list itself; output:\n" << run.out;
  EXPECT_EQ(ReadWholeFile(copy), "one\ntwo\ncaf\xE9\n") << "the copy";
  EXPECT_EQ(ReadWholeFile(path), "\xEF\xBB\xBFone\r\ntwo\r\none\r\ncaf\xC3\xA9\r\n")
      << "the list itself was changed";
  const std::string directory = path.substr(0, path.rfind('\\') + 1);
  EXPECT_EQ(NamesStartingWith(directory, "fix-me.txt").size(), 2u) << "a temporary file was left";
}

// --fix given the list itself under another name is refused, and the list stays as it was.
TEST(LintProgram, FixRefusesTheListUnderAnyOfItsNames) {
  const std::string list_bytes = "winter\r\nsummer\r\nwinter\r\n";
  const std::string path = WriteScratchFile("same-list.txt", list_bytes);
  const std::string directory = path.substr(0, path.rfind('\\') + 1);
  const std::string hard_link = directory + "same-list-link.txt";
  const RemovedAtEnd removed{path, hard_link};
  ASSERT_TRUE(CreateHardLinkA(hard_link.c_str(), path.c_str(), nullptr)) << GetLastError();
  char previous_directory[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous_directory);
  ASSERT_TRUE(SetCurrentDirectoryA(directory.c_str()));
  std::string forward = path;
  for (char &c : forward) c = c == '\\' ? '/' : c;
  const std::string z_path = ZDrivePath(path);
  ASSERT_FALSE(z_path.empty()) << "wine_get_unix_file_name";
  const struct {
    const char *name;
    std::string out;
  } cases[] = {
      {"relative", "same-list.txt"},
      {"dot backslash", ".\\same-list.txt"},
      {"absolute", path},
      {"forward slashes", forward},
      {"another letter case", Upper(path)},
      {"Z: drive", z_path},
      {"hard link", hard_link},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(std::string(row.name) + ": " + row.out);
    const ProgramRun run = RunProgram(Lint("--fix \"" + row.out + "\" same-list.txt"), "");
    EXPECT_EQ(run.exit_code, 2u) << run.out << run.err;
    EXPECT_NE(run.err.find("the copy must not overwrite the list it is made from"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadWholeFile(path), list_bytes) << "the list";
    EXPECT_EQ(NamesStartingWith(directory, "same-list").size(), 2u) << "a file was left behind";
  }
  SetCurrentDirectoryA(previous_directory);
}

// A copy that cannot take OUT's place (held open as the module holds the list it reads) fails
// whole: OUT as it was, and no temporary file.
TEST(LintProgram, ACopyThatCannotBeRenamedLeavesTheEarlierOne) {
  const std::string list = WriteScratchFile("held-copy-list.txt", "winter\r\nsummer\r\n");
  const std::string out = WriteScratchFile("held-copy.txt", "an older copy\n");
  const RemovedAtEnd removed{list, out};
  const std::string directory = list.substr(0, list.rfind('\\') + 1);
  const std::string command = Lint("--fix \"" + out + "\" \"" + list + "\"");
  {
    UniqueFile held(CreateFileA(out.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held) << GetLastError();
    const ProgramRun run = RunProgram(command, "");
    EXPECT_EQ(run.exit_code, 2u) << run.out;
    EXPECT_NE(run.err.find(out + ": error: cannot write the copy: "), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadWholeFile(out), "an older copy\n");
  EXPECT_EQ(NamesStartingWith(directory, "held-copy").size(), 2u) << "a temporary file was left";
  const ProgramRun run = RunProgram(command, "");
  EXPECT_EQ(run.exit_code, 1u) << "once the copy is no longer held: " << run.out;
  EXPECT_EQ(ReadWholeFile(out), "winter\nsummer\n");
}

TEST(LintProgram, RefusesWhatIsNotARegularFile) {
  for (const char *list : {"Z:\\dev\\zero", "Z:\\dev\\urandom", "NUL"}) {
    SCOPED_TRACE(list);
    const ProgramRun run = RunProgram(Lint(std::string("\"") + list + "\""), "");
    EXPECT_EQ(run.exit_code, 2u) << run.out;
    EXPECT_NE(run.err.find(std::string(list) + ": error: cannot open: "), std::string::npos)
        << run.err;
  }
}

// The program's file layer, in this process: the size it takes of a sparse list at the 4 GiB
// boundary, from which the size findings come (reading such a list whole would take minutes).
TEST(LintListFile, SizeOfASparseListAtTheFourGiBBoundary) {
  const std::string path = WriteScratchFile("sparse-list.txt", "");
  const RemovedAtEnd removed{path};
  for (const SparseListSize &row : kSparseListSizes) {
    SCOPED_TRACE(row.size);
    {
      UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
      ASSERT_TRUE(file) << GetLastError();
      LARGE_INTEGER end;
      end.QuadPart = LONGLONG(row.size);
      ASSERT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN));
      ASSERT_TRUE(SetEndOfFile(file.get())) << GetLastError();
    }
    ExpectSizeFinding(path, row);
  }
}

// While the list is read it is held with writes denied: no other program can change it under
// the reading.
TEST(LintListFile, NoOneWritesTheListWhileItIsRead) {
  const std::string path = WriteScratchFile("held-list.txt", "winter\nsummer\n");
  const RemovedAtEnd removed{path};
  {
    ListFile list;
    ASSERT_TRUE(list.Open(path)) << list.error();
    UniqueFile writer(CreateFileA(path.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(writer) << "opened for writing while the list was read";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    // Readers, the module among them, still open it.
    UniqueFile reader(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(reader) << GetLastError();
  }
  UniqueFile writer(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_TRUE(writer) << "the list stays held after it was read: " << GetLastError();
  writer.reset();
}

}  // namespace
