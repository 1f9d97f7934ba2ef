#include "package/open_directory.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zentar::package {

DirectoryHandle::~DirectoryHandle() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::expected<SharedDirectory, OpenDirectoryError> open_directory(std::string_view path) {
  using Kind = OpenDirectoryError::Kind;
  std::string text(path);
  if (text.find('\0') != std::string::npos) {
    return std::unexpected(OpenDirectoryError{Kind::Platform, std::move(text), EINVAL});
  }
  const int descriptor = ::open(text.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) {
    return std::unexpected(OpenDirectoryError{Kind::Platform, std::move(text), errno});
  }
  // Owned from here on, so every early return closes it.
  DirectoryHandle handle(descriptor);
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    return std::unexpected(OpenDirectoryError{Kind::Platform, std::move(text), errno});
  }
  if (!S_ISDIR(status.st_mode)) {
    return std::unexpected(OpenDirectoryError{Kind::NotDirectory, std::move(text), 0});
  }
  return std::make_shared<const DirectoryHandle>(std::move(handle));
}

}  // namespace zentar::package
