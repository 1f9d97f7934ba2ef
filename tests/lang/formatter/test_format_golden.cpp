// Golden texts: each fixture source in tests/fixtures/format is formatted
// and compared byte for byte with its hand-written canonical text, which
// must itself be a fixed point of the formatter and parse to the same tree.

#include <gtest/gtest.h>

#include <string>

#include "test_format_support.hpp"

namespace zentar::lang {
namespace {

using test::fixture_path;
using test::format_source;
using test::parse_clean;
using test::read_text_file;
using test::tree_shape;

class FormatGolden : public testing::TestWithParam<const char*> {};

TEST_P(FormatGolden, SourceFormatsToItsCanonicalText) {
  const std::string base = std::string("format/") + GetParam();
  const std::string source = read_text_file(fixture_path(base + ".znt"));
  const std::string expected = read_text_file(fixture_path(base + ".formatted.znt"));
  ASSERT_FALSE(source.empty());
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(format_source(source), expected);
  EXPECT_EQ(format_source(expected), expected);
  EXPECT_EQ(tree_shape(parse_clean(expected)), tree_shape(parse_clean(source)));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FormatGolden,
                         testing::Values("declarations", "bodies", "formulations", "comments"));

}  // namespace
}  // namespace zentar::lang
