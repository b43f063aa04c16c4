#pragma once

// Why a word-list Open failed. The value plus one is the identifier of the event it writes.
enum DictionaryError {
  FileNotFound = 0,
  FileEmpty = 1,
  MappingFailed = 2,
  ViewFailed = 3,
};
