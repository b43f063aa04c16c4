// The dry run's input buffers hold no copy of a password once it has been screened. The probe
// looks through the whole object for the password's bytes and for its UTF-16 units; it is first
// shown to find the copies that are there before the wipe.
#include "tools/lexsieve/password_lines.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "tools/common/owners.h"

namespace {

std::string Utf16Bytes(const std::string &ascii) {
  std::string bytes;
  for (char c : ascii) bytes += std::string(1, c) + '\0';
  return bytes;
}

// How many copies of the text, as UTF-8 or as UTF-16, lie anywhere in the object.
int CopiesIn(const PasswordLines &lines, const std::string &text) {
  const char *begin = reinterpret_cast<const char *>(&lines);
  const std::string memory(begin, sizeof lines);
  int copies = 0;
  for (const std::string &form : {text, Utf16Bytes(text)}) {
    for (size_t at = memory.find(form); at != std::string::npos; at = memory.find(form, at + 1)) {
      ++copies;
    }
  }
  return copies;
}

// Standard input as a pipe holding these bytes, its writing end closed.
UniqueHandle InputOf(const std::string &bytes) {
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, nullptr, 1 << 16)) return UniqueHandle();
  UniqueHandle reader(read), writer(write);
  DWORD written = 0;
  if (!WriteFile(writer.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    return UniqueHandle();
  }
  return reader;
}

TEST(PasswordLines, WipeLeavesNoCopyOfAScreenedPassword) {
  const std::string first = "Frosty-Meadow-41", second = "Quiet-Harbour-72";
  UniqueHandle input = InputOf(first + "\r\n" + second + "\n");
  ASSERT_TRUE(input);
  // Large buffers: on the heap.
  auto lines = std::make_unique<PasswordLines>(input.get());
  UNICODE_STRING password;

  ASSERT_EQ(lines->Next(&password), LineResult::kPassword);
  ASSERT_EQ(password.Length, first.size() * 2);
  // Before the wipe: the chunk and the line hold the bytes, the units the UTF-16 form; the
  // second password, read with the first, waits in the chunk.
  EXPECT_EQ(CopiesIn(*lines, first), 3) << "the probe misses copies that are there";
  EXPECT_EQ(CopiesIn(*lines, second), 1);
  lines->Wipe();
  EXPECT_EQ(CopiesIn(*lines, first), 0) << "a screened password left behind";
  EXPECT_EQ(CopiesIn(*lines, second), 1) << "the wipe took input not yet screened";

  ASSERT_EQ(lines->Next(&password), LineResult::kPassword);
  EXPECT_EQ(std::wstring(password.Buffer, password.Length / 2),
            std::wstring(second.begin(), second.end()));
  lines->Wipe();
  EXPECT_EQ(CopiesIn(*lines, second), 0) << "a screened password left behind";
  EXPECT_EQ(lines->Next(&password), LineResult::kEnd);
}

// A line that is not screened is wiped all the same.
TEST(PasswordLines, WipeLeavesNoCopyOfARefusedLine) {
  const std::string secret = "caf\xE9-Bright-Lantern";
  UniqueHandle input = InputOf(secret + "\n");
  ASSERT_TRUE(input);
  auto lines = std::make_unique<PasswordLines>(input.get());
  UNICODE_STRING password;
  ASSERT_EQ(lines->Next(&password), LineResult::kNotUtf8);
  EXPECT_EQ(CopiesIn(*lines, "-Bright-Lantern"), 2) << "the probe misses copies that are there";
  lines->Wipe();
  EXPECT_EQ(CopiesIn(*lines, "-Bright-Lantern"), 0);
}

}  // namespace
