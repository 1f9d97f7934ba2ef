#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/identity/source_unit.hpp"
#include "core/sha256.hpp"
#include "lang/ast/metadata.hpp"
#include "test_source_identity_support.hpp"

namespace zentar::compiler {
namespace {

using testing::Bytes;
using testing::parse_document;

std::string read_fixture(std::string_view name) {
  std::ifstream in(std::string(ZENTAR_FIXTURES_DIR) + "/format/" + std::string(name));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

core::Sha256Digest identity_of(const lang::AstDocument& document) {
  return testing::value_of(source_unit_identity(document));
}

core::Sha256Digest identity_of(std::string_view source) {
  return identity_of(parse_document(source));
}

Bytes encoding_of(const lang::AstDocument& document) {
  return testing::value_of(encode_source_unit(document, CanonicalEncodingLimits{}, {}, {}));
}

TEST(SourceUnitIdentity, EmptyUnitIsThirtySevenBytes) {
  const Bytes expected = {'Z', 'E', 'N', 'T', 'A', 'R', 'S', 'U', 0x00, 0x21, 1, 0, 0,
                          0,   4,   0,   0,   0,   0,   2,   0,   0,    0,    4, 0, 0,
                          0,   0,   3,   0,   0,   0,   4,   0,   0,    0,    0};
  EXPECT_EQ(encoding_of(lang::AstDocument{}), expected);
  const lang::AstDocument imports_only =
      parse_document("import lib.units;\nimport lib.fluids as fl;\n");
  EXPECT_EQ(encoding_of(imports_only), expected);
  EXPECT_EQ(identity_of(imports_only), testing::value_of(core::sha256(expected)));
}

TEST(SourceUnitIdentity, LayoutCommentsAndOrderDoNotCount) {
  // Each fixture and its formatted form are one unit written twice.
  for (const char* name : {"bodies", "comments", "formulations", "declarations"}) {
    lang::AstDocument raw = parse_document(read_fixture(std::string(name) + ".znt"));
    lang::AstDocument formatted =
        parse_document(read_fixture(std::string(name) + ".formatted.znt"));
    // Pure operators need the compiler's resolver; the rest is compared.
    raw.operators.clear();
    formatted.operators.clear();
    EXPECT_EQ(identity_of(raw), identity_of(formatted)) << name;
  }
  const std::string a = "component A() { variable v: V; }\n";
  const std::string b = "component B() { variable w: V; }\n";
  const std::string m = "model M() { parameter k: 1 = 2; }\n";
  const std::string n = "model N() { parameter k: 1 = 3; }\n";
  const std::string r = "record R { x: integer }\nrecord S { y: integer }\n";
  const std::string r2 = "record S { y: integer }\nrecord R { x: integer }\n";
  const std::string e = "enum E { on, off }\nenum F { up }\n";
  const std::string e2 = "enum F { up }\nenum E { on, off }\n";
  EXPECT_EQ(identity_of(r + e + a + b + m + n), identity_of(r2 + e2 + b + a + n + m));
  EXPECT_EQ(identity_of("import x.y;\n" + a), identity_of(a));
}

TEST(SourceUnitIdentity, SemanticChangesChangeTheIdentity) {
  const std::string base = R"(
dimension Speed = L / T;
dimension Rate = Speed / L;
enum Mode { on, off }
record Flow { rate: integer }
component Pump(parameter k: V = 2, port p: Pin) {
  variable u: V;
  connect p, q;
  initial { u = 0; k = 1; }
}
model Plant() {
  parameter g: 1 = 2;
  instance pump: Pump(k = 1);
  relation r { g = 1; }
}
)";
  auto with = [&](std::string_view from, std::string_view to) {
    std::string text = base;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const std::vector<std::string> variants = {
      base,
      with("dimension Speed = L / T;\ndimension Rate = Speed / L;",
           "dimension Rate = Speed / L;\ndimension Speed = L / T;"),
      with("Mode { on, off }", "Mode { off, on }"),
      with("rate: integer", "rate: real"),
      with("component Pump", "public component Pump"),
      with("k: V = 2", "k: V = 3"),
      with("variable u: V", "state u: V"),
      with("connect p, q;", "connect p, r;"),
      with("connect p, q;", "connect p -> q;"),
      with("initial { u = 0; k = 1; }", "initial { k = 1; u = 0; }"),
      with("parameter g: 1 = 2;", "parameter g: 1 = -2;"),
      with("Pump(k = 1)", "Pump(k = 2)"),
      with("relation r { g = 1; }", "relation r { inequality(g >= 1); }"),
      with("relation r { g = 1; }", "relation s { g = 1; }"),
  };
  std::set<core::Sha256Digest> seen;
  for (const std::string& source : variants) {
    EXPECT_TRUE(seen.insert(identity_of(source)).second) << source;
  }
}

TEST(SourceUnitIdentity, TopLevelDeclarationLimit) {
  lang::AstDocument many = parse_document("record R { x: integer }\n");
  many.records.resize(65537, many.records.front());
  EXPECT_EQ(testing::failure_of(source_unit_identity(many)),
            "source unit has 65537 top-level declarations, exceeding the 65536 declaration limit");

  // Finite spaces are not counted.
  const lang::AstDocument two =
      parse_document("enum E { a }\nrecord R { x: integer }\nspace S = orthonormal(red, green);\n");
  CanonicalEncodingLimits limits;
  limits.top_level_declarations = 2;
  EXPECT_TRUE(encode_source_unit(two, limits, {}, {}));
  limits.top_level_declarations = 1;
  EXPECT_EQ(testing::failure_of(encode_source_unit(two, limits, {}, {})),
            "source unit has 2 top-level declarations, exceeding the 1 declaration limit");
}

TEST(SourceUnitIdentity, AliasesAndOperators) {
  const lang::AstDocument via_m = parse_document("model M() { instance a: m.Pump(); }\n");
  const lang::AstDocument via_q = parse_document("model M() { instance a: q.Pump(); }\n");
  const ResolvedTarget pumps{std::nullopt, {"lib", "pumps"}};
  EXPECT_EQ(testing::value_of(encode_source_unit(via_m, {}, {{"m", pumps}}, {})),
            testing::value_of(encode_source_unit(via_q, {}, {{"q", pumps}}, {})));
  EXPECT_NE(encoding_of(via_m), encoding_of(via_q));

  // The unit's own operators bind named calls by formal.
  const lang::AstDocument calls =
      parse_document("model M() { observable o: 1 = op(b = 1, a = 2); }\n");
  const Bytes plain = encoding_of(calls);
  EXPECT_NE(testing::value_of(encode_source_unit(calls, {}, {}, {{"op", {"a", "b"}}})), plain);

  // Declared operators are compiled for their definitions; a body that does
  // not compile is the unit's failure, and a body change is a new identity.
  const lang::AstDocument broken = parse_document(
      "operator twice(input x: scalar): 1 = 2 * x;\nmodel M() { observable o: 1 = 1; }\n");
  const auto refused = source_unit_identity(broken);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code.text(), "ZT0603");
  EXPECT_EQ(refused.error().message,
            "invalid pure operator: pure calculus adds unequal dimensions");
  const lang::AstDocument twice = parse_document(
      "operator twice(input x: 1): 1 = 2 * x;\nmodel M() { observable o: 1 = 1; }\n");
  const lang::AstDocument thrice = parse_document(
      "operator twice(input x: 1): 1 = 3 * x;\nmodel M() { observable o: 1 = 1; }\n");
  EXPECT_NE(testing::value_of(source_unit_identity(twice)),
            testing::value_of(source_unit_identity(thrice)));
}

TEST(SourceUnitIdentity, LocalSourceNamespace) {
  core::Sha256Digest digest{};
  digest[0] = 0x0A;
  digest[1] = 0xFF;
  const IdentityPath path = testing::value_of(local_source_namespace(digest));
  ASSERT_EQ(path.segments.size(), 2u);
  EXPECT_EQ(path.segments[0], "local-source-v33");
  EXPECT_EQ(path.segments[1], "0aff" + std::string(60, '0'));
  EXPECT_EQ(path.total_bytes, 16u + 64u);

  EXPECT_EQ(testing::failure_of(bounded_identity_namespace(std::vector<std::string>(33, "s"),
                                                           IdentityPathLimits{})),
            "identity namespace exceeds the 32 segment limit");
  EXPECT_EQ(testing::failure_of(bounded_identity_namespace(std::vector<std::string>{"a", ""},
                                                           IdentityPathLimits{})),
            "identity namespace contains an empty segment");
}

TEST(SourceUnitIdentity, ModuleInputBytes) {
  const std::string plain = "enum E { a }\n";
  const std::string documented = "/// Two states.\nenum E { a }\n";
  const lang::AstDocument without = parse_document(plain);
  const lang::AstDocument with = parse_document(documented);
  EXPECT_EQ(identity_of(without), identity_of(with));

  std::uint64_t documentation = 0;
  for (const auto& entry : lang::collect_declaration_documentation(with)) {
    documentation += entry.documentation->text.size();
  }
  ASSERT_GT(documentation, 0u);
  const std::uint64_t encoded = encoding_of(with).size();
  EXPECT_EQ(testing::value_of(module_input_byte_count(without)), encoded);
  EXPECT_EQ(testing::value_of(module_input_byte_count(with)), encoded + documentation);

  // A notation adds its canonical text, brackets included: "@{E}" here.
  const lang::AstDocument notated = parse_document("enum E @{E} { a }\n");
  EXPECT_EQ(testing::value_of(module_input_byte_count(notated)), encoded + 4);

  // A unit read from a named source counts at least its source bytes.
  ParsedSourceUnit unit{with, std::string("e.znt"), 1'000'000};
  EXPECT_EQ(testing::value_of(module_input_bytes(unit)), 1'000'000u);
  unit.source_byte_count = 3;
  EXPECT_EQ(testing::value_of(module_input_bytes(unit)), encoded + documentation);
  unit.source_name.reset();
  unit.source_byte_count = 1'000'000;
  EXPECT_EQ(testing::value_of(module_input_bytes(unit)), encoded + documentation);
}

}  // namespace
}  // namespace zentar::compiler
