#pragma once

#include <stddef.h>
#include <stdint.h>

#include "tools/word_list/word_list.h"

// The bytes of one line, read back from the source, as --fix writes them after depth conversions
// (the line's depth, or 0 for its own bytes). Stops at the line's end.
class LineBytes {
 public:
  LineBytes(ListSource &source, uint64_t offset, int depth, bool first_line);
  // The next byte, or false at the line's end or on a failed read.
  bool Next(unsigned char *byte);
  bool failed() const { return failed_; }

 private:
  // What one conversion has decoded but not yet handed on: byte-order-mark bytes held back at
  // the start of the first line, then let through when they turn out to be something else.
  struct Layer {  // set up by the constructor, for the line's depth only
    bool started;
    int held;
    unsigned char queue[3];  // bytes to give before decoding more
    int queued;
    int next;
  };
  bool NextRaw(unsigned char *byte);
  bool Output(int layer, unsigned char *byte);
  bool Input(int layer, unsigned char *byte) {
    return layer == 0 ? NextRaw(byte) : Output(layer - 1, byte);
  }
  ListSource &source_;
  uint64_t offset_;
  int depth_;
  bool failed_;
  bool ended_;
  size_t position_;
  size_t count_;
  size_t next_read_;  // short lines are the rule: the first read is small, later ones grow
  Layer layers_[kMaxLayers];
  unsigned char buffer_[4096];
};
