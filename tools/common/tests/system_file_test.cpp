// New files made beside another, natively: named for this process and the attempt, a taken name
// passed over; a scratch file has no name at all once made, and still reads back what was
// written to it.
#include "tools/common/system_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/common/scratch_folder.h"

namespace {

TEST(CreateBeside, NamesANewFileForItsProcessAndLeavesAScratchFileNone) {
  const Scratch scratch("system-file");
  ASSERT_TRUE(scratch.made());
  const std::string path = scratch / "allhashes", pid = std::to_string(getpid());
  WriteFile(path + "." + pid + "-1.new", "taken");
  unsigned next = 0;
  std::string first, second;
  FileError error;
  SystemFile placed = CreateBeside(path, NewFile::kPlaced, &next, &first, &error);
  ASSERT_TRUE(placed) << error;
  SystemFile after = CreateBeside(path, NewFile::kPlaced, &next, &second, &error);
  ASSERT_TRUE(after) << error;
  EXPECT_EQ(first, path + "." + pid + "-0.new");
  EXPECT_EQ(second, path + "." + pid + "-2.new") << "the taken name is passed over";
  EXPECT_EQ(next, 3u);

  unsigned scratch_next = 5;
  std::string name;
  SystemFile run = CreateBeside(path, NewFile::kScratch, &scratch_next, &name, &error);
  ASSERT_TRUE(run) << error;
  EXPECT_EQ(name, path + "." + pid + "-5.sort");
  EXPECT_EQ(scratch.Listing(), "allhashes." + pid + "-0.new allhashes." + pid + "-1.new allhashes." +
                                   pid + "-2.new")
      << "the scratch file is gone from the folder";
  const std::string bytes = "a run of hashes";
  ASSERT_TRUE(WriteAllAt(run, 3, bytes.data(), bytes.size(), &error)) << error;
  std::string back(bytes.size(), '\0');
  ASSERT_TRUE(ReadAllAt(run, 3, &back[0], back.size(), &error)) << error;
  EXPECT_EQ(back, bytes);
  EXPECT_FALSE(ReadAllAt(run, 4, &back[0], back.size(), &error)) << "past its end";
  EXPECT_EQ(error.text, "the file ended early");
  EXPECT_EQ(error.code, 0u);

  EXPECT_FALSE(CreateBeside(scratch / "no folder/allhashes", NewFile::kPlaced, &next, &name,
                            &error));
  EXPECT_EQ(error.code, static_cast<unsigned long>(ENOENT));
  EXPECT_EQ(error.text, SystemErrorText(ENOENT));
  EXPECT_EQ(name, "");
}

}  // namespace
