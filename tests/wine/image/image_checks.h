// The checks that the file of either module must pass as its hosts' loader reads it: the export
// directory, the calls imported and the sections written to. Each module's test gives its own
// tables; a failed check fails the calling test, naming the entry or the section.
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/wine/image/image_file.h"

struct ImageExport {
  WORD ordinal;
  const char *name;
};

// The export directory names the library, carries no link time and numbers its entries from 1;
// it lists exactly these, in the order of its name table, which the loader searches by
// bisection, each at the ordinal given and in code, not forwarded elsewhere.
void ExpectExports(const ImageFile &image, const char *library,
                   const std::vector<ImageExport> &exports);

// Each library the import directory names, in upper case, with the calls taken from it by name.
// A library listed twice, an import by ordinal or a table that runs past its section fails the
// test (fatally for the two last: call it inside ASSERT_NO_FATAL_FAILURE).
typedef std::map<std::string, std::set<std::string>> ImportedCalls;
void ReadImports(const ImageFile &image, ImportedCalls *imports);

// A writable global of the module's own would put a .data, .bss, .tls or .CRT section into the
// image. ld marks .idata writable for the loader's import addresses and .rsrc out of habit: both
// are the linker's, nothing of the module's code writes there.
void ExpectNoWritableDataOfItsOwn(const ImageFile &image);
