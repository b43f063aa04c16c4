// lexsieve install and uninstall against the module's rundll32 commands: on every package list
// of the commands' own table, the program leaves the registry byte for byte as the command does,
// and reports each step with its code. install refuses to register a module the LSA could not
// load.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine/program/lexsieve_program.h"
#include "tests/wine/setup/box_recorder.h"
#include "tests/wine/setup/package_lists.h"
#include "tests/wine/setup/setup_fixture.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"

namespace {

// Both entries that setup makes, as they stand.
struct SetupState {
  RegistryValue packages;
  bool source_key;
  int source_values;
  RegistryValue message_file;
  RegistryValue types_supported;
};

SetupState ReadSetupState() {
  return {ReadValue(kLsaKeyPath, kPackagesValueName), KeyExists(kEventSourceKeyPath),
          ValueCount(kEventSourceKeyPath), ReadValue(kEventSourceKeyPath, "EventMessageFile"),
          ReadValue(kEventSourceKeyPath, "TypesSupported")};
}

void PutSetupState(const SetupState &state) {
  WriteValue(kLsaKeyPath, kPackagesValueName, state.packages);
  DeleteKey(kEventSourceKeyPath);
  if (!state.source_key) return;
  WriteValue(kEventSourceKeyPath, "EventMessageFile", state.message_file);
  WriteValue(kEventSourceKeyPath, "TypesSupported", state.types_supported);
}

bool operator==(const SetupState &a, const SetupState &b) {
  return a.packages == b.packages && a.source_key == b.source_key &&
         (!a.source_key || (a.source_values == b.source_values &&
                            a.message_file == b.message_file &&
                            a.types_supported == b.types_supported));
}

void PrintTo(const SetupState &state, std::ostream *out) {
  *out << "packages " << testing::PrintToString(state.packages);
  if (!state.source_key) {
    *out << "; no event-source key";
    return;
  }
  *out << "; event-source key with " << state.source_values << " values, EventMessageFile "
       << testing::PrintToString(state.message_file) << ", TypesSupported "
       << testing::PrintToString(state.types_supported);
}

// The command run through the module's export, its boxes answered; the state it leaves.
SetupState AfterCommand(const char *command, HWND owner, const SetupState &from) {
  PutSetupState(from);
  BoxRecorder boxes(LexsieveModule());
  EXPECT_TRUE(boxes.installed());
  RunCommand(command, owner);
  return ReadSetupState();
}

// The same from lexsieve.exe; the state it leaves.
SetupState AfterProgram(const char *verb, const SetupState &from, ProgramRun *run) {
  PutSetupState(from);
  *run = RunLexsieve(verb);
  return ReadSetupState();
}

class ProgramSetup : public SetupTest {};

TEST_F(ProgramSetup, InstallAndUninstallLeaveTheRegistryAsTheCommandsDo) {
  for (const ListCase &row : kLists) {
    SCOPED_TRACE(row.name);
    saved_.Restore();
    WriteValue(kLsaKeyPath, kPackagesValueName, row.before);
    PutSource(row.source);
    const SetupState before = ReadSetupState();

    ProgramRun run;
    const SetupState installed = AfterCommand("install", owner(), before);
    EXPECT_EQ(AfterProgram("install", before, &run), installed) << "after install";
    EXPECT_EQ(run.exit_code, row.install_warning == nullptr ? 0u : 1u) << run.out << run.err;
    if (row.install_warning == nullptr) {
      EXPECT_NE(run.out.find("ok: Lexsieve listed in Notification Packages"), std::string::npos);
      EXPECT_NE(run.out.find("ok: event source Verbwarden registered"), std::string::npos);
      EXPECT_NE(run.out.find("restart the machine"), std::string::npos) << run.out;
    } else {
      EXPECT_NE(run.out.find(std::string("error: ") + row.install_warning), std::string::npos)
          << "the failed step's line, with its code: " << run.out;
      EXPECT_NE(run.err.find("install failed"), std::string::npos) << run.err;
    }

    const SetupState uninstalled = AfterCommand("uninstall", owner(), installed);
    EXPECT_EQ(AfterProgram("uninstall", installed, &run), uninstalled) << "after uninstall";
    // An event source that is not there is what uninstall is asked for: done, not failed.
    const bool done = row.uninstall_warning == nullptr ||
                      std::string(row.uninstall_warning) == kNoSourceToRemove;
    EXPECT_EQ(run.exit_code, done ? 0u : 1u) << run.out << run.err;
    if (!done) {
      EXPECT_NE(run.out.find(std::string("error: ") + row.uninstall_warning), std::string::npos)
          << run.out;
    }
  }
}

// Each verb run twice: the second run finds its work done, changes nothing and succeeds.
TEST_F(ProgramSetup, RunningAVerbAgainIsHarmless) {
  WriteValue(kLsaKeyPath, kPackagesValueName, MultiSz("scecli\0\0"s));
  PutSource(kNoSource);
  for (const char *verb : {"install", "uninstall"}) {
    SCOPED_TRACE(verb);
    const ProgramRun first = RunLexsieve(verb);
    const SetupState once = ReadSetupState();
    const ProgramRun second = RunLexsieve(verb);
    EXPECT_EQ(first.exit_code, 0u) << first.out << first.err;
    EXPECT_EQ(second.exit_code, 0u) << second.out << second.err;
    EXPECT_EQ(ReadSetupState(), once);
  }
  EXPECT_TRUE(ReadValue(kLsaKeyPath, kPackagesValueName) == MultiSz("scecli\0\0"s));
  EXPECT_FALSE(KeyExists(kEventSourceKeyPath));
}

// The module in the system directory replaced for one test, and put back after it. A loaded
// module can be renamed, though not deleted: the test process keeps its own copy loaded.
class ReplacedModule {
 public:
  ReplacedModule() : aside_(ModulePath() + ".aside") {
    moved_ = MoveFileExA(ModulePath().c_str(), aside_.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  }
  ~ReplacedModule() {
    DeleteFileA(ModulePath().c_str());
    MoveFileExA(aside_.c_str(), ModulePath().c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  bool moved() const { return moved_; }

 private:
  std::string aside_;
  bool moved_;
};

#if defined(__x86_64__)
const char kOwnMachine[] = "x64";
const char kOtherMachine[] = "x86";
const char kOwnBuild[] = "build/win64/Lexsieve.dll";
#else
const char kOwnMachine[] = "x86";
const char kOtherMachine[] = "x64";
const char kOwnBuild[] = "build/win32/Lexsieve.dll";
#endif

struct ModuleCase {
  const char *name;
  bool present;
  std::string (*bytes)();
  std::string problem;  // as standard error names it
};


const ModuleCase kUnloadableModules[] = {
    {"missing", false, nullptr, "not found"},
    // The other build of the same sources, which ./dev build makes beside this one.
    {"of the other processor", true, [] { return ReadWholeFile(LEXSIEVE_OTHER_MODULE); },
     std::string("wrong architecture: the module is built for ") + kOtherMachine + ", not " +
         kOwnMachine},
    {"a program", true, [] { return ReadWholeFile(LEXSIEVE_PROGRAM); }, "not a Lexsieve module"},
    {"not a module", true, [] { return std::string("MZ but nothing more"); },
     "not a Lexsieve module"},
    // A DLL of the right processor that is not Lexsieve's: wine's own version.dll.
    {"another DLL", true, [] { return ReadWholeFile(SystemDirectory() + "\\version.dll"); },
     "not a Lexsieve module"},
};

TEST_F(ProgramSetup, InstallRefusesAModuleTheLsaCannotLoad) {
  WriteValue(kLsaKeyPath, kPackagesValueName, MultiSz("scecli\0\0"s));
  PutSource(kNoSource);
  const SetupState before = ReadSetupState();
  for (const ModuleCase &row : kUnloadableModules) {
    SCOPED_TRACE(row.name);
    ReplacedModule replaced;
    ASSERT_TRUE(replaced.moved()) << "cannot move " << ModulePath() << " aside";
    if (row.present) {
      ASSERT_TRUE(WriteWholeFile(ModulePath(), row.bytes())) << ModulePath();
    }

    const ProgramRun run = RunLexsieve("install");
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_EQ(run.out, "") << "no step is run";
    EXPECT_NE(run.err.find(ModulePath() + ": " + row.problem), std::string::npos) << run.err;
    // It names the file to copy and where.
    EXPECT_NE(run.err.find(std::string("Copy the ") + kOwnMachine + " Lexsieve.dll (" +
                           kOwnBuild + ") into " + SystemDirectory()),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadSetupState(), before) << "nothing registered";
  }
}

}  // namespace
