// The version block as Explorer's properties and installers read it: GetFileVersionInfoA and
// VerQueryValueA on the installed file, and its tree of blocks walked from the raw resource.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/wine/image/image_file.h"
#include "tests/wine/support/module_under_test.h"

namespace {

const WORD kRussian = MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT);  // 0x0419
const char kStringTable[] = "\\StringFileInfo\\041904b0\\";

struct VersionString {
  const char *key;
  const char *value;  // null: the maker's text, which only has to be there
};

const VersionString kStrings[] = {
    {"CompanyName", nullptr},
    {"FileDescription", "Verbwarden main dll"},
    {"FileVersion", "1, 0, 0, 1"},
    {"InternalName", "Lexsieve"},
    {"LegalCopyright", nullptr},
    {"OriginalFilename", "Lexsieve.dll"},
    {"ProductName", "Verbwarden"},
    {"ProductVersion", "1, 0, 0, 1"},
};

std::vector<unsigned char> ReadVersionInfo() {
  DWORD handle = 0xdeadbeef;
  const DWORD size = GetFileVersionInfoSizeA(ModulePath().c_str(), &handle);
  std::vector<unsigned char> block(size);
  if (size == 0 || !GetFileVersionInfoA(ModulePath().c_str(), 0, size, block.data())) block.clear();
  return block;
}

// The block as GetFileVersionInfoA reads it from the installed file.
class VersionBlock : public testing::Test {
 protected:
  void SetUp() override {
    block_ = ReadVersionInfo();
    ASSERT_FALSE(block_.empty()) << "GetFileVersionInfoA failed with " << GetLastError();
  }
  std::vector<unsigned char> block_;
};

TEST_F(VersionBlock, FixedPart) {
  VS_FIXEDFILEINFO *fixed = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueA(block_.data(), "\\", reinterpret_cast<void **>(&fixed), &size));
  ASSERT_EQ(size, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwStrucVersion, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u) << "file version 1.0";
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u) << "file version .0.1";
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u) << "product version 1.0";
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u) << "product version .0.1";
  EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed->dwFileFlags, 0u);
  EXPECT_EQ(fixed->dwFileOS, DWORD(VOS_NT_WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));
  EXPECT_EQ(fixed->dwFileSubtype, 0u);
  EXPECT_EQ(fixed->dwFileDateMS, 0u);
  EXPECT_EQ(fixed->dwFileDateLS, 0u);
}

TEST_F(VersionBlock, TranslationAndStrings) {
  WORD *translation = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueA(block_.data(), "\\VarFileInfo\\Translation",
                             reinterpret_cast<void **>(&translation), &size));
  ASSERT_EQ(size, 2 * sizeof(WORD)) << "expected exactly one language and code page pair";
  EXPECT_EQ(translation[0], 0x0419);
  EXPECT_EQ(translation[1], 0x04B0) << "code page 1200";

  for (const VersionString &row : kStrings) {
    SCOPED_TRACE(row.key);
    char *value = nullptr;
    size = 0;
    ASSERT_TRUE(VerQueryValueA(block_.data(), (std::string(kStringTable) + row.key).c_str(),
                               reinterpret_cast<void **>(&value), &size))
        << "no such key in the string table";
    const std::string text(value);
    if (row.value != nullptr) {
      EXPECT_EQ(text, row.value);
    } else {
      EXPECT_FALSE(text.empty()) << "got an empty text";
    }
  }
}

// One node of the raw block: a length, a value length, a type (1: text), a UTF-16 key, then the
// value and the children, each on a four-byte boundary.
struct VersionNode {
  std::wstring key;
  WORD type;
  std::vector<VersionNode> children;
};

size_t Align4(size_t offset) { return (offset + 3) & ~size_t(3); }

// Parses the node at offset; false when it runs past end.
bool ParseNode(const unsigned char *bytes, size_t offset, size_t end, VersionNode *node) {
  if (offset + 6 > end) return false;
  const WORD *words = reinterpret_cast<const WORD *>(bytes + offset);
  const size_t length = words[0], value_length = words[1];
  node->type = words[2];
  if (length < 6 || offset + length > end) return false;
  const size_t node_end = offset + length;
  size_t at = offset + 6;
  while (true) {
    if (at + 2 > node_end) return false;
    const wchar_t unit = *reinterpret_cast<const wchar_t *>(bytes + at);
    at += 2;
    if (unit == L'\0') break;
    node->key += unit;
  }
  at = Align4(at) + (node->type == 1 ? value_length * 2 : value_length);
  for (at = Align4(at); at < node_end; at = Align4(at)) {
    VersionNode child;
    if (!ParseNode(bytes, at, node_end, &child)) return false;
    at += reinterpret_cast<const WORD *>(bytes + at)[0];
    node->children.push_back(child);
  }
  return true;
}

// A second string table or language would be found by some readers and not by others: the
// block holds exactly one of each, and no key beyond the eight.
TEST_F(VersionBlock, TreeHoldsOneStringTableAndOneTranslation) {
  const unsigned char *bytes = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(FindModuleResource(LexsieveModule(), RT_VERSION, kRussian, &bytes, &size))
      << "FindResourceExA failed with " << GetLastError();

  VersionNode root;
  ASSERT_TRUE(ParseNode(bytes, 0, size, &root)) << "the block's lengths run past its end";
  EXPECT_EQ(root.key, L"VS_VERSION_INFO");
  ASSERT_EQ(root.children.size(), 2u);
  const VersionNode &strings = root.children[0];
  const VersionNode &variables = root.children[1];
  EXPECT_EQ(strings.key, L"StringFileInfo");
  ASSERT_EQ(strings.children.size(), 1u);
  const VersionNode &table = strings.children[0];
  EXPECT_EQ(table.key, L"041904b0");
  std::set<std::wstring> keys, expected_keys;
  for (const VersionNode &entry : table.children) {
    EXPECT_TRUE(keys.insert(entry.key).second) << "a key is there twice";
    EXPECT_EQ(entry.type, 1) << "a key whose value is not text";
  }
  for (const VersionString &row : kStrings) {
    const std::string key(row.key);
    expected_keys.insert(std::wstring(key.begin(), key.end()));
  }
  EXPECT_EQ(keys, expected_keys) << "other keys in the string table than the eight";
  EXPECT_EQ(variables.key, L"VarFileInfo");
  ASSERT_EQ(variables.children.size(), 1u);
  EXPECT_EQ(variables.children[0].key, L"Translation");
}

}  // namespace
