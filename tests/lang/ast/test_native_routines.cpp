#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/diagnostic.hpp"
#include "lang/ast/native_routines.hpp"

namespace zentar::lang {
namespace {

TEST(NativeDocument, PathErrorCarriesOnlyTheGraphPath) {
  const std::string segment = "gain";
  core::Diagnostic error = document_path_error("Parameter", segment, "gain must be finite");
  EXPECT_EQ(error.severity, core::Severity::Error);
  EXPECT_EQ(error.code, core::Code("ZT0603"));
  EXPECT_EQ(error.message, "gain must be finite");
  ASSERT_NE(error.graph_path(), nullptr);
  EXPECT_EQ(core::display_graph_path(*error.graph_path()), "Parameter.gain");
  EXPECT_EQ(error.graph_path()->segments, (std::vector<std::string>{"Parameter", "gain"}));
  EXPECT_EQ(error.source_span(), nullptr);
  EXPECT_EQ(error.suggestion(), nullptr);
}

TEST(NativeDocument, ConnectionSegmentSortsPortNamesByBytes) {
  struct Case {
    std::vector<std::string_view> ports;
    std::string expected;
  };
  const Case cases[] = {
      {{"b", "a"}, "connection[a,b]"},
      {{"p"}, "connection[p]"},
      {{}, "connection[]"},
      {{"q", "p", "q"}, "connection[p,q,q]"},
      // Upper case sorts before lower case, a prefix before its extensions,
      // and bytes above 0x7F after every ASCII byte.
      {{"b", "\xc3\xa9", "B", "ab", "a"}, "connection[B,a,ab,b,\xc3\xa9]"},
  };
  for (const Case& c : cases) EXPECT_EQ(connection_path_segment(c.ports), c.expected);
}

TEST(NativeDocument, IdentifierRule) {
  for (const std::string_view text : {"", "1a", "a-b", "\xc3\xa9", "a\xc3\xa9", " a", "a b"}) {
    EXPECT_FALSE(is_identifier(text)) << text;
  }
  for (const std::string_view text : {"_", "a1", "A_b", "_9", "z"}) {
    EXPECT_TRUE(is_identifier(text)) << text;
  }
}

TEST(NativeDocument, NumberOrTextIsPlainShortestDecimal) {
  struct Case {
    CartesianBoundText bound;
    std::string expected;
  };
  const Case cases[] = {
      {-0.0, "-0"},
      {0.0, "0"},
      {0.5, "0.5"},
      {2.0, "2"},
      {-2.0, "-2"},
      {0.1, "0.1"},
      {1e20, "100000000000000000000"},
      {1.5e-7, "0.00000015"},
      {123456.789, "123456.789"},
      {std::string_view("1.50"), "1.50"},
      {std::string_view("L"), "L"},
  };
  for (const Case& c : cases) {
    std::string out = "x=";
    write_number_or_text(c.bound, out);
    EXPECT_EQ(out, "x=" + c.expected);
  }
}

TEST(NativeDocument, NumberTextReadsBackToTheSameDouble) {
  for (const double value :
       {5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, -0.30000000000000004, 1.0 / 3.0}) {
    std::string out;
    write_number_or_text(value, out);
    EXPECT_EQ(out.find_first_of("eE"), std::string::npos) << out;
    EXPECT_EQ(std::strtod(out.c_str(), nullptr), value) << out;
  }
}

}  // namespace
}  // namespace zentar::lang
