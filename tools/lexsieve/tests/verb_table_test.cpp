// The verb table against what reads it: the native program, which has the rows marked native and
// no other, its help, and the manual's table of verbs, which must list every row, in its order.
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/lexsieve/verb_table.h"

namespace {

std::string NativeHelp() {
  std::string out;
  FILE *pipe = popen(LEXSIEVE_NATIVE_PROGRAM " help", "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  EXPECT_EQ(pclose(pipe), 0);
  return out;
}

// A usage as a Markdown table cell writes it: its | escaped.
std::string AsCell(const std::string &usage) {
  std::string cell;
  for (char c : usage) cell += c == '|' ? std::string("\\|") : std::string(1, c);
  return cell;
}

TEST(VerbTable, TheNativeProgramHasTheNativeRowsAndListsThemInItsHelp) {
  const std::string help = NativeHelp();
  ASSERT_NE(help.find("Exit status:"), std::string::npos) << help;
  for (size_t i = 0; i < kVerbCount; ++i) {
    const Verb &verb = kVerbs[i];
    SCOPED_TRACE(verb.name);
    EXPECT_EQ(Built(verb), verb.native);
    EXPECT_EQ(help.find("\n  " + std::string(verb.usage)) != std::string::npos, verb.native)
        << help;
    if (verb.statuses != nullptr) {
      EXPECT_EQ(help.find(verb.statuses) != std::string::npos, verb.native) << help;
    }
  }
}

TEST(VerbTable, TheManualListsEveryVerbInTheTablesOrder) {
  std::ifstream manual(LEXSIEVE_SOURCE_DIR "/docs/program.md");
  ASSERT_TRUE(manual.good());
  // The rows of the manual's table of verbs: those that begin with a usage in backquotes.
  std::vector<std::string> rows;
  for (std::string line; std::getline(manual, line);) {
    if (line.rfind("| Verb |", 0) == 0) rows.clear();
    if (line.rfind("| `", 0) == 0) rows.push_back(line);
    if (line.empty() && !rows.empty()) break;
  }
  ASSERT_EQ(rows.size(), kVerbCount);
  for (size_t i = 0; i < kVerbCount; ++i) {
    const std::string cell = "| `" + AsCell(kVerbs[i].usage) + "`";
    EXPECT_EQ(rows[i].substr(0, cell.size()), cell) << "row " << i << " for " << kVerbs[i].name;
  }
}

}  // namespace
