// The programs' calls on a file, the same on either platform (system_file_windows.cpp,
// system_file_posix.cpp): positional reads and writes in pieces the system takes, the size set,
// the flush, the close that is checked, the one rename, and the one way a new file is made beside
// another under a temporary name (tools/common/temporary_name.h). Every failure is a FileError.
// On Windows a path is UTF-8 (tools/common/win32_text.h), natively the system's bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "tools/common/file_error.h"
#include "tools/common/owners.h"

#ifdef _WIN32
using SystemFile = UniqueFile;
#else
using SystemFile = UniqueFd;
#endif

class InterruptionRemoval;

// One read of at most length bytes at offset; *got is 0 at the end of the file.
bool ReadOnceAt(const SystemFile &file, uint64_t offset, void *bytes, size_t length, size_t *got,
                FileError *error);
// One write of at most length bytes at offset; *put is how many were written.
bool WriteOnceAt(const SystemFile &file, uint64_t offset, const void *bytes, size_t length,
                 size_t *put, FileError *error);
// Exactly length bytes at offset: a file that ends first fails with "the file ended early".
bool ReadAllAt(const SystemFile &file, uint64_t offset, void *bytes, size_t length,
               FileError *error);
// The whole of length bytes at offset.
bool WriteAllAt(const SystemFile &file, uint64_t offset, const void *bytes, size_t length,
                FileError *error);
bool SetFileSize(const SystemFile &file, uint64_t size, FileError *error);
// What was written, on the disk.
bool FlushFile(const SystemFile &file, FileError *error);
// Closes *file, empty afterwards; false when what was written may be lost.
bool CloseFile(SystemFile *file, FileError *error);
// Renames from over to in one step, written through; one try.
bool RenameOver(const std::string &from, const std::string &to, FileError *error);
void RemoveFile(const std::string &path);
// Whether a rename failed because another program has the file it replaces open (Windows; never
// natively, where an open file is renamed over).
bool HeldByAnother(const FileError &error);

enum class NewFile {
  kPlaced,   // renamed over the file beside which it is made, once whole: "PATH.PID-N.new"
  kScratch,  // gone when closed, however the program ends: "PATH.PID-N.sort"
};
// Creates the file name, which must not exist, for reading and writing.
SystemFile CreateNewFile(const std::string &name, NewFile kind, FileError *error);
// Whether CreateNewFile failed because the name is taken.
bool AlreadyExists(const FileError &error);
// Creates a new file beside path, never one that exists, for reading and writing: the first free
// name of this process from attempt *next on (*next then past it), in *name. While it is made a
// kPlaced file's name is held by removal, when given, so that an interruption removes it. Empty,
// with *error, when no file can be made.
SystemFile CreateBeside(const std::string &path, NewFile kind, unsigned *next, std::string *name,
                        FileError *error, InterruptionRemoval *removal = nullptr);
