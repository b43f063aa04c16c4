// The installed module's verdicts held against the reference scan, on lists shaped to trip a
// scan that looks at many bytes at once: every line length around the vector widths at every
// offset, runs of line ends, control and high bytes, and views that end or begin at a page
// boundary beside a page that cannot be read. Each list runs twice: with SSE2 as the processor
// reports it, and with SSE2 denied, which sends the module down its word-at-a-time scan.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "filter/tests/line_scan_reference.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/resource_checks.h"
#include "tools/common/import_patch.h"

namespace {

const SIZE_T kPage = 4096;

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

bool ReferenceHolds(const std::string &list, const std::string &word) {
  return ReferenceListHoldsLine(reinterpret_cast<const unsigned char *>(list.data()),
                                uint32_t(list.size()),
                                reinterpret_cast<const unsigned char *>(word.data()),
                                uint32_t(word.size()));
}

std::string Shown(const std::string &text) {
  std::string shown;
  for (unsigned char c : text) {
    char code[8];
    if (c >= 0x20 && c < 0x7F) {
      shown += char(c);
    } else {
      snprintf(code, sizeof code, "\\x%02x", c);
      shown += code;
    }
  }
  return shown.size() > 200 ? shown.substr(0, 200) + "..." : shown;
}

// PasswordFilter on the list now installed, against the reference; true when they agree.
bool AgreesWithReference(const std::string &list, const std::string &word) {
  const BOOLEAN expected = ReferenceHolds(list, word) ? FALSE : TRUE;
  const BOOLEAN got = Screen(AsPassword(word));
  if (got == expected) return true;
  ADD_FAILURE() << "PasswordFilter(\"" << Shown(word) << "\") on \"" << Shown(list) << "\" ("
                << list.size() << " bytes): got " << int(got) << ", expected " << int(expected);
  return false;
}

class Scans : public testing::Test {
 protected:
  void SetUp() override {
    faults = 0;
    handler_ = AddVectoredExceptionHandler(1, &CountAccessViolation);
  }
  void TearDown() override {
    RemoveVectoredExceptionHandler(handler_);
    DeleteWordList();
  }

 private:
  void *handler_ = nullptr;
};

// One line of each length around the vector widths, at each offset of a block, ended in each way,
// with the word that it is and the near misses that it is not; the module is asked at each call.
TEST_F(Scans, FindEachLineLengthAtEveryOffset) {
  const size_t lengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33};
  const char *const breaks[] = {"\n", "\r\n", ""};
  for (const Answer &answer : kAnswers) {
    SCOPED_TRACE(answer.name);
    const AnsweredProcessor processor(answer.deny);
    ASSERT_EQ(processor.installed(), kModuleAsks) << "an import of IsProcessorFeaturePresent";
    int calls = 0;
    for (size_t length : lengths) {
      std::string line(length, 'a');
      for (size_t i = 0; i < length; ++i) line[i] = char('a' + (i * 7) % 26);
      std::string wrong_first = line, wrong_last = line;
      wrong_first[0] = 'Z';
      wrong_last[length - 1] = 'Z';
      const std::string words[] = {line, wrong_first, wrong_last, line.substr(0, length - 1)};
      for (size_t offset = 0; offset <= 33; ++offset) {
        for (const char *end : breaks) {
          const std::string before = offset == 0 ? "" : std::string(offset - 1, 'z') + "\n";
          const std::string list = before + line + end + (*end ? "yyyyyyyyyyyyyyyyyyy" : "");
          WriteWordList(list);
          for (const std::string &word : words) {
            ++calls;
            if (!AgreesWithReference(list, word)) return;
          }
        }
      }
    }
    EXPECT_EQ(questions.asked, kModuleAsks ? calls : 0) << "questions about the processor";
    if (kModuleAsks) EXPECT_EQ(questions.feature, DWORD(PF_XMMI64_INSTRUCTIONS_AVAILABLE));
  }
  EXPECT_EQ(faults, 0);
}

// Random lists over bytes that probe each shortcut of the wide scans: control bytes 0x08 to 0x0F
// that pass for line ends until confirmed, 0x01 and '`' beside NUL and 'a', high bytes, runs of
// CR and LF. The password is one of the list's lines, that line changed, or any run of bytes.
TEST_F(Scans, AgreeWithTheReferenceOnRandomLists) {
  std::mt19937 random(1252);
  const char alphabet[] = {'a', 'a', '`', 'b', '\r', '\n', '\t', '\b', '\x0f', '\0', '\x01',
                           '\xe9', '\xff'};
  for (const Answer &answer : kAnswers) {
    SCOPED_TRACE(answer.name);
    const AnsweredProcessor processor(answer.deny);
    ASSERT_EQ(processor.installed(), kModuleAsks) << "an import of IsProcessorFeaturePresent";
    for (int round = 0; round < 150; ++round) {
      std::string list(1 + random() % 300, ' ');
      for (char &c : list) c = alphabet[random() % sizeof alphabet];
      WriteWordList(list);
      for (int pick = 0; pick < 4; ++pick) {
        const size_t at = random() % list.size();
        const size_t begin = list.find_last_of("\r\n", at);
        const size_t line = begin == std::string::npos ? 0 : begin + 1;
        const size_t end = list.find_first_of("\r\n", line);
        std::string word = pick == 3 ? list.substr(at, random() % 40)
                                     : list.substr(line, end == std::string::npos
                                                             ? std::string::npos
                                                             : end - line);
        if (pick == 2 && !word.empty()) word[random() % word.size()] ^= 1;
        // A NUL ends the password the module gets: the word then is the part before it.
        word = word.substr(0, word.find('\0'));
        if (!AgreesWithReference(list, word)) return;
      }
    }
  }
  EXPECT_EQ(faults, 0);
}

// A view that ends exactly at a page boundary with the next page inaccessible, or begins at one
// with the page before inaccessible: the replaced MapViewOfFile hands the module such a copy of
// the list, and any read outside it faults.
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

TEST_F(Scans, ReadNothingOutsideTheView) {
  std::mt19937 random(4096);
  const char alphabet[] = {'a', 'b', '\n', '\r', 'a', 'b'};
  ScopedImport map(LexsieveModule(), "KERNEL32.dll", "MapViewOfFile",
                   reinterpret_cast<void *>(&MapGuardedView));
  ScopedImport unmap(LexsieveModule(), "KERNEL32.dll", "UnmapViewOfFile",
                     reinterpret_cast<void *>(&UnmapGuardedView));
  ASSERT_TRUE(map.installed() && unmap.installed());
  for (const Answer &answer : kAnswers) {
    SCOPED_TRACE(answer.name);
    const AnsweredProcessor processor(answer.deny);
    ASSERT_EQ(processor.installed(), kModuleAsks) << "an import of IsProcessorFeaturePresent";
    for (size_t size = 1; size <= 80; ++size) {
      std::string list(size, 'a');
      for (char &c : list) c = alphabet[random() % sizeof alphabet];
      // The real file gives the size; the view is the guarded copy of the same bytes.
      WriteWordList(list);
      guarded.bytes = list;
      const size_t last = list.find_last_of("\r\n");
      const std::string words[] = {list.substr(last == std::string::npos ? 0 : last + 1),
                                   list.substr(0, list.find_first_of("\r\n")), ""};
      for (bool at_start : {false, true}) {
        SCOPED_TRACE(at_start ? "view beginning at a page boundary"
                              : "view ending at a page boundary");
        guarded.at_start = at_start;
        for (const std::string &word : words) {
          if (!AgreesWithReference(list, word)) return;
        }
        ASSERT_EQ(faults, 0) << "a read outside the view, list of " << size << " bytes";
      }
    }
  }
}

// The wide scans hold the password's first and last byte repeated across a register; on x86 the
// word-at-a-time scan has too few registers to keep them all, so the call must not leave them
// behind on the stack either.
TEST_F(Scans, LeaveNoRunOfThePasswordsBytesOnTheStack) {
  WriteWordList(std::string(5000, 'q') + "\nQuartzJ\n" + std::string(300, 'z') + "\n");
  wchar_t quartz[] = L"QuartzJ";
  UNICODE_STRING password = {14, 14, quartz};
  for (const Answer &answer : kAnswers) {
    SCOPED_TRACE(answer.name);
    const AnsweredProcessor processor(answer.deny);
    ASSERT_EQ(processor.installed(), kModuleAsks) << "an import of IsProcessorFeaturePresent";
    for (const char *run : {"QQQQ", "JJJJ"}) {
      ScrubDeadStack();
      BOOLEAN verdict = 2;
      EXPECT_EQ(LeftoversOfCall(PasswordFilterExport(), &password, run, 4, &verdict), 0u)
          << "runs of \"" << run[0] << "\" found on the dead stack";
      EXPECT_EQ(verdict, FALSE);
    }
  }
}

}  // namespace
