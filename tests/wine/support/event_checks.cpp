/*
 * Checks copies of a recorder's three logs against each other by index: registration i, report i
 * and release i are taken as one call, which holds for calls that did not overlap.
 */
#include "tests/wine/support/event_checks.h"

#include <gtest/gtest.h>

#include <vector>

void ExpectOneErrorEventPerCall(const EventLogRecorder &recorder, size_t calls,
                                const std::string &source, DWORD identifier) {
  const std::vector<ReportedEvent> events = recorder.events();
  const std::vector<SourceRegistration> sources = recorder.registrations();
  const std::vector<HANDLE> released = recorder.deregistrations();
  // These stop the function on a mismatch, because the loop reads all three vectors with one index
  // and a shorter one would be read past its end.
  ASSERT_EQ(events.size(), calls) << "one event per call";
  ASSERT_EQ(sources.size(), calls) << "the source is registered for each event";
  ASSERT_EQ(released.size(), calls) << "and released after it";
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_TRUE(sources[i].server_is_null) << "the local computer";
    EXPECT_EQ(sources[i].source, source);
    EXPECT_EQ(events[i].source, sources[i].returned);
    EXPECT_EQ(events[i].type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(events[i].category, 0);
    EXPECT_EQ(events[i].identifier, identifier);
    EXPECT_TRUE(events[i].sid_is_null);
    EXPECT_EQ(events[i].string_count, 0);
    EXPECT_TRUE(events[i].strings_is_null);
    EXPECT_EQ(events[i].data_size, 0u);
    EXPECT_TRUE(events[i].data_is_null);
    EXPECT_EQ(released[i], sources[i].returned);
  }
}
