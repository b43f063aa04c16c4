// Texts between the system's UTF-16 and the ANSI code page in which the lines are printed.
#pragma once

#include <string>

std::string AnsiOf(const std::wstring &text);
std::wstring WideOf(const std::string &ansi);
std::string Utf8OfAnsi(const std::string &ansi);
