#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "package/package_names.hpp"

namespace zentar::package {
namespace {

std::string outcome(const core::Expected<std::string>& result) {
  return result ? "ok " + *result : result.error().message;
}

TEST(PackageNames, VersionsAndQualifiedNames) {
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
  EXPECT_EQ(parse_qualified_name("").error().code, core::Code("ZT0604"));
  EXPECT_EQ(parse_canonical_version("1.2").error().code, core::Code("ZT0604"));
}

}  // namespace
}  // namespace zentar::package
