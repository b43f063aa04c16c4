/*
 * Runs ComposeSetupWarning on a table of messages, codes and capacities, then on a message longer
 * than its buffer. Each buffer starts full of a nonzero byte, so a missing terminator shows up
 * apart from a wrong text.
 */
#include "setup/warning_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

struct WarningCase {
  const char *name;
  const char *message;
  int32_t code;
  // Counts the zero byte, and must be at least 1: with less, nothing is written.
  int capacity;
  const char *text;
};

// "message (1234)" has 14 characters; capacity 12 keeps the first 11, "message (12", and the zero.
const WarningCase kCases[] = {
    {"no rights", "Error installing notification entry", 5, 256,
     "Error installing notification entry (5)"},
    {"a list too long", "Error installing notification entry", 234, 256,
     "Error installing notification entry (234)"},
    {"code 0", "Error removing event log entry", 0, 256, "Error removing event log entry (0)"},
    {"a negative code", "m", -1, 256, "m (-1)"},
    {"the most negative code", "m", INT32_MIN, 256, "m (-2147483648)"},
    {"the largest code", "m", INT32_MAX, 256, "m (2147483647)"},
    {"cut short in the code", "message", 1234, 12, "message (12"},
    {"cut short in the message", "message", 5, 4, "mes"},
    {"just fits", "m", 5, 6, "m (5)"},
    {"room for the zero byte only", "m", 5, 1, ""},
};

TEST(SetupWarning, ComposesTheMessageAndTheCode) {
  for (const WarningCase &row : kCases) {
    SCOPED_TRACE(row.name);
    // Exactly the capacity, so that the sanitizers see a write past it.
    std::vector<char> text(size_t(row.capacity), '\xBD');
    ComposeSetupWarning(text.data(), row.capacity, row.message, row.code);
    // Searches inside the vector only, so an unterminated text fails the check below instead of
    // being read past its end.
    const auto end = std::find(text.begin(), text.end(), '\0');
    ASSERT_NE(end, text.end()) << "no zero byte ends the text";
    EXPECT_EQ(std::string(text.begin(), end), row.text)
        << "ComposeSetupWarning(\"" << row.message << "\", " << row.code << ")";
  }
}

TEST(SetupWarning, LongMessagesStayInside256Bytes) {
  // The message alone uses up the 255 characters, so neither the bracket nor the code appears.
  const std::string message(300, 'm');
  std::vector<char> text(256, '\xBD');
  ComposeSetupWarning(text.data(), 256, message.c_str(), 5);
  EXPECT_EQ(std::string(text.data()), std::string(255, 'm'));
}

}  // namespace
