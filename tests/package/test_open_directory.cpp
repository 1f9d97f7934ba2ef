#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "package/open_directory.hpp"

namespace zentar::package {
namespace {

TEST(OpenDirectory, SharedHandleAndRefusals) {
  char pattern[] = "/tmp/zentar-open-dir-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const std::string file = root + "/file";
  const std::string link = root + "/link";
  ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  ASSERT_EQ(::symlink(root.c_str(), link.c_str()), 0);

  int descriptor = -1;
  {
    auto opened = open_directory(root);
    ASSERT_TRUE(opened);
    descriptor = (*opened)->descriptor();
    SharedDirectory copy = *opened;
    opened->reset();
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), FD_CLOEXEC);  // still held by the copy
  }
  EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1);  // closed with the last holder

  using Kind = OpenDirectoryError::Kind;
  EXPECT_EQ(open_directory(file).error(), (OpenDirectoryError{Kind::NotDirectory, file, 0}));
  EXPECT_EQ(open_directory(root + "/missing").error(),
            (OpenDirectoryError{Kind::Platform, root + "/missing", ENOENT}));
  EXPECT_EQ(open_directory(link).error(), (OpenDirectoryError{Kind::Platform, link, ELOOP}));
  const std::string with_nul = root + std::string(1, '\0') + "x";
  EXPECT_EQ(open_directory(with_nul).error(),
            (OpenDirectoryError{Kind::Platform, with_nul, EINVAL}));

  ::unlink(link.c_str());
  ::unlink(file.c_str());
  ::rmdir(root.c_str());
}

}  // namespace
}  // namespace zentar::package
