// Work split among the processor's cores, for the audit's passes over 10^7 records and 10^9
// entries: each part runs on a thread of its own, the caller's among them, and all have ended
// when the call returns. Parts must not write what another part reads.
#pragma once

#include <stddef.h>

#include <functional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// How many parts a pass over a large input is cut into: the cores, at most 8 (past that the
// reads and the memory's bandwidth, not the cores, set the pace).
inline size_t WorkerCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores > 8 ? 8 : cores;
}

// Starts body on thread, or leaves thread as it was and returns false when the system cannot
// start one (no room for its stack under an address-space limit, a cap on the processes): the
// cores are a speed-up, never a condition of the audit.
template <typename Body>
bool StartThread(std::thread &thread, Body &&body) {
  try {
    thread = std::thread(std::forward<Body>(body));
    return true;
  } catch (const std::system_error &) {
    return false;
  }
}

// Runs work(0) ... work(parts - 1), each on its own thread, the last on the caller's; while they
// run, the caller's wait is work's business (a part may report progress). The parts no thread
// could be started for run on the caller's thread, in order, before the last.
inline void InParallel(size_t parts, const std::function<void(size_t part)> &work) {
  std::vector<std::thread> threads;
  size_t part = 0;
  for (; part + 1 < parts; ++part) {
    std::thread thread;
    if (!StartThread(thread, [&work, part] { work(part); })) break;
    threads.push_back(std::move(thread));
  }
  for (; part < parts; ++part) work(part);
  for (std::thread &thread : threads) thread.join();
}

// [first, end) of part `part` of `parts` over count items.
inline void PartOf(size_t count, size_t parts, size_t part, size_t *first, size_t *end) {
  *first = count / parts * part + (part < count % parts ? part : count % parts);
  *end = *first + count / parts + (part < count % parts ? 1 : 0);
}
