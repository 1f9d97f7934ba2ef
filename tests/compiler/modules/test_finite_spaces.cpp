#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "compiler/modules/finite_spaces.hpp"
#include "core/diagnostic.hpp"
#include "lang/ast/type.hpp"
#include "lang/parser/parse_source.hpp"

namespace zentar::compiler {
namespace {

constexpr std::string_view kPath = "src/spaces.znt";

lang::AstDocument parse(std::string_view source) {
  auto document = lang::parse_module_source(kPath, source);
  EXPECT_TRUE(document.has_value()) << (document ? "" : document.error().front().message);
  return document ? std::move(*document) : lang::AstDocument{};
}

IdentityPath space_namespace(std::string_view segment = "unit") {
  return *bounded_identity_path({"resolved-enum-v1", segment}, 32, IdentityPathLimits{},
                                kIdentityNamespaceLabel);
}

core::ExpectedMany<FiniteSpaceMap> resolve(const lang::AstDocument& document,
                                           const NativeIdentityTable* native = nullptr) {
  return resolve_finite_spaces(kPath, space_namespace(), document, native);
}
core::ExpectedMany<FiniteSpaceMap> resolve(std::string_view source,
                                           const NativeIdentityTable* native = nullptr) {
  return resolve(parse(source), native);
}

// The parser admits only well-formed spaces; other definitions reach the
// resolver from authored documents, so they are put in place by hand.
lang::AstExpression expression(std::string_view text) {
  lang::AstDocument holder = parse("operator e(input x: 1): 1 = " + std::string(text) + ";\n");
  EXPECT_EQ(holder.operators.size(), 1u) << text;
  return holder.operators.empty() ? lang::AstExpression{} : holder.operators.front().body;
}

std::vector<std::string> messages(const std::vector<core::Diagnostic>& diagnostics) {
  std::vector<std::string> out;
  for (const core::Diagnostic& diagnostic : diagnostics) {
    EXPECT_EQ(diagnostic.code.text(), "ZT0603");
    out.push_back(diagnostic.message);
  }
  return out;
}

TEST(FiniteSpacesTest, AtomicAndProductSpacesResolveWhateverTheirOrder) {
  const auto spaces = resolve(
      "space P = product(A, B);\n"
      "space A = orthonormal(x, y);\n"
      "space B = orthonormal(u, v, w);\n");
  ASSERT_TRUE(spaces.has_value()) << spaces.error().front().message;
  ASSERT_EQ(spaces->size(), 3u);
  const ResolvedFiniteSpace& a = spaces->at("A");
  EXPECT_EQ(a.definition.labels, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(a.key.declaration_path().segments, (std::vector<std::string>{"space", "A"}));
  EXPECT_EQ(a.key.instance_path().segments, (std::vector<std::string>{"$definitions"}));
  EXPECT_EQ(entity_kind_of_key(a.key), core::OntologyKind::FiniteSpace);

  const ResolvedFiniteSpace& p = spaces->at("P");
  const auto* product = std::get_if<schema::finite_space::Product>(&p.definition.kind);
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(product->left.space, a.definition.id);
  EXPECT_EQ(product->left.extent, 2u);
  EXPECT_EQ(product->right.space, spaces->at("B").definition.id);
  EXPECT_EQ(product->right.extent, 3u);
  EXPECT_EQ(p.range.start, 0u);
}

TEST(FiniteSpacesTest, IdentifierIsTheLeadingDigestBytesOfTheKeyAlone) {
  const auto first = resolve("space A = orthonormal(x, y);\nspace B = orthonormal(z);\n");
  const auto second = resolve("space B = orthonormal(q, r);\nspace A = orthonormal(w);\n");
  ASSERT_TRUE(first && second);
  for (const char* name : {"A", "B"}) {
    const ResolvedFiniteSpace& space = first->at(name);
    EXPECT_EQ(space.definition.id, second->at(name).definition.id) << name;
    const core::Sha256Digest digest = *elaboration_digest(space.key);
    unsigned __int128 leading = 0;
    for (std::size_t i = 0; i < 16; ++i) leading = (leading << 8) | digest[i];
    EXPECT_EQ(space.definition.id.ulid, core::Ulid::from_u128(leading)) << name;
  }
  EXPECT_NE(first->at("A").definition.id, first->at("B").definition.id);
  const auto other = resolve_finite_spaces(kPath, space_namespace("other"),
                                           parse("space A = orthonormal(x);\n"), nullptr);
  ASSERT_TRUE(other);
  EXPECT_NE(other->at("A").definition.id, first->at("A").definition.id);
}

TEST(FiniteSpacesTest, NativeIdentitiesOfTheFiniteSpaceKindAreUsedAsGiven) {
  const core::Ulid supplied = core::Ulid::from_u128(0x1234);
  NativeIdentityTable native{{"A", NativeIdentity{10, supplied}}};
  const auto spaces = resolve("space A = orthonormal(x);\nspace B = orthonormal(y);\n", &native);
  ASSERT_TRUE(spaces);
  EXPECT_EQ(spaces->at("A").definition.id.ulid, supplied);
  EXPECT_NE(spaces->at("B").definition.id.ulid, supplied);

  native.at("A").kind_code = 11;
  const auto refused = resolve("space A = orthonormal(x);\n", &native);
  ASSERT_FALSE(refused);
  EXPECT_EQ(messages(refused.error()),
            std::vector<std::string>{"native finite space has a different entity kind"});
}

TEST(FiniteSpacesTest, NameBeyondTheIdentityLimitsKeepsTheIdentityDiagnostic) {
  lang::AstDocument document = parse("space A = orthonormal(x);\nspace B = orthonormal(y);\n");
  document.spaces[0].name = std::string(1025, 'a');
  const auto spaces = resolve(document);
  ASSERT_FALSE(spaces);
  ASSERT_EQ(spaces.error().size(), 1u);
  EXPECT_EQ(spaces.error().front().code.text(), "ZT0604");
}

TEST(FiniteSpacesTest, RepeatedNameStopsAtItsFirstRepeat) {
  const std::string source =
      "space A = orthonormal(x, y);\nspace A = orthonormal(z);\nspace A = orthonormal(q);\n";
  lang::AstDocument document = parse(source);
  document.spaces[2].value = expression("basis(q)");
  const auto spaces = resolve(document);
  ASSERT_FALSE(spaces);
  ASSERT_EQ(messages(spaces.error()),
            std::vector<std::string>{"finite space name is declared more than once"});
  const core::Span& span = *spaces.error().front().source_span();
  EXPECT_EQ(span.file, kPath);
  EXPECT_EQ(span.start, source.find("space A = orthonormal(z)"));
}

TEST(FiniteSpacesTest, MalformedDeclarationsEachReportOnceInOrder) {
  const std::string kernel_labels =
      "error[ZT0302]: finite space requires a nonempty ordered basis with unique nonempty labels";
  struct Case {
    std::string_view definition;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"orthonormal(labels = x)", "finite space requires an orthonormal basis declaration"},
      {"orthonormal(x, labels = y)", "finite space requires an orthonormal basis declaration"},
      {"3", "finite space requires an orthonormal basis declaration"},
      {"basis(x)", "finite space requires only its closed orthonormal basis declaration"},
      {"orthonormal(x, 1)", "finite space basis entries must be distinct labels"},
      {"orthonormal(a.b)", "finite space basis entries must be distinct labels"},
      {"orthonormal(x, x)", kernel_labels},
  };
  const std::string source =
      "space A = orthonormal(x);\nspace Q = product(A, A);\nspace S = orthonormal(s);\n";
  // Products parse as declarations only; the expression parser reads
  // `product` as a reduction.
  const std::vector<Case> products = {
      {"product(A, 1)", "product factors require exact atomic space names"},
      {"product(A, Z)", "product factor is not a visible atomic space"},
      {"product(A, m.A)", "product factor is not a visible atomic space"},
      {"product(A, dual(A))", "product declarations require primal atomic factors"},
      // Locally a product sees only the atomic spaces of the document.
      {"product(A, Q)", "product factor is not a visible atomic space"},
  };
  for (const Case& c : products) {
    const std::string text = "space A = orthonormal(x);\nspace Q = product(A, A);\nspace S = " +
                             std::string(c.definition) + ";\n";
    const auto spaces = resolve(text);
    ASSERT_FALSE(spaces) << c.definition;
    EXPECT_EQ(messages(spaces.error()), std::vector<std::string>{c.message}) << c.definition;
    EXPECT_EQ(spaces.error().front().source_span()->start, text.find("space S")) << c.definition;
  }
  {
    lang::AstDocument document = parse(source);
    std::get<lang::call_args::Positional>(
        std::get<lang::expr::Call>(document.spaces[2].value.kind).arguments)
        .values.clear();
    const auto spaces = resolve(document);
    ASSERT_FALSE(spaces);
    EXPECT_EQ(messages(spaces.error()), std::vector<std::string>{kernel_labels});
  }
  for (const std::size_t count : {1u, 3u}) {
    lang::AstDocument document = parse(source);
    lang::AstLet& product = document.spaces[2];
    product.value = document.spaces[1].value;
    auto& factors = std::get<lang::call_args::Positional>(
                        std::get<lang::expr::Call>(product.value.kind).arguments)
                        .values;
    factors.resize(count, factors.front());
    const auto spaces = resolve(document);
    ASSERT_FALSE(spaces) << count;
    EXPECT_EQ(messages(spaces.error()),
              std::vector<std::string>{"product requires exactly two atomic factors"});
  }
  for (const Case& c : cases) {
    lang::AstDocument document = parse(source);
    document.spaces[2].value = expression(c.definition);
    const auto spaces = resolve(document);
    ASSERT_FALSE(spaces) << c.definition;
    EXPECT_EQ(messages(spaces.error()), std::vector<std::string>{c.message}) << c.definition;
    EXPECT_EQ(spaces.error().front().source_span()->start, source.find("space S")) << c.definition;
  }
  const std::string closed = "finite space requires only its closed orthonormal basis declaration";
  for (int clause = 0; clause < 3; ++clause) {
    lang::AstDocument document = parse(source);
    lang::AstLet& space = document.spaces[2];
    if (clause == 0) space.kind = lang::type_reference_from_expression(expression("Real"));
    if (clause == 1) space.support = "Omega";
    if (clause == 2) space.clock = "tick";
    const auto spaces = resolve(document);
    ASSERT_FALSE(spaces) << clause;
    EXPECT_EQ(messages(spaces.error()), std::vector<std::string>{closed}) << clause;
  }
}

TEST(FiniteSpacesTest, AtomicFailuresSuppressEveryProduct) {
  lang::AstDocument document = parse(
      "space P = product(A, Missing);\n"
      "space A = orthonormal(x);\n"
      "space B = orthonormal(y);\n");
  document.spaces[1].value = expression("orthonormal(x, 1)");
  document.spaces[2].value = expression("basis(y)");
  const auto spaces = resolve(document);
  ASSERT_FALSE(spaces);
  EXPECT_EQ(messages(spaces.error()),
            (std::vector<std::string>{
                "finite space basis entries must be distinct labels",
                "finite space requires only its closed orthonormal basis declaration"}));
}

TEST(FiniteSpacesTest, ModulePassesSeeOnlyTheirOwnDeclarations) {
  const lang::AstDocument document =
      parse("space P = product(lib.A, B);\nspace B = orthonormal(u, v);\n");
  const IdentityPath ns = space_namespace("module");
  const auto atomic =
      resolve_module_finite_spaces(kPath, ns, document, FiniteSpacePass::Atomic, {}, nullptr);
  ASSERT_TRUE(atomic);
  ASSERT_EQ(atomic->size(), 1u);

  FiniteSpaceMap visible = *atomic;
  const auto imported = resolve_finite_spaces(kPath, space_namespace("lib"),
                                              parse("space A = orthonormal(x);\n"), nullptr);
  ASSERT_TRUE(imported);
  visible.emplace("lib.A", imported->at("A"));
  const auto products =
      resolve_module_finite_spaces(kPath, ns, document, FiniteSpacePass::Product, visible, nullptr);
  ASSERT_TRUE(products);
  ASSERT_EQ(products->size(), 1u);
  const auto& product = std::get<schema::finite_space::Product>(products->at("P").definition.kind);
  EXPECT_EQ(product.left.space, imported->at("A").definition.id);
  EXPECT_EQ(product.right.space, atomic->at("B").definition.id);

  // An imported product is visible but is no factor.
  visible.insert_or_assign("lib.A", products->at("P"));
  const auto refused =
      resolve_module_finite_spaces(kPath, ns, document, FiniteSpacePass::Product, visible, nullptr);
  ASSERT_FALSE(refused);
  EXPECT_EQ(messages(refused.error()),
            std::vector<std::string>{"product declarations require primal atomic factors"});
}

TEST(FiniteSpacesTest, OrderedBasisConstructorRefusesEmptyAndRepeatedLabels) {
  const core::FiniteSpaceId id{core::Ulid::from_u128(7)};
  EXPECT_TRUE(new_ordered_finite_space(id, {"x", "y"}));
  for (const std::vector<std::string>& labels :
       {std::vector<std::string>{}, {"x", "x"}, {"x", ""}}) {
    const auto refused = new_ordered_finite_space(id, labels);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code.text(), "ZT0302");
  }
}

}  // namespace
}  // namespace zentar::compiler
