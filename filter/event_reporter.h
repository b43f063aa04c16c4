// Writes the filter's error events to the Security log under the source "Verbwarden".
#pragma once

#include "filter/dictionary_error.h"

class EventReporter {
 public:
  // Registers the source, writes one error record for the error and deregisters again.
  // A source that cannot be registered, or a refused report, is not reported any other way.
  void ReportError(DictionaryError error) const;
};
