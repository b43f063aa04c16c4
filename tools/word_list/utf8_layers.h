// The UTF-8 layers of the line scan. In a header: the scan runs them on every byte beyond ASCII.
#pragma once

#include <stdint.h>

#include "tools/word_list/code_page_1252.h"
#include "tools/word_list/line_hash.h"
#include "tools/word_list/word_list.h"

// The conversions of one line as it streams past (see kMaxLayers). Layer 0 decodes the line's
// bytes as UTF-8 (shortest forms only, no surrogates, nothing past U+10FFFF) and gives the code
// page 1252 form of each character; each further layer decodes the form the one before it gives.
// A layer starts at the first byte beyond ASCII of its input: up to there its form is the same
// ASCII bytes as the input's.
class Utf8Layers {
 public:
  void Begin(bool first_line) {
    active_ = 0;
    first_line_ = first_line;
  }
  bool active() const { return active_ > 0; }

  // Starts layer 0 at the line's first byte beyond ASCII: hash and length are those of the
  // bytes before it.
  void Start(uint64_t hash, uint64_t length) { Activate(0, hash, length); }

  void Add(int index, unsigned char byte) {
    Layer &layer = layers_[index];
    if (!layer.valid) return;
    if (layer.remaining > 0) {
      if ((byte & 0xC0) != 0x80) {
        layer.valid = false;
        return;
      }
      layer.code_point = (layer.code_point << 6) | (byte & 0x3F);
      if (--layer.remaining > 0) return;
      const uint32_t code_point = layer.code_point;
      if (code_point < layer.minimum || code_point > 0x10FFFF ||
          (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        layer.valid = false;
        return;
      }
      Character(index, code_point);
      return;
    }
    if (byte < 0x80) {
      Character(index, byte);
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      layer.remaining = 1, layer.code_point = byte & 0x1F, layer.minimum = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      layer.remaining = 2, layer.code_point = byte & 0x0F, layer.minimum = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      layer.remaining = 3, layer.code_point = byte & 0x07, layer.minimum = 0x10000;
    } else {
      layer.valid = false;
    }
  }

  // At the line's end: what each layer held back goes on to the next.
  void Finish() {
    for (int index = 0; index < active_; ++index) {
      Layer &layer = layers_[index];
      if (layer.started || layer.held == 0) continue;
      layer.started = true;
      for (int i = 0; i < layer.held; ++i) Pass(index, kByteOrderMark[i]);
      layer.held = 0;
    }
  }

  // Well-formed UTF-8 with a character beyond ASCII.
  bool utf8() const { return active_ > 0 && Whole(layers_[0]); }

  // The conversions --fix makes: the layers from the first on that are whole and convertible.
  int depth() const {
    int depth = 0;
    while (depth < active_ && Whole(layers_[depth]) && layers_[depth].convertible) ++depth;
    return depth;
  }

  uint64_t output_hash(int depth) const {
    const Layer &layer = layers_[depth - 1];
    return FinishHash(layer.output_hash, layer.output_length);
  }

  // The first character without a form in code page 1252 in what --fix writes, when that is
  // well-formed UTF-8; else 0.
  uint32_t unconvertible(int depth) const {
    if (depth >= active_ || !Whole(layers_[depth]) || layers_[depth].convertible) return 0;
    return layers_[depth].unconvertible;
  }

 private:
  struct Layer {
    bool valid;
    bool convertible;
    bool started;  // its form has begun: a byte-order mark here is no longer dropped
    int held;      // bytes of a byte-order mark held back at the start of the first line
    int remaining;
    uint32_t code_point;
    uint32_t minimum;
    uint32_t unconvertible;
    uint64_t output_hash;
    uint64_t output_length;
  };

  static bool Whole(const Layer &layer) { return layer.valid && layer.remaining == 0; }

  void Activate(int index, uint64_t hash, uint64_t length) {
    Layer &layer = layers_[index];
    layer = Layer();
    layer.valid = true;
    layer.convertible = true;
    layer.started = !first_line_ || length > 0;
    layer.output_hash = hash;
    layer.output_length = length;
    active_ = index + 1;
  }

  void Character(int index, uint32_t code_point) {
    Layer &layer = layers_[index];
    const int byte = CodePage1252Byte(code_point);
    if (byte < 0) {
      if (layer.convertible) layer.unconvertible = code_point;
      layer.convertible = false;
      return;
    }
    if (layer.convertible) Emit(index, static_cast<unsigned char>(byte));
  }

  // A byte of the layer's form. At the start of the first line a byte-order mark is dropped.
  void Emit(int index, unsigned char byte) {
    Layer &layer = layers_[index];
    if (!layer.started) {
      if (byte == kByteOrderMark[layer.held]) {
        if (++layer.held == 3) layer.held = 0;
        return;
      }
      layer.started = true;
      for (int i = 0; i < layer.held; ++i) Pass(index, kByteOrderMark[i]);
      layer.held = 0;
    }
    Pass(index, byte);
  }

  void Pass(int index, unsigned char byte) {
    Layer &layer = layers_[index];
    const int next = index + 1;
    if (next < kMaxLayers) {
      if (next < active_) {
        Add(next, byte);
      } else if (byte >= 0x80) {
        Activate(next, layer.output_hash, layer.output_length);
        Add(next, byte);
      }
    }
    layer.output_hash = HashByte(layer.output_hash, byte);
    ++layer.output_length;
  }

  Layer layers_[kMaxLayers];
  int active_ = 0;
  bool first_line_ = false;
};
