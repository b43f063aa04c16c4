/*
 * Hands bytes straight to stdio; success is a full fwrite count or a vfprintf result that is not
 * negative.
 */
#include "tools/common/text_out.h"

#include <stdarg.h>

bool WriteUtf8(FILE *stream, const std::string &text) {
  return fwrite(text.data(), 1, text.size(), stream) == text.size();
}

bool PrintUtf8(FILE *stream, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = vfprintf(stream, format, arguments);
  va_end(arguments);
  return written >= 0;
}
