#pragma once

// Why a word-list Open failed; EventReporter writes one event for each value.
enum DictionaryError {
  FileNotFound = 0,
  FileEmpty = 1,
  MappingFailed = 2,
  ViewFailed = 3,
};
