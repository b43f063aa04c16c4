// For EXPECT_PRED_FORMAT2 (and ASSERT_): two sequences equal item for item, bytes of a file or
// a store, hashes, lines. A failure gives both sizes and the first item where they part, with a
// few items on either side, where a plain EXPECT_EQ would print every byte of a store.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <sstream>

namespace same_items {

// Items [from, from + count) of items, printed, "..." where cut.
template <typename Items>
std::string Excerpt(const Items &items, size_t from, size_t count) {
  std::ostringstream text;
  const size_t size = size_t(std::distance(std::begin(items), std::end(items)));
  const size_t to = std::min(size, from + count);
  text << (from > 0 ? "... " : "") << "{";
  auto item = std::begin(items);
  std::advance(item, std::min(from, size));
  for (size_t at = from; at < to; ++at, ++item) {
    text << (at > from ? ", " : " ") << testing::PrintToString(*item);
  }
  text << " }" << (to < size ? " ..." : "");
  return text.str();
}

}  // namespace same_items

template <typename Got, typename Expected>
testing::AssertionResult SameItems(const char *got_text, const char *expected_text, const Got &got,
                                   const Expected &expected) {
  auto got_item = std::begin(got);
  auto expected_item = std::begin(expected);
  const auto got_end = std::end(got);
  const auto expected_end = std::end(expected);
  size_t at = 0;
  while (got_item != got_end && expected_item != expected_end && *got_item == *expected_item) {
    ++got_item;
    ++expected_item;
    ++at;
  }
  if (got_item == got_end && expected_item == expected_end) return testing::AssertionSuccess();
  const size_t got_size = size_t(std::distance(std::begin(got), got_end));
  const size_t expected_size = size_t(std::distance(std::begin(expected), expected_end));
  const size_t from = at < 4 ? 0 : at - 4;
  return testing::AssertionFailure()
         << got_text << " and " << expected_text << " part at item " << at << "\n  got " << got_size
         << " items: " << same_items::Excerpt(got, from, 8) << "\n  expected " << expected_size
         << " items: " << same_items::Excerpt(expected, from, 8);
}
