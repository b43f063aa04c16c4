// The package's test program starts by installing it, as an administrator would.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/wine/hashes/hashes_module.h"

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!InstallHashesModule() || HashesModule() == nullptr) {
    std::fprintf(stderr, "cannot install %s into %s\n", LEXSIEVE_HASHES_MODULE,
                 SystemDirectory().c_str());
    return 1;
  }
  return RUN_ALL_TESTS();
}
