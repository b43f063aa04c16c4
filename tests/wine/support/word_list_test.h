// The fixture of the tests that write the word list: whatever a test leaves in the system
// directory, the next one starts without a list.
#pragma once

#include <gtest/gtest.h>

#include "tests/wine/support/module_under_test.h"

class WordListTest : public testing::Test {
 protected:
  void TearDown() override { DeleteWordList(); }
};
