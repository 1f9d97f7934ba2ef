#pragma once
// Opening a local package or project directory as a shared descriptor that
// the operations inside it resolve against.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace zentar::package {

// Owns one open directory descriptor and closes it on destruction.
class DirectoryHandle {
 public:
  explicit DirectoryHandle(int descriptor) : descriptor_(descriptor) {}
  DirectoryHandle(DirectoryHandle&& other) noexcept : descriptor_(other.descriptor_) {
    other.descriptor_ = -1;
  }
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(DirectoryHandle&&) = delete;
  ~DirectoryHandle();

  int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

// The descriptor is closed when the last holder lets go.
using SharedDirectory = std::shared_ptr<const DirectoryHandle>;

struct OpenDirectoryError {
  enum class Kind : std::uint8_t {
    Platform = 0,      // opening or the status query failed; `error_number` says why
    NotDirectory = 1,  // the path names something other than a directory
  };
  Kind kind = Kind::Platform;
  std::string path;  // as the caller gave it
  int error_number = 0;
  friend bool operator==(const OpenDirectoryError&, const OpenDirectoryError&) = default;
};

// Opens `path` relative to the working directory, read-only, non-blocking,
// close-on-exec, and without following a symbolic link in its last
// component. A path with a NUL byte cannot name a file and is refused as the
// platform error EINVAL.
std::expected<SharedDirectory, OpenDirectoryError> open_directory(std::string_view path);

}  // namespace zentar::package
