// Whole files written and read from the test process, with its own (unpatched) file calls.
#pragma once

#include <string>

// Replaces the file at path with exactly these bytes; false when it cannot be written.
bool WriteWholeFile(const std::string &path, const std::string &bytes);

// The file's bytes, or "" when it cannot be opened.
std::string ReadWholeFile(const std::string &path);
