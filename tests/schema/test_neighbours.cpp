#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "schema/kernel/neighbours/model_source_path.hpp"
#include "schema/kernel/neighbours/open_directory.hpp"
#include "schema/kernel/neighbours/package_names.hpp"
#include "schema/kernel/typing/pullback.hpp"
#include "test_typing_fixtures.hpp"

namespace zentar::schema {
namespace {

core::RawId node(core::OntologyKind kind, std::uint64_t n) {
  return core::RawId{kind, core::Ulid{0, n}};
}
core::RawId domain(std::uint64_t n) {
  return node(core::OntologyKind::Domain, n);
}

std::string outcome(const std::expected<std::string, std::string>& result) {
  return result ? "ok " + *result : result.error();
}

TEST(Neighbours, VersionsAndQualifiedNames) {
  EXPECT_TRUE(check_engine_version());
  const std::vector<std::pair<std::string, std::string>> versions = {
      {"0.1.3", "ok 0.1.3"},
      {"1.0.0-alpha.1+build.007", "ok 1.0.0-alpha.1+build.007"},
      {"18446744073709551615.0.0", "ok 18446744073709551615.0.0"},
      {"1.2", "invalid exact SemVer `1.2`: expected major.minor.patch"},
      {"v1.2.3", "invalid exact SemVer `v1.2.3`: unexpected character in major version number"},
      {"01.2.3", "invalid exact SemVer `01.2.3`: invalid leading zero in major version number"},
      {"1..3", "invalid exact SemVer `1..3`: empty minor version number"},
      {"1.2.18446744073709551616",
       "invalid exact SemVer `1.2.18446744073709551616`: value of patch version number exceeds "
       "u64"},
      {"1.2.3-",
       "invalid exact SemVer `1.2.3-`: empty identifier segment in pre-release identifier"},
      {"1.2.3-01",
       "invalid exact SemVer `1.2.3-01`: invalid leading zero in pre-release identifier"},
      {"1.2.3+a_b", "invalid exact SemVer `1.2.3+a_b`: unexpected character in build metadata"},
      {" 1.2.3", "invalid exact SemVer ` 1.2.3`: unexpected character in major version number"},
  };
  for (const auto& [text, want] : versions) EXPECT_EQ(outcome(parse_canonical_version(text)), want);

  const std::string long_name = "a" + std::string(511, 'b');
  const std::vector<std::pair<std::string, std::string>> names = {
      {"Zentar.Mechanics.Interfaces", "ok Zentar.Mechanics.Interfaces"},
      {"_x9", "ok _x9"},
      {long_name, "ok " + long_name},
      {"", "qualified name must contain between 1 and 512 bytes"},
      {long_name + "c", "qualified name must contain between 1 and 512 bytes"},
      {"a..b", "invalid qualified name `a..b`; expected portable ASCII identifiers"},
      {"a.", "invalid qualified name `a.`; expected portable ASCII identifiers"},
      {"1a", "invalid qualified name `1a`; expected portable ASCII identifiers"},
      {"a-b", "invalid qualified name `a-b`; expected portable ASCII identifiers"},
      {"caf\xc3\xa9", "invalid qualified name `caf\xc3\xa9`; expected portable ASCII identifiers"},
  };
  for (const auto& [text, want] : names) EXPECT_EQ(outcome(parse_qualified_name(text)), want);
}

TEST(Neighbours, ModelSourcePath) {
  const auto segments = model_source_module_path("src/fluids/pipes.znt");
  ASSERT_TRUE(segments) << segments.error().message;
  EXPECT_EQ(*segments, (std::vector<std::string>{"fluids", "pipes"}));

  std::string deep = "src/";
  for (int i = 0; i < 32; ++i) deep += "m/";
  deep.back() = 'x';
  deep += ".znt";
  const std::string long_segment = "src/" + std::string(513, 'a') + ".znt";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"lib/pipes.znt", "must be below the `src/` source root"},
      {"/src/pipes.znt", "must be below the `src/` source root"},
      {"src/pipes.zn", "must have an `.znt` extension"},
      {"src/pipes", "must have an `.znt` extension"},
      {"src/.znt", "must name a module below `src/`"},
      {"src/a//b.znt", "must name a module below `src/`"},
      {"src/a.b.znt", "must name a module below `src/`"},
      {"src/1a.znt", "must name a module below `src/`"},
      {deep, "must name a module below `src/`"},
      {long_segment, "must name a module below `src/`"},
  };
  for (const auto& [path, ending] : cases) {
    const auto result = model_source_module_path(path);
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error().code.text(), "ZT0604");
    EXPECT_EQ(result.error().message, "model source `" + path + "` " + ending);
  }
}

TEST(Neighbours, OpenDirectory) {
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

// The factors of a coordinate map, checked on types alone: refusals of an
// empty or uneven map, and a Jacobian whose unit quotient leaves the
// exponent range, in both forms of Domain reference.
template <class D>
void check_map_factor_refusals(D source_domain, D target_domain) {
  using namespace typing_test;
  const auto src = ExpressionSupport<D>{support::Coordinates<D>{
      source_domain, {CoordinateFactor<D>{source_domain, dim(0, -1, 0), 1}}}};
  const auto dst = ExpressionSupport<D>{support::Coordinates<D>{
      target_domain, {CoordinateFactor<D>{target_domain, dim(0, 2147483647, 0), 1}}}};
  const std::vector<ExpressionType<D>> sources = {typed<D>(real(dim(0, -1, 0)), src)};
  const auto target = typed<D>(real(dim(0, 2147483647, 0)), dst);
  const std::vector<MapRowTypes<D>> rows = {{target, typed<D>(real(dim(0, 2147483647, 0)))}};

  EXPECT_EQ(message_of<D>(coordinate_map_factor_type<D>(CoordinateMapFactorKind::SignedJacobian,
                                                        sources, rows)),
            "coordinate Jacobian overflows the physical-dimension exponent range");
  EXPECT_EQ(message_of<D>(
                coordinate_map_factor_type<D>(CoordinateMapFactorKind::VolumeScale, sources, rows)),
            "coordinate Jacobian overflows the physical-dimension exponent range");
  const auto orientation =
      coordinate_map_factor_type<D>(CoordinateMapFactorKind::Orientation, sources, rows);
  ASSERT_TRUE(orientation);
  EXPECT_EQ(orientation->value_type, real());
  const std::string inexact = fmt_kernel_typing_error(
      KernelTypingError<D>(KernelTypingErrorKind::CoordinatePullbackRequiresExactMap));
  EXPECT_EQ(
      message_of<D>(coordinate_map_factor_type<D>(CoordinateMapFactorKind::SignedJacobian, {}, {})),
      inexact);
  EXPECT_EQ(message_of<D>(coordinate_map_factor_type<D>(CoordinateMapFactorKind::SignedJacobian,
                                                        sources, {})),
            inexact);
}

TEST(Neighbours, CoordinateMapFactorTyping) {
  check_map_factor_refusals<core::RawId>(domain(1), domain(2));
  check_map_factor_refusals<UnnamedDomain>(UnnamedDomain{}, UnnamedDomain{});
}

}  // namespace
}  // namespace zentar::schema
