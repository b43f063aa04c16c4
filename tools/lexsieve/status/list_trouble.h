// What keeps the module from the word list before it reads a byte of it: a folder, or a link to
// one, where the list should be (or the module), or a size of 4 GiB or more.
#pragma once

#include <string>

#include "tools/common/mapped_list.h"

// The message of the "word_list" check for such a list at path, as opened; "" for none. The
// message shows the path in the ANSI code page, as every status message does.
std::string ListTrouble(const std::wstring &path, const MappedList &list);

// Whether a folder, or a link to one, stands at path where a file should: then *what it is
// ("is a folder") and *removal, how to take it away ("remove the link (rd ...)").
bool FolderInPlace(const std::wstring &path, std::string *what, std::string *removal);
