// What holds a file that the module's open refused with ERROR_SHARING_VIOLATION. The module
// opens for reading and shares reading only, so another handle is in its way when it has the
// file open for writing, or when it shares no reading, even a read-only one. A second open that
// shares everything tells the two apart: it succeeds beside a writer that shares reading.
#pragma once

#include <string>

enum class HeldOpen { kForWriting, kSharingNothing };

HeldOpen HowHeldOpen(const std::wstring &path);

// "is held open for writing by another program", "is held open, sharing nothing, by another
// program": what a message says after the file's path.
const char *HeldOpenText(HeldOpen held);
