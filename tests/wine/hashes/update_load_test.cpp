// update-hashes while the package screens: 16 threads call the real LexsieveHashes.dll's
// PasswordFilter while lexsieve update-hashes, as its own process, replaces a store of more than
// a million entries a hundred times between two contents (the harness,
// tests/wine/support/update_under_load.h, says what each call must see): no call finds the store
// partial, empty or damaged, and every error event is a call's one event 1, store missing, the
// rename's moment. The same load with the store rewritten in place, as copying over it does,
// shows that the check can fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "tests/common/same_items.h"
#include "tests/wine/hashes/hashes_module.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/program_run.h"
#include "tests/wine/support/update_under_load.h"
#include "hash_store/hash_entry.h"
#include "hash_store/tests/store_oracle.h"

namespace {

const size_t kRandomHashes = 1000000;

// A refusal writes an event of its own: the errors alone are what the replacement did.
Screening StoreScreening() { return {HashesModule(), &ScreenHash, true}; }

ProgramRun RunLexsieve(const std::string &arguments) {
  return RunProgram("\"" LEXSIEVE_PROGRAM "\" " + arguments, "");
}

class UpdateHashesUnderLoad : public StoreTest {
 protected:
  // Two stores of a million random hashes and the probes they hold, built by build-hashes.
  void SetUp() override {
    StoreTest::SetUp();
    for (int which = 0; which < 2; ++which) {
      std::set<HashEntry> hashes;
      const std::string corpus =
          removed_.Add(WriteScratchFile(which == 0 ? "load-old-corpus" : "load-new-corpus",
                                        CorpusText(kRandomHashes, unsigned(10 + which), &hashes)));
      const std::string words = removed_.Add(WriteScratchFile(
          "load-words", which == 0 ? "in-both\r\nonly-in-old\r\n" : "in-both\r\nonly-in-new\r\n"));
      stores_[which] = removed_.Add(corpus + ".store");
      const ProgramRun run = RunLexsieve("build-hashes \"" + stores_[which] + "\" \"" + corpus +
                                         "\" --words \"" + words + "\"");
      ASSERT_EQ(run.exit_code, 0u) << run.out << run.err;
      DeleteFileA(corpus.c_str());
    }
    const ProgramRun first = RunLexsieve("update-hashes \"" + stores_[0] + "\"");
    ASSERT_EQ(first.exit_code, 0u) << first.out << first.err;
  }
  RemovedAtEnd removed_;
  std::string stores_[2];
};

TEST_F(UpdateHashesUnderLoad, EveryCallSeesTheWholeOldStoreOrTheWholeNewOne) {
  const LoadFigures figures =
      ScreenWhileReplacing(StoreScreening(), [&](int round, ScreeningCalls &) {
        return ReplacementBy(RunLexsieve("update-hashes \"" + stores_[(round + 1) % 2] + "\""));
      });
  PrintFigures("update-hashes", "store", figures);
  std::printf("  a store of %zu entries\n", kRandomHashes + 3);
  ExpectWholeVersionsOnly(figures);
  EXPECT_PRED_FORMAT2(SameItems, ReadWholeFile(HashStorePath()), ReadWholeFile(stores_[0]))
      << "the hundredth replacement is the old store";
}

// The control: the store rewritten where it stands, in two writes, as a copy over it does when
// it is interrupted and resumed. Calls between them find it cut short: events other than 1.
TEST_F(UpdateHashesUnderLoad, RewritingTheStoreInPlaceIsCaught) {
  const std::string contents[2] = {ReadWholeFile(stores_[0]), ReadWholeFile(stores_[1])};
  const LoadFigures figures =
      ScreenWhileReplacing(StoreScreening(), [&](int round, ScreeningCalls &calls) {
        Replacement replacement;
        replacement.done = RewriteInPlace(calls, HashStorePath(), contents[(round + 1) % 2]);
        return replacement;
      });
  PrintFigures("rewritten in place", "store", figures);
  EXPECT_EQ(figures.replaced, kLoadReplacements);
  EXPECT_EQ(figures.overlapped, kLoadReplacements) << "rewrites no screening call ran through";
  EXPECT_GT(figures.events, figures.event_one) << "no call met the store cut short";
}

}  // namespace
