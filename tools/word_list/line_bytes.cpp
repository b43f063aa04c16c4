/*
 * Yields one line's bytes on demand through a stack of conversions. Next asks the outermost layer,
 * each layer draws its input from the one below, and layer 0 takes raw bytes from the source. A
 * layer turns each UTF-8 sequence into one code page 1252 byte.
 */
#include "tools/word_list/line_bytes.h"

#include <string.h>

#include "tools/word_list/code_page_1252.h"

LineBytes::LineBytes(ListSource &source, uint64_t offset, int depth, bool first_line)
    : source_(source),
      offset_(offset),
      depth_(depth),
      failed_(false),
      ended_(false),
      position_(0),
      count_(0),
      next_read_(64) {
  // On lines other than the first, layers start past the byte-order-mark check.
  for (int i = 0; i < depth; ++i) layers_[i] = {!first_line, 0, {0, 0, 0}, 0, 0};
}

bool LineBytes::NextRaw(unsigned char *byte) {
  // The end is remembered because Output asks for input again after emptying its queue, and must
  // not run on into the next line.
  if (ended_) return false;
  if (position_ == count_) {
    if (!source_.ReadAt(offset_, buffer_, next_read_, &count_)) failed_ = true;
    // Reads grow 64, 256, 1024, 4096 and stop at the buffer's size.
    if (next_read_ < sizeof buffer_) next_read_ *= 4;
    offset_ += count_;
    position_ = 0;
    if (failed_ || count_ == 0) {
      ended_ = true;
      return false;
    }
  }
  *byte = buffer_[position_++];
  if (*byte == '\r' || *byte == '\n') {
    ended_ = true;
    return false;
  }
  return true;
}

bool LineBytes::Next(unsigned char *byte) {
  return depth_ == 0 ? NextRaw(byte) : Output(depth_ - 1, byte);
}

// The next byte of a layer's form; the scan found each of its characters whole and convertible.
bool LineBytes::Output(int index, unsigned char *byte) {
  Layer &layer = layers_[index];
  for (;;) {
    if (layer.next < layer.queued) {
      *byte = layer.queue[layer.next++];
      return true;
    }
    unsigned char input = 0;
    if (!Input(index, &input)) {
      if (layer.held == 0) return false;
      // A start of a byte-order mark that the line's end cut short: it was text.
      layer.started = true;
      layer.queued = layer.held;
      layer.next = 0;
      memcpy(layer.queue, kByteOrderMark, size_t(layer.held));
      layer.held = 0;
      continue;
    }
    unsigned char converted = input;
    if (input >= 0x80) {
      int remaining = input >= 0xF0 ? 3 : input >= 0xE0 ? 2 : 1;
      // For E2 82 AC the mask is 0x0F, and the value goes 2, 0x82, 0x20AC, which becomes byte
      // 0x80.
      uint32_t code_point = input & (0x3F >> remaining);
      unsigned char next = 0;
      while (remaining-- > 0) {
        if (!Input(index, &next)) return false;
        code_point = (code_point << 6) | (next & 0x3F);
      }
      const int in_code_page = CodePage1252Byte(code_point);
      converted = static_cast<unsigned char>(in_code_page < 0 ? '?' : in_code_page);
    }
    if (!layer.started) {
      if (converted == kByteOrderMark[layer.held]) {
        // A whole mark is dropped and the layer stays unstarted, so several marks in a row all go.
        if (++layer.held == 3) layer.held = 0;
        continue;
      }
      layer.started = true;
      if (layer.held > 0) {
        memcpy(layer.queue, kByteOrderMark, size_t(layer.held));
        layer.queue[layer.held] = converted;
        layer.queued = layer.held + 1;
        layer.next = 0;
        layer.held = 0;
        continue;
      }
    }
    *byte = converted;
    return true;
  }
}
