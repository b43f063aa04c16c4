// The installed module's verdicts held against the reference scan, on lists shaped to trip a
// scan that looks at many bytes at once: every line length around the vector widths at every
// offset, runs of line ends, control and high bytes, and views that end or begin at a page
// boundary beside a page that cannot be read. Each list runs twice: with SSE2 as the processor
// reports it, and with SSE2 denied, which sends the module down its word-at-a-time scan.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "filter/tests/scan_cases.h"
#include "tests/common/escaped.h"
#include "tests/wine/support/faulting_view.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/resource_checks.h"
#include "tests/wine/support/word_list_test.h"
#include "tools/common/import_patch.h"

namespace {

// The module's question about the processor, answered here: passed on to the system, or denied.
struct ProcessorQuestions {
  BOOL(WINAPI *system)(DWORD);
  bool deny;
  int asked;
  DWORD feature;
} questions;

BOOL WINAPI AnswerProcessorFeature(DWORD feature) {
  ++questions.asked;
  questions.feature = feature;
  return questions.deny ? FALSE : questions.system(feature);
}

// Answers the module's question for the life of the object, counting from zero.
class AnsweredProcessor {
 public:
  explicit AnsweredProcessor(bool deny)
      : import_(LexsieveModule(), "KERNEL32.dll", "IsProcessorFeaturePresent",
                reinterpret_cast<void *>(&AnswerProcessorFeature)) {
    questions = {reinterpret_cast<BOOL(WINAPI *)(DWORD)>(import_.previous()), deny, 0, 0};
  }
  bool installed() const { return import_.installed(); }

 private:
  ScopedImport import_;
};

struct Answer {
  const char *name;
  bool deny;
};
#if defined(__x86_64__)
// Every x64 processor has SSE2: the x64 module runs the SSE2 scan and asks nothing, so there SSE2
// cannot be denied to it.
const bool kModuleAsks = false;
const Answer kAnswers[] = {{"SSE2, part of x64", false}};
#else
const bool kModuleAsks = true;
const Answer kAnswers[] = {{"SSE2 as the processor reports it", false}, {"SSE2 denied", true}};
#endif

// Faults seen by this process before any handler of the module's: the module's guard would turn
// a read past the view into a quiet TRUE, which is not what a correct scan gives.
LONG faults = 0;
LONG CALLBACK CountAccessViolation(EXCEPTION_POINTERS *exception) {
  if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) ++faults;
  return EXCEPTION_CONTINUE_SEARCH;
}

// The word as the password that the module converts back into these very bytes (code page 1252,
// into which the bytes used here all convert and back).
std::wstring AsPassword(const std::string &word) {
  std::wstring password(word.size(), L'\0');
  if (!word.empty()) {
    MultiByteToWideChar(CP_ACP, 0, word.data(), int(word.size()), &password[0],
                        int(password.size()));
  }
  return password;
}

// Calls screened through the module, counted from the start of each test.
int screenings = 0;

// The installed module as an implementation of the scan: the list written as allwords (again only
// when it changed), then `prepare` run with it, then the word screened as a password; a refused
// password is a listed line. A fault is reported where it happens.
ScanImplementation Module(const std::string &name,
                          std::function<void(const std::string &)> prepare = nullptr) {
  return {name, [prepare, written = std::string(), first = true](
                    const std::string &list, const std::string &word) mutable {
            if (first || list != written) {
              WriteWordList(list);
              written = list;
              first = false;
            }
            if (prepare) prepare(list);
            const LONG faults_before = faults;
            ++screenings;
            const bool refused = Screen(AsPassword(word)) == FALSE;
            EXPECT_EQ(faults, faults_before) << "a fault screening \"" << Escaped(word, 200)
                                             << "\" on \"" << Escaped(list, 200) << "\"";
            return refused;
          }};
}

// A password ends at its first NUL once the module has it.
ScanRunner ModuleScan(const char *name) { return ScanRunner({Module(name)}, true); }

class Scans : public WordListTest {
 protected:
  void SetUp() override {
    faults = 0;
    screenings = 0;
    handler_ = AddVectoredExceptionHandler(1, &CountAccessViolation);
  }
  void TearDown() override {
    RemoveVectoredExceptionHandler(handler_);
    WordListTest::TearDown();
  }

  // Runs body under each answer to the module's question about the processor, counting the
  // questions from zero each time, until body returns false.
  static void UnderEachAnswer(const std::function<bool(const Answer &)> &body) {
    for (const Answer &answer : kAnswers) {
      SCOPED_TRACE(answer.name);
      const AnsweredProcessor processor(answer.deny);
      ASSERT_EQ(processor.installed(), kModuleAsks) << "an import of IsProcessorFeaturePresent";
      if (!body(answer)) return;
    }
  }

 private:
  void *handler_ = nullptr;
};

// One line of each length around the vector widths, at each offset of a block, ended in each way,
// with the word that it is and the near misses that it is not, and runs of line ends that hold
// empty lines; the module is asked at each call.
TEST_F(Scans, FindEachLineLengthAtEveryOffset) {
  const LineLayouts lines{
      {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33}, 33, {"\n", "\r\n", ""}, {19}};
  UnderEachAnswer([&lines](const Answer &answer) {
    screenings = 0;
    const bool agreed = ModuleScan(answer.name).LinesAtEveryOffset(lines) &&
                        ModuleScan(answer.name).EmptyLinesBetweenLineEnds({33, {0, 19}});
    EXPECT_EQ(questions.asked, kModuleAsks ? screenings : 0) << "questions about the processor";
    if (kModuleAsks) EXPECT_EQ(questions.feature, DWORD(PF_XMMI64_INSTRUCTIONS_AVAILABLE));
    return agreed;
  });
  EXPECT_EQ(faults, 0);
}

// Random lists over bytes that probe each shortcut of the wide scans: control bytes 0x08 to 0x0F
// that pass for line ends until confirmed, 0x01 and '`' beside NUL and 'a', high bytes, runs of
// CR and LF.
TEST_F(Scans, AgreeWithTheReferenceOnRandomLists) {
  const RandomLists lists{
      1252, 150, 1, 300, std::string("aa`b\r\n\t\b\x0f\0\x01\xe9\xff", 13), false, 39};
  UnderEachAnswer(
      [&lists](const Answer &answer) { return ModuleScan(answer.name).Random(lists); });
  EXPECT_EQ(faults, 0);
}

// A view that ends exactly at a page boundary with the next page inaccessible, or begins at one
// with the page before inaccessible: the replaced MapViewOfFile hands the module such a copy of
// the list, and any read outside it faults. The real file gives the size.
struct GuardedView {
  bool at_start;
  std::string bytes;
  void *area;
} guarded;

LPVOID WINAPI MapGuardedView(HANDLE, DWORD, DWORD, DWORD, SIZE_T) {
  guarded.area = VirtualAlloc(nullptr, 3 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  char *const page = static_cast<char *>(guarded.area) + kPage;
  char *const view = guarded.at_start ? page : page + kPage - guarded.bytes.size();
  memcpy(view, guarded.bytes.data(), guarded.bytes.size());
  DWORD old = 0;
  VirtualProtect(guarded.area, kPage, PAGE_NOACCESS, &old);
  VirtualProtect(page + kPage, kPage, PAGE_NOACCESS, &old);
  return view;
}

BOOL WINAPI UnmapGuardedView(LPCVOID) { return VirtualFree(guarded.area, 0, MEM_RELEASE); }

const ImportReplacement kGuardedViews[] = {
    {"KERNEL32.dll", "MapViewOfFile", reinterpret_cast<void *>(&MapGuardedView)},
    {"KERNEL32.dll", "UnmapViewOfFile", reinterpret_cast<void *>(&UnmapGuardedView)},
};

ScanImplementation GuardedModule(const std::string &answer, bool at_start) {
  return Module(answer + (at_start ? ", view beginning at a page boundary"
                                   : ", view ending at a page boundary"),
                [at_start](const std::string &list) {
                  guarded.at_start = at_start;
                  guarded.bytes = list;
                });
}

TEST_F(Scans, ReadNothingOutsideTheView) {
  const ScopedImports views(LexsieveModule(), kGuardedViews);
  ASSERT_TRUE(views.installed());
  UnderEachAnswer([](const Answer &answer) {
    ScanRunner runner({GuardedModule(answer.name, false), GuardedModule(answer.name, true)});
    return runner.Sized({4096, 80, 1});
  });
  EXPECT_EQ(faults, 0) << "reads outside the view";
}

// The wide scans hold the password's first and last byte repeated across a register; on x86 the
// word-at-a-time scan has too few registers to keep them all, so the call must not leave them
// behind on the stack either.
TEST_F(Scans, LeaveNoRunOfThePasswordsBytesOnTheStack) {
  WriteWordList(std::string(5000, 'q') + "\nQuartzJ\n" + std::string(300, 'z') + "\n");
  wchar_t quartz[] = L"QuartzJ";
  UNICODE_STRING password = {14, 14, quartz};
  UnderEachAnswer([&password](const Answer &) {
    for (const char *run : {"QQQQ", "JJJJ"}) {
      ScrubDeadStack();
      BOOLEAN verdict = 2;
      EXPECT_EQ(LeftoversOfCall(PasswordFilterExport(), &password, run, 4, &verdict), 0u)
          << "runs of \"" << run[0] << "\" found on the dead stack";
      EXPECT_EQ(verdict, FALSE);
    }
    return true;
  });
}

}  // namespace
