#include "tools/lexsieve/status/list_shape.h"

#include "tools/common/counts.h"
#include "tools/common/module_file.h"

namespace {

const uint64_t k4GiB = uint64_t(1) << 32;

}  // namespace

std::string ListSizeTrouble(uint64_t file_size, uint16_t machine) {
  if (file_size < k4GiB) return "";
  const uint64_t low = file_size & (k4GiB - 1);
  std::string trouble = "is " + Grouped(file_size) +
                        " bytes, 4 GiB or more, which the module cannot use: it takes only the "
                        "low 32 bits of a list's size, ";
  if (low == 0) {
    trouble += "0 here, so it finds the list empty, accepts every password and writes event 2 "
               "(\"Dictionary file is empty\")";
  } else if (machine == kMachineX86) {
    trouble += "and a 32-bit LSA cannot map the list whole: it accepts every password and "
               "writes event 4 (\"Cannot map dictionary file\")";
  } else {
    trouble += "so it searches only the first " + Counted(low, "byte", "bytes") +
               " and accepts every password that only the rest holds";
  }
  return trouble + "; put a list of less than 4 GiB in place with lexsieve update-list FILE";
}
