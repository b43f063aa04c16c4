// Every wine test program starts by installing the module under test, as an administrator would.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/wine/support/module_under_test.h"

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!InstallModuleUnderTest() || LexsieveModule() == nullptr) {
    std::fprintf(stderr, "cannot install %s into %s\n", LEXSIEVE_BUILT_MODULE,
                 SystemDirectory().c_str());
    return 1;
  }
  return RUN_ALL_TESTS();
}
