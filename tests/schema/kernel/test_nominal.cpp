#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "schema/kernel/nominal.hpp"

namespace zentar::schema {
namespace {

using core::FiniteBasis;
using core::FiniteFactor;
using core::ScalarDomain;
using core::Ulid;
using core::ValueTypeError;

const core::EnumId kEnum{Ulid{10, 1}};
const core::IndexSetId kSet{Ulid{11, 1}};
const core::FiniteSpaceId kProduct{Ulid{12, 1}};
const core::FiniteSpaceId kLeft{Ulid{12, 2}};
const core::FiniteSpaceId kRight{Ulid{12, 3}};

constexpr std::string_view kMemberMessage =
    "enum requires unique identifier members within the tag bound";

// The message of a ZT0302 refusal without details, or "" for a success.
template <class T>
std::string refusal(const core::Expected<T>& result) {
  if (result) return "";
  EXPECT_EQ(result.error().code.text(), "ZT0302");
  EXPECT_EQ(result.error().details, nullptr);
  return result.error().message;
}

std::vector<std::string> numbered_names(std::size_t count) {
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) names.push_back("m" + std::to_string(i));
  return names;
}

FiniteBasis atomic(core::FiniteSpaceId space, std::uint32_t extent, bool dual = false) {
  return FiniteBasis{space, extent, dual, std::nullopt};
}

TEST(Nominal, IdentifierText) {
  for (std::string_view ok : {"a", "_", "_x1", "Zeta_9"}) {
    EXPECT_TRUE(check_identifier_text(ok)) << ok;
  }
  for (std::string_view bad : {"", "1a", "a-b", "a b", "\xc3\xa9t\xc3\xa9", "a."}) {
    EXPECT_FALSE(check_identifier_text(bad)) << bad;
  }
}

TEST(Nominal, BuildEnumeration) {
  struct Case {
    std::vector<std::string> members;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {{"a", "b", "a"}, kMemberMessage},
      {{"ok", "1a"}, kMemberMessage},
      {{"ok", ""}, kMemberMessage},
      {{}, "enum requires at least one member"},
      {{"off", "on"}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal(build_enumeration(kEnum, c.members)), c.expected);
    std::vector<std::string_view> borrowed(c.members.begin(), c.members.end());
    EXPECT_EQ(refusal(build_enumeration(kEnum, std::span<const std::string_view>(borrowed))),
              c.expected);
  }

  std::vector<std::string> names = numbered_names(65536);
  const core::Expected<EnumDefinition> largest = build_enumeration(kEnum, names);
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->members, names);
  names.push_back("one_more");
  EXPECT_EQ(refusal(build_enumeration(kEnum, names)), kMemberMessage);
}

TEST(Nominal, EnumValues) {
  const EnumDefinition colours = build_enumeration(kEnum, {"red", "green", "blue"}).value();
  const core::ValueType type = enum_value_type(colours).value();
  EXPECT_EQ(type.scalar_domain, ScalarDomain::Enum);
  EXPECT_TRUE(type.dimension.is_dimensionless());
  EXPECT_TRUE(type.is_scalar());
  EXPECT_EQ(type.frame, core::ValueFrame::Invariant);
  EXPECT_EQ(std::get<core::meaning::Enum>(type.meaning), (core::meaning::Enum{kEnum, 3}));

  const core::ValueLiteral blue = enum_value_literal(colours, 2).value();
  EXPECT_TRUE(core::value_types_equal(blue.value_type, type));
  EXPECT_EQ(std::get<core::payload::Enum>(blue.payload).tag, 2u);
  EXPECT_EQ(refusal(enum_value_literal(colours, 3)), "enum member tag is outside its declaration");
  EXPECT_EQ(refusal(enum_value_literal(colours, -1)), "enum member tag is outside its declaration");

  // Definitions not built by build_enumeration are faults, not crashes.
  EXPECT_EQ(enum_value_type(EnumDefinition{kEnum, {}}).error(), ValueTypeError::EnumType);
  const core::Expected<core::ValueLiteral> broken =
      enum_value_literal(EnumDefinition{kEnum, {}}, 0);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().code.text(), "ZT0002");
}

TEST(Nominal, IndexSets) {
  EXPECT_EQ(refusal(new_index_set(kSet, 0)), "index set extent must be positive");
  const IndexSetDefinition single = new_index_set(kSet, 1).value();
  const core::ValueType type = index_set_value_type(single).value();
  EXPECT_TRUE(core::value_types_equal(type, [] {
    core::ValueType expected = core::plain_integer_type();
    expected.meaning = core::meaning::Index{kSet, 1};
    return expected;
  }()));
  EXPECT_EQ(index_set_value_type(IndexSetDefinition{kSet, 0}).error(), ValueTypeError::ArrayExtent);
}

TEST(Nominal, ProductFiniteSpaces) {
  constexpr std::string_view kShape =
      "finite coordinates and maps require admitted scalar domains and explicit basis axes";
  constexpr std::string_view kCount = "mathematical component count is not representable";
  constexpr std::string_view kDual = "product declarations require primal atomic factors";
  const FiniteBasis product_basis{kLeft, 2, false, FiniteFactor{kRight, 3}};
  struct Case {
    const char* name;
    FiniteBasis left;
    FiniteBasis right;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {"65536 x 65536", atomic(kLeft, 65536), atomic(kRight, 65536), kCount},
      {"65536 x 65535", atomic(kLeft, 65536), atomic(kRight, 65535), ""},
      {"product factor", product_basis, atomic(kRight, 2), kShape},
      {"mixed duality", atomic(kLeft, 2, true), atomic(kRight, 2), kShape},
      {"dual factors", atomic(kLeft, 2, true), atomic(kRight, 2, true), kDual},
      {"count before duality", atomic(kLeft, 65536, true), atomic(kRight, 65536, true), kCount},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal(new_product_finite_space(kProduct, c.left, c.right)), c.expected) << c.name;
  }

  const FiniteSpaceDefinition product =
      new_product_finite_space(kProduct, atomic(kLeft, 2), atomic(kRight, 3)).value();
  EXPECT_TRUE(product.labels.empty());
  EXPECT_EQ(finite_space_basis(product).value(), product_basis);
  const core::ValueType coordinates =
      finite_space_coordinates_type(product, ScalarDomain::Real, {}).value();
  EXPECT_EQ(coordinates.extents(), (std::vector<std::uint32_t>{6}));
}

TEST(Nominal, AtomicFiniteSpaceBasis) {
  const FiniteSpaceDefinition space{kLeft, {"x", "y", "z"}, finite_space::Atomic{}};
  EXPECT_EQ(finite_space_basis(space).value(), atomic(kLeft, 3));
  EXPECT_EQ(finite_space_coordinates_type(space, ScalarDomain::Boolean, {}).error(),
            ValueTypeError::FiniteSpaceType);

  // Definitions the constructors never build are reported, not trusted.
  const FiniteSpaceDefinition unlabelled{kLeft, {}, finite_space::Atomic{}};
  EXPECT_EQ(finite_space_basis(unlabelled).error(), ValueTypeError::ArrayExtent);
  const FiniteSpaceDefinition oversized{
      kProduct, {}, finite_space::Product{atomic(kLeft, 65536), atomic(kRight, 65536)}};
  EXPECT_EQ(finite_space_basis(oversized).error(), ValueTypeError::ComponentCountOverflow);
  const FiniteSpaceDefinition mixed{
      kProduct, {}, finite_space::Product{atomic(kLeft, 2, true), atomic(kRight, 2)}};
  EXPECT_EQ(finite_space_basis(mixed).error(), ValueTypeError::FiniteSpaceType);
}

}  // namespace
}  // namespace zentar::schema
