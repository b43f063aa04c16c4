// The event texts as the event viewer reads them: FormatMessageA on the module that the event
// source's "EventMessageFile" names, and the message table's bytes entry by entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/wine/image/image_file.h"
#include "tests/wine/support/module_under_test.h"
#include "tools/common/owners.h"

namespace {

const WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

struct EventText {
  DWORD identifier;
  const char *text;
};

// Only the first text has a full stop.
const EventText kTexts[] = {
    {1, "Dictionary file not found.\r\n"},
    {2, "Dictionary file is empty\r\n"},
    {3, "Cannot create map object\r\n"},
    {4, "Cannot map dictionary file\r\n"},
};

std::string Describe(DWORD identifier, WORD language) {
  char text[64];
  wsprintfA(text, "identifier %lu, language 0x%04x", identifier, language);
  return text;
}

TEST(MessageTable, FormatMessageGivesEachTextExactly) {
  // The event viewer opens the file that "EventMessageFile" names as a data file; the module as
  // the LSA loads it must give the same texts.
  const UniqueModule data_file(
      LoadLibraryExA(ModulePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(data_file) << "LoadLibraryExA failed with " << GetLastError();
  const struct {
    const char *name;
    HMODULE module;
  } kModules[] = {{"loaded", LexsieveModule()}, {"as a data file", data_file.get()}};
  for (const auto &opened : kModules) {
    SCOPED_TRACE(opened.name);
    // The event viewer asks in the neutral language and lets the system pick; a tool may ask
    // for English (United States) by name.
    for (const WORD language : {WORD(0), kEnglishUs}) {
      for (const EventText &row : kTexts) {
        SCOPED_TRACE(Describe(row.identifier, language));
        char text[128];
        memset(text, 0xbd, sizeof text);
        SetLastError(0xdeadbeef);
        const DWORD length = FormatMessageA(
            FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, opened.module,
            row.identifier, language, text, sizeof text, nullptr);
        ASSERT_EQ(length, strlen(row.text)) << "FormatMessageA failed with " << GetLastError();
        // wine writes a bare "\n" out as "\r\n": here LF and CR LF look alike, the layout
        // check below reads the bytes themselves.
        EXPECT_EQ(std::string(text, length), row.text);
        EXPECT_EQ(text[length], '\0');
        EXPECT_EQ(static_cast<unsigned char>(text[length + 1]), 0xbd)
            << "FormatMessageA wrote past the terminating zero";
      }
    }
  }
}

TEST(MessageTable, IdentifiersOutsideOneToFourAreNotFound) {
  // 0xC0000001 is identifier 1 with the error severity bits, as a table built with them holds it.
  for (const DWORD identifier : {DWORD(0), DWORD(5), DWORD(0xC0000001), DWORD(0x40000001)}) {
    SCOPED_TRACE(Describe(identifier, 0));
    char text[128] = {};
    SetLastError(0xdeadbeef);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                             LexsieveModule(), identifier, 0, text, sizeof text, nullptr),
              0u)
        << "got text \"" << text << "\"";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MR_MID_NOT_FOUND));
  }
}

// The resource exactly: one block of identifiers 1 to 4, entries of ANSI text (flags 0), each
// padded with zeros to four bytes with at least one zero, and nothing after the last. wine's
// FormatMessageA writes a bare "\n" out as "\r\n", so only these bytes tell that the texts end in
// CR LF.
TEST(MessageTable, LayoutEntryByEntry) {
  const unsigned char *bytes = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(FindModuleResource(LexsieveModule(), RT_MESSAGETABLE, kEnglishUs, &bytes, &size))
      << "FindResourceExA failed with " << GetLastError();
  ASSERT_GE(size, sizeof(MESSAGE_RESOURCE_DATA));

  const MESSAGE_RESOURCE_DATA *table = reinterpret_cast<const MESSAGE_RESOURCE_DATA *>(bytes);
  ASSERT_EQ(table->NumberOfBlocks, 1u);
  const MESSAGE_RESOURCE_BLOCK &block = table->Blocks[0];
  EXPECT_EQ(block.LowId, 1u);
  EXPECT_EQ(block.HighId, 4u);
  EXPECT_EQ(block.OffsetToEntries, sizeof(DWORD) + sizeof(MESSAGE_RESOURCE_BLOCK))
      << "the entries do not follow the block table";

  DWORD at = block.OffsetToEntries;
  for (const EventText &row : kTexts) {
    SCOPED_TRACE(Describe(row.identifier, kEnglishUs));
    ASSERT_LE(at + sizeof(WORD) * 2, size) << "the table ends before this entry";
    const MESSAGE_RESOURCE_ENTRY *entry =
        reinterpret_cast<const MESSAGE_RESOURCE_ENTRY *>(bytes + at);
    const DWORD text_length = DWORD(strlen(row.text));
    const DWORD header = offsetof(MESSAGE_RESOURCE_ENTRY, Text);
    const DWORD expected_length = (header + text_length + 1 + 3) & ~DWORD(3);
    EXPECT_EQ(entry->Flags, 0u) << "got a UTF-16 entry, expected ANSI";
    ASSERT_EQ(entry->Length, expected_length);
    ASSERT_LE(at + entry->Length, size);
    const char *text = reinterpret_cast<const char *>(entry->Text);
    EXPECT_EQ(std::string(text, text_length), row.text);
    for (DWORD i = header + text_length; i < entry->Length; ++i)
      EXPECT_EQ(bytes[at + i], 0) << "got a non-zero padding byte at entry offset " << i;
    at += entry->Length;
  }
  EXPECT_EQ(at, size) << "bytes follow the last entry";
}

}  // namespace
