// The decision that a replacement would change nothing, which update-list and update-hashes
// share: the file in place is the file given under another name, or holds what would be placed.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/common/scratch_folder.h"
#include "tools/word_list/list_file.h"

namespace {

// Gives each test its own scratch folder, with the files under test written into it by name.
class InPlaceTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works with a path to a
  // folder that was not made.
  void SetUp() override {
    ASSERT_TRUE(scratch_.made());
  }
  // Replaces a file of the same name, which lets the rows of a table reuse one name. The stream is
  // a temporary, so the file is flushed and closed before the path is returned and can be opened
  // at once.
  std::string Write(const char *name, const std::string &bytes) {
    const std::string path = directory_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Must stay declared before directory_, which is initialised from it: members are initialised in
  // the order of their declaration.
  const Scratch scratch_{"in-place"};
  const std::string directory_ = scratch_.path();
};

// More than one piece of the comparison (64 KiB), so that a difference can lie past the first.
std::string Bytes(size_t size, char last) {
  std::string bytes(size, 'x');
  // Needs a size of at least 1, since an empty string has no last byte.
  bytes.back() = last;
  return bytes;
}

TEST_F(InPlaceTest, TheSameBytesAsPlacedAndNothingElse) {
  const std::string large = Bytes(200000, 'a');
  const struct {
    const char *name;
    std::string given, in_place;
    // Tells a missing file from an empty one, which in_place alone cannot do: both would be "".
    bool present;  // a file in place at all
    // Sees the bytes of the given file piece by piece before they are compared and may change
    // them. A result of false ends the comparison with the answer "not the same", even for equal
    // files, as the last row shows. Null compares the bytes as they are.
    PlacedBytes as_placed;
    bool same;
  } rows[] = {
      {"the same bytes", large, large, true, nullptr, true},
      {"the same empty file", "", "", true, nullptr, true},
      {"the last byte other", large, Bytes(200000, 'b'), true, nullptr, false},
      {"one byte longer", large, large + "a", true, nullptr, false},
      {"nothing in place", large, "", false, nullptr, false},
      {"made the same as placed",
       large, Bytes(200000, 'b'), true,
       [](uint64_t offset, unsigned char *bytes, size_t count) {
         // True just for the piece that reaches the end of the file. There the last "a" becomes
         // the "b" that is in place, so the two match.
         if (offset + count == 200000) bytes[count - 1] = 'b';
         return true;
       },
       true},
      {"the same, but stopped by what is placed", large, large, true,
       [](uint64_t offset, unsigned char *, size_t) { return offset == 0; }, false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string given = Write("given", row.given);
    const std::string in_place = directory_ + "/in-place";
    // Removes what the row before left behind. Without it, the row with nothing in place would
    // find an old file. The result is ignored because on the first row there is nothing to remove.
    unlink(in_place.c_str());
    if (row.present) Write("in-place", row.in_place);
    ListFile file;
    ASSERT_TRUE(file.Open(given)) << file.error();
    EXPECT_EQ(HoldsTheSameBytes(file, in_place, row.as_placed), row.same);
    // Equal content is not the same file: given and in-place are written separately, so this is
    // false in every row, also where the file is missing.
    EXPECT_FALSE(NamesTheSameFile(file, in_place));
  }
}

TEST_F(InPlaceTest, ALinkOrAnotherSpellingNamesTheSameFile) {
  const std::string given = Write("given", "password\n");
  ASSERT_EQ(link(given.c_str(), (directory_ + "/hard").c_str()), 0);
  ASSERT_EQ(symlink(given.c_str(), (directory_ + "/symbolic").c_str()), 0);
  ListFile file;
  ASSERT_TRUE(file.Open(given)) << file.error();
  // None of these names equals the path that was opened, so comparing the text of the paths would
  // fail. The last one goes up and back down through the folder's own name, taken from after the
  // last slash, which works as long as the folder's path does not end in a slash.
  for (const std::string &name :
       {directory_ + "/hard", directory_ + "/symbolic", directory_ + "/./given",
        directory_ + "/../" + directory_.substr(directory_.rfind('/') + 1) + "/given"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(NamesTheSameFile(file, name));
  }
  // A name with no file behind it gives a plain false.
  EXPECT_FALSE(NamesTheSameFile(file, directory_ + "/no such file"));
}

}  // namespace
