#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/modules/module_input.hpp"
#include "lang/parser/parse_source.hpp"

namespace zentar::compiler {
namespace {

constexpr std::string_view kTextLimit = "Module exceeds the 8388608-byte limit";

lang::AstDocument parse(std::string_view source) {
  auto document = lang::parse_module_source("src/input.znt", source);
  EXPECT_TRUE(document.has_value());
  return document.value_or(lang::AstDocument{});
}

// One dimension alias per size, each documented by that many bytes.
std::string documented_aliases(std::size_t count, std::size_t size, std::size_t last) {
  std::string text;
  for (std::size_t i = 0; i <= count; ++i) {
    const std::size_t bytes = i < count ? size : last;
    if (bytes == 0) continue;
    text += "/// " + std::string(bytes, 'x') + "\ndimension D" + std::to_string(i) + " = L;\n";
  }
  return text;
}

TEST(ModuleInput, InputAndFormalCountsAreHeldTo256) {
  struct Case {
    ModuleInputCounts counts;
    bool accepted;
  };
  const Case cases[] = {
      {{256, 0, 0, 0, 0}, true},
      {{50, 50, 50, 50, 56}, true},
      {{0, 0, 0, 0, 257}, false},
      {{1, 1, 1, 1, 253}, false},
      // A sum that wraps is over the limit, not back under it.
      {{SIZE_MAX, 2, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    const auto result = check_module_input_count(c.counts);
    ASSERT_EQ(result.has_value(), c.accepted) << c.counts.dimensions;
    if (c.accepted) continue;
    EXPECT_EQ(core::display_diagnostic(result.error()),
              "error[ZT0604]: module exceeds 256 definitions");
    EXPECT_FALSE(is_module_text_limit(result.error()));
  }
  EXPECT_TRUE(check_operator_formal_count(256));
  const auto formals = check_operator_formal_count(257);
  ASSERT_FALSE(formals);
  EXPECT_EQ(core::display_diagnostic(formals.error()),
            "error[ZT0604]: operator formal count exceeds 256");
}

TEST(ModuleInput, SourceBytesAreHeldToTheUnitBound) {
  EXPECT_TRUE(check_module_source_bytes(0));
  EXPECT_TRUE(check_module_source_bytes(16'777'216));
  auto over = check_module_source_bytes(16'777'217);
  ASSERT_FALSE(over);
  EXPECT_EQ(core::display_diagnostic(over.error()),
            "error[ZT0604]: source requires 16777217 bytes, exceeding the 16777216 byte "
            "hierarchy limit");
  EXPECT_FALSE(is_module_text_limit(over.error()));
}

TEST(ModuleInput, DocumentationFillsTheTextLimitExactly) {
  // 512 texts of 16384 bytes are exactly the limit; one byte more passes it,
  // and the canonical text is refused with the same diagnostic.
  EXPECT_TRUE(check_module_text_bytes(parse(documented_aliases(512, 16384, 0))));
  const lang::AstDocument over = parse(documented_aliases(512, 16384, 1));
  for (const core::Diagnostic& refusal :
       {check_module_text_bytes(over).error(), canonical_module_text(over).error()}) {
    EXPECT_EQ(refusal.code.text(), "ZT0604");
    EXPECT_EQ(refusal.message, kTextLimit);
    EXPECT_TRUE(is_module_text_limit(refusal));
  }
}

TEST(ModuleInput, CanonicalText) {
  auto text = canonical_module_text(parse("dimension   D =L;"));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "dimension D = L;\n");

  // Long declarations without documentation: the texts fit, the canonical
  // text does not.
  std::string source;
  const std::string name = "D" + std::string(4000, 'x');
  for (int i = 0; i < 2100; ++i) source += "dimension " + name + std::to_string(i) + " = L;\n";
  const lang::AstDocument long_names = parse(source);
  EXPECT_TRUE(check_module_text_bytes(long_names));
  auto refused = canonical_module_text(long_names);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(is_module_text_limit(refused.error()));
}

TEST(ModuleInput, ModulesWithoutASourceIdentityAreNotPrinted) {
  auto refused = canonical_module_text(parse("operator twice(input x: scalar): 1 = 2 * x;\n"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(core::display_diagnostic(refused.error()),
            "error[ZT0603]: invalid pure operator: pure calculus adds unequal dimensions");
  EXPECT_FALSE(is_module_text_limit(refused.error()));
}

}  // namespace
}  // namespace zentar::compiler
