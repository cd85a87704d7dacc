// The host's files through POSIX calls.
#include "host/common/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pc {

int DosErrorOfErrno(int error) {
  switch (error) {
    case ENOENT: return 2;  // file not found
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;  // path not found
    case EMFILE:
    case ENFILE: return 4;  // too many open files
    default: return 5;      // access denied
  }
}

PosixFiles::PosixFiles(std::string folder) : folder_(std::move(folder)) {}

PosixFiles::~PosixFiles() {
  for (const int fd : open_) ::close(fd);
}

int PosixFiles::Open(std::string_view name) {
  if (static_cast<int>(open_.size()) >= kMaxOpen) return -4;
  // DOS names use backslashes between folders.
  std::string path;
  if (!folder_.empty()) path = folder_ + "/";
  for (const char c : name) path += c == '\\' ? '/' : c;
  if (name.empty()) return -2;

  // Without blocking, so that a pipe named like a file cannot hold the
  // program up; only regular files are kept open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) {
      // A missing folder on the way is "path not found", as DOS tells it.
      const std::size_t slash = path.find_last_of('/');
      if (slash != std::string::npos && slash > 0) {
        struct stat st {};
        const std::string dir = path.substr(0, slash);
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -3;
      }
    }
    return -DosErrorOfErrno(error);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A folder (or a device) where a file should be: access denied.
    ::close(fd);
    return -5;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  open_.push_back(fd);
  return fd;
}

long PosixFiles::Read(int handle, std::uint8_t* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(handle, buffer, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    return -100;  // disk read error
  }
}

void PosixFiles::Close(int handle) {
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    if (*it == handle) {
      ::close(handle);
      open_.erase(it);
      return;
    }
  }
}

}  // namespace pc
