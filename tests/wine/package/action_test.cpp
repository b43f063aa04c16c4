// The custom action's data and the command line it builds from it: the word list's path must
// reach lexsieve.exe as exactly one argument, byte for byte, whatever it holds. Checked against
// the two parsers that take it apart: CommandLineToArgvW, and the C run-time of the real
// lexsieve.exe, which names the path it was given when it cannot open it.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "package/action/command_line.h"
#include "tests/wine/support/program_run.h"

namespace {

const wchar_t kProgram[] = L"C:\\Program Files\\Lexsieve\\lexsieve.exe";

struct ArgumentCase {
  const char *name;
  std::wstring argument;
};

const ArgumentCase kArguments[] = {
    {"a plain path", L"C:\\lists\\allwords"},
    {"spaces and a tab", L"C:\\no such folder\\all\twords"},
    {"a quotation mark", L"C:\\no such\\a\" update-list \"b"},
    {"backslashes before a quotation mark", L"C:\\no such\\a\\\\\"b"},
    {"a trailing backslash", L"C:\\no such\\"},
    {"trailing backslashes", L"\\\\example.org\\share\\\\\\"},
    {"backslashes inside", L"\\\\example.org\\SYSVOL\\a\\\\b"},
    {"brackets and a bar", L"C:\\no such\\[ProgramFilesFolder]|x"},
    {"only quotation marks", L"\"\""},
    {"empty", L""},
};

std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

TEST(ActionCommandLine, CarriesTheArgumentWhole) {
  for (const ArgumentCase &row : kArguments) {
    SCOPED_TRACE(row.name);
    ActionData data;
    data.program = kProgram;
    data.verb = L"update-list";
    data.has_argument = true;
    data.argument = row.argument;
    const std::wstring line = CommandLine(data);
    int count = 0;
    LPWSTR *arguments = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(arguments, nullptr);
    ASSERT_EQ(count, 3) << Narrow(line);
    EXPECT_EQ(std::wstring(arguments[0]), kProgram);
    EXPECT_EQ(std::wstring(arguments[1]), L"update-list");
    EXPECT_EQ(std::wstring(arguments[2]), row.argument) << Narrow(line);
    LocalFree(arguments);

    if (row.argument.empty()) continue;  // the program refuses an empty path before naming it
    const std::string program = LEXSIEVE_BUILT_PROGRAM;
    data.program = std::wstring(program.begin(), program.end());
    const ProgramRun run = RunProgram(Narrow(CommandLine(data)), "");
    EXPECT_NE(run.exit_code, 0u);
    EXPECT_NE(run.err.find("update-list: " + Narrow(row.argument) + ":"), std::string::npos)
        << "lexsieve.exe said: " << run.err;
  }
}

struct DataCase {
  const char *name;
  std::wstring data;
  bool parsed;
  ActionData expected;
};

const DataCase kData[] = {
    {"a verb", L"C:\\p.exe|install", true, {L"C:\\p.exe", L"install", false, L""}},
    {"a verb and its argument, bars and all", L"C:\\p.exe|update-list|a|b|", true,
     {L"C:\\p.exe", L"update-list", true, L"a|b|"}},
    {"an empty argument", L"C:\\p.exe|update-list|", true,
     {L"C:\\p.exe", L"update-list", true, L""}},
    {"no bar", L"C:\\p.exe install", false, {}},
    {"no program", L"|install", false, {}},
    {"no verb", L"C:\\p.exe|", false, {}},
    {"nothing", L"", false, {}},
};

TEST(ActionData, SplitsProgramVerbAndArgument) {
  for (const DataCase &row : kData) {
    SCOPED_TRACE(row.name);
    ActionData parsed;
    ASSERT_EQ(ParseActionData(row.data, &parsed), row.parsed);
    if (!row.parsed) continue;
    EXPECT_EQ(parsed.program, row.expected.program);
    EXPECT_EQ(parsed.verb, row.expected.verb);
    EXPECT_EQ(parsed.has_argument, row.expected.has_argument);
    EXPECT_EQ(parsed.argument, row.expected.argument);
  }
}

}  // namespace
