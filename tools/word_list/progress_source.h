// A list source that tells a progress meter (tools/common/progress_meter.h) how far its reads
// have come.
#pragma once

#include "tools/common/progress_meter.h"
#include "tools/word_list/word_list.h"

class ProgressSource : public ListSource {
 public:
  ProgressSource(ListSource &source, ProgressMeter *meter) : source_(source), meter_(meter) {}
  bool Size(uint64_t *size) override { return source_.Size(size); }
  bool ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) override {
    const bool read = source_.ReadAt(offset, bytes, length, count);
    if (read && meter_ != nullptr) meter_->Read(offset, offset + *count);
    return read;
  }

 private:
  ListSource &source_;
  ProgressMeter *meter_;
};
