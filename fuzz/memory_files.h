// Host files held in memory, for the fuzz targets: the driver file and the
// fuzzed bytes are served without touching the disk.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "pc/machine/host_files.h"

namespace fuzzing {

class MemoryFiles final : public pc::HostFiles {
 public:
  void Add(const std::string& name, std::span<const std::uint8_t> bytes) {
    files_[name].assign(bytes.begin(), bytes.end());
  }
  int Open(std::string_view name) override {
    const auto it = files_.find(std::string(name));
    if (it == files_.end()) return -2;
    open_.push_back({&it->second, 0});
    return static_cast<int>(open_.size() - 1);
  }
  long Read(int handle, std::uint8_t* buffer, std::size_t size) override {
    OpenFile* f = Find(handle);
    if (!f || !f->bytes) return -6;  // invalid handle: the run-time never asks for one
    const std::size_t n = std::min(size, f->bytes->size() - f->pos);
    if (n) std::memcpy(buffer, f->bytes->data() + f->pos, n);
    f->pos += n;
    return static_cast<long>(n);
  }
  void Close(int handle) override {
    if (OpenFile* f = Find(handle)) f->bytes = nullptr;
  }
  // Files that are open now; each opening must be closed by the run-time.
  int OpenCount() const {
    int n = 0;
    for (const OpenFile& f : open_) n += f.bytes != nullptr;
    return n;
  }

 private:
  struct OpenFile {
    const std::vector<std::uint8_t>* bytes;
    std::size_t pos;
  };
  // The opening `handle` names, or nullptr.
  OpenFile* Find(int handle) {
    if (handle < 0 || static_cast<std::size_t>(handle) >= open_.size()) return nullptr;
    return &open_[static_cast<std::size_t>(handle)];
  }
  std::map<std::string, std::vector<std::uint8_t>> files_;
  std::vector<OpenFile> open_;
};

}  // namespace fuzzing
