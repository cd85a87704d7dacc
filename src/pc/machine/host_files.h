// The host's files as the run-time's file services reach them: open for
// reading, read a block, close.  Failures come back as the DOS error codes
// that the run-time reports (2 not found, 3 path not found, 4 no free
// handle, 5 access denied, 100 read error).  A face gives the machine its
// host's files: host/posix_files.h, or a test's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pc {

class HostFiles {
 public:
  virtual ~HostFiles() = default;
  // Opens `name` (relative to the machine's current folder) read-only.
  // Returns a handle >= 0, or minus the DOS error code.
  virtual int Open(std::string_view name) = 0;
  // Reads up to `size` bytes; returns the count (0 at the end) or minus the
  // DOS error code.
  virtual long Read(int handle, std::uint8_t* buffer, std::size_t size) = 0;
  virtual void Close(int handle) = 0;
};

}  // namespace pc
