// What keeps the module from the word list before it reads a byte of it: a folder, or a link to
// one, where the list should be, or a size of 4 GiB or more.
#pragma once

#include <string>

#include "tools/lexsieve/status/mapped_list.h"

// The message of the "word_list" check for such a list at path, as opened; "" for none.
std::string ListTrouble(const std::string &path, const MappedList &list);
