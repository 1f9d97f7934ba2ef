#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/identity/expressions.hpp"
#include "compiler/identity/formulations.hpp"
#include "core/sha256.hpp"
#include "test_source_identity_support.hpp"

namespace zentar::compiler {
namespace {

using namespace testing;

constexpr std::string_view kWave =
    "model Wave() {\n"
    "  variable u: V;\n"
    "  form resp for r, s {\n"
    "    harmonic(angular_frequency = 2 * w, convention = negative_exponential, normalization = "
    "peak);\n"
    "    excitation f = 1;\n"
    "    amplitude U: complex<V> on D in hcurl for u;\n"
    "    amplitude W: V for v;\n"
    "  }\n"
    "  form fin for r {\n    finite S(u, v);\n    u = v;\n  }\n"
    "  form weak for r {\n"
    "    test v: V for u;\n"
    "    test q: 1 / m for p in hdiv zero_on left, right;\n"
    "    gauge p {\n      reference p = 0;\n      compatibility q = 0;\n    }\n"
    "    u = 1;\n    v = 2;\n  }\n"
    "  form line for r {\n    interval Omega(a, b) on Box;\n    u = a;\n  }\n"
    "}\n";

const lang::AstFormulation& form_named(const lang::AstModelDefinition& model,
                                       std::string_view name) {
  for (const lang::AstFormulation& form : model.formulations) {
    if (form.name == name) return form;
  }
  ADD_FAILURE() << "no form " << name;
  return model.formulations.front();
}

// The fields of the record of `form` alone.
std::vector<Field> form_fields(const lang::AstFormulation& form) {
  SourceIdentityEncoder encoder;
  const auto records = value_of(encode_authored_form_records(std::span(&form, 1), encoder));
  if (records.size() != 1) return {};
  return fields_of(records[0]);
}

Bytes expression(const lang::AstExpression& value) {
  return written([&](auto& buffer, auto& encoder) {
    return expression_source_identity(buffer, value, encoder, 1);
  });
}

TEST(SourceIdentityFormulations, WorkedIntervalLayout) {
  lang::AstFormulation form;
  form.name = "F";
  form.binder = lang::formulation_binder::Interval{"I", "a", "b", "D"};
  const Bytes record = concat({{1, 0, 0, 0, 2, 0, 1},
                               {2, 0, 0, 0, 4, 0, 0, 0, 0},
                               {3, 0, 0, 0, 4, 0, 0, 0, 0},
                               {5, 0, 0, 0, 5},
                               canonical_string("F"),
                               {6, 0, 0, 0, 7, 0, 2},
                               canonical_string("I"),
                               {7, 0, 0, 0, 0x0F},
                               canonical_string("a"),
                               canonical_string("b"),
                               canonical_string("D"),
                               {8, 0, 0, 0, 2, 0, 0}});
  ASSERT_EQ(record.size(), 74u);
  const Bytes key = concat({bytes_of("ZENTARFM"),
                            {0, 9},
                            {1, 0, 0, 0, 5},
                            canonical_string("M"),
                            {2, 0, 0, 0, 0x52, 0, 0, 0, 1, 0, 0, 0, 0x4A},
                            record});
  ASSERT_EQ(key.size(), 107u);
  EXPECT_EQ(value_of(formulation_key("M", std::span(&form, 1))), key);

  lang::AstModelDefinition owner;
  owner.name = "M";
  owner.formulations = {form};
  const auto digest = value_of(formulation_source_identity(owner));
  EXPECT_EQ(digest, value_of(core::sha256(key)));
}

TEST(SourceIdentityFormulations, BinderPayloads) {
  const lang::AstDocument document = parse_document(kWave);
  ASSERT_EQ(document.models.size(), 1u);
  const lang::AstModelDefinition& model = document.models[0];

  // Weak: tests in order; regularity flag and name before the test name;
  // gauge present. Only the interval writes field 7.
  const lang::AstFormulation& weak = form_named(model, "weak");
  const std::vector<Field> weak_fields = form_fields(weak);
  EXPECT_EQ(tags_of(weak_fields), (std::vector<std::uint8_t>{1, 2, 3, 5, 6, 8}));
  const auto& tests = std::get<lang::formulation_binder::Weak>(weak.binder).tests;
  EXPECT_EQ(payload_of(weak_fields, 6), concat({{0, 1, 0, 0, 0, 2},
                                                expression(tests[0].dimension),
                                                {0},
                                                canonical_string("v"),
                                                canonical_string("u"),
                                                {0, 0, 0, 0},
                                                expression(tests[1].dimension),
                                                {1},
                                                canonical_string("hdiv"),
                                                canonical_string("q"),
                                                canonical_string("p"),
                                                {0, 0, 0, 2},
                                                canonical_string("left"),
                                                canonical_string("right")}));
  EXPECT_EQ(payload_of(weak_fields, 8), concat({{0, 1},
                                                canonical_string("p"),
                                                expression(weak.gauge->reference.first),
                                                expression(weak.gauge->reference.second),
                                                expression(weak.gauge->compatibility.first),
                                                expression(weak.gauge->compatibility.second)}));
  EXPECT_EQ(payload_of(weak_fields, 3), concat({{0, 0, 0, 2},
                                                expression(weak.equations[0].first),
                                                expression(weak.equations[0].second),
                                                expression(weak.equations[1].first),
                                                expression(weak.equations[1].second)}));

  const std::vector<Field> finite = form_fields(form_named(model, "fin"));
  EXPECT_EQ(payload_of(finite, 6), concat({{0, 3},
                                           canonical_string("S"),
                                           {0, 0, 0, 2},
                                           canonical_string("u"),
                                           canonical_string("v")}));
  EXPECT_EQ(payload_of(finite, 8), (Bytes{0, 0}));

  const std::vector<Field> line = form_fields(form_named(model, "line"));
  EXPECT_EQ(tags_of(line), (std::vector<std::uint8_t>{1, 2, 3, 5, 6, 7, 8}));
  EXPECT_EQ(payload_of(line, 2), concat({{0, 0, 0, 1}, canonical_string("r")}));

  // Harmonic: amplitude regularity byte (hcurl 3, none 0) and support.
  const lang::AstFormulation& resp = form_named(model, "resp");
  const auto& harmonic = std::get<lang::formulation_binder::Harmonic>(resp.binder);
  const auto type = [&](const lang::AstType& t) {
    return written(
        [&](auto& buffer, auto& encoder) { return encode_source_type(buffer, t, encoder, 1); });
  };
  EXPECT_EQ(payload_of(form_fields(resp), 6), concat({{0, 4},
                                                      expression(harmonic.angular_frequency),
                                                      {0, 0, 0, 1},
                                                      canonical_string("f"),
                                                      expression(harmonic.excitations[0].amplitude),
                                                      {0, 0, 0, 2},
                                                      canonical_string("U"),
                                                      canonical_string("u"),
                                                      type(harmonic.amplitudes[0].amplitude.kind),
                                                      {3, 1},
                                                      canonical_string("D"),
                                                      canonical_string("W"),
                                                      canonical_string("v"),
                                                      type(harmonic.amplitudes[1].amplitude.kind),
                                                      {0, 0}}));
}

TEST(SourceIdentityFormulations, IdentityFollowsOwnerAndContentNotLayout) {
  const lang::AstDocument document = parse_document(kWave);
  std::string relaid(kWave);
  relaid.insert(relaid.find("  form fin"), "  // the finite form\n");
  relaid.replace(relaid.find("u = v;"), 6, "u   =   v ;");
  const lang::AstDocument moved = parse_document(relaid);
  const auto reference = value_of(formulation_source_identity(document.models[0]));
  EXPECT_EQ(value_of(formulation_source_identity(moved.models[0])), reference);

  lang::AstModelDefinition renamed = document.models[0];
  renamed.name = "Wave2";
  EXPECT_NE(value_of(formulation_source_identity(renamed)), reference);
  // Form records are sorted; the order of the lists inside a form is kept.
  lang::AstModelDefinition reordered = document.models[0];
  std::ranges::reverse(reordered.formulations);
  EXPECT_EQ(value_of(formulation_source_identity(reordered)), reference);
  lang::AstModelDefinition swapped = document.models[0];
  for (lang::AstFormulation& form : swapped.formulations) {
    if (form.name == "weak") std::swap(form.equations[0], form.equations[1]);
  }
  EXPECT_NE(value_of(formulation_source_identity(swapped)), reference);
}

TEST(SourceIdentityFormulations, FormsOfOneNameKeepTheirOwnBinder) {
  const lang::AstDocument document = parse_document(kWave);
  lang::AstFormulation finite = form_named(document.models[0], "fin");
  lang::AstFormulation interval = form_named(document.models[0], "line");
  interval.name = finite.name;
  lang::AstModelDefinition owner;
  owner.name = "M";
  owner.formulations = {finite, interval};
  SourceIdentityEncoder encoder;
  const auto records = value_of(encode_authored_form_records(owner.formulations, encoder));
  ASSERT_EQ(records.size(), 2u);
  std::vector<std::vector<std::uint8_t>> tags = {tags_of(fields_of(records[0])),
                                                 tags_of(fields_of(records[1]))};
  std::ranges::sort(tags);
  EXPECT_EQ(tags,
            (std::vector<std::vector<std::uint8_t>>{{1, 2, 3, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 8}}));
}

TEST(SourceIdentityFormulations, MemberLimitsAndNames) {
  const lang::AstDocument document = parse_document(kWave);
  lang::AstFormulation form = form_named(document.models[0], "fin");
  form.equations.assign(65536, form.equations[0]);
  EXPECT_TRUE(formulation_key("M", std::span(&form, 1)).has_value());
  form.equations.push_back(form.equations[0]);
  EXPECT_EQ(failure_of(formulation_key("M", std::span(&form, 1))),
            "Formulation equalities has 65537 members, exceeding the 65536 member limit");

  lang::AstFormulation unnamed = form_named(document.models[0], "fin");
  unnamed.relations.push_back("");
  EXPECT_EQ(failure_of(formulation_key("M", std::span(&unnamed, 1))),
            "source identity name must not be empty");
  EXPECT_EQ(failure_of(formulation_key("", {})), "source identity name must not be empty");
}

}  // namespace
}  // namespace zentar::compiler
