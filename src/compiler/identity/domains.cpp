#include "compiler/identity/domains.hpp"

#include <algorithm>
#include <variant>

#include "compiler/identity/connectors.hpp"
#include "compiler/identity/primitives.hpp"

namespace zentar::compiler {
namespace {

// Small numbers naming the Domain's form.
constexpr std::uint16_t kFixedBoxForm = 1;
constexpr std::uint16_t kBoundaryForm = 2;
constexpr std::uint16_t kScalarPhysicalForm = 3;
constexpr std::uint16_t kParameterBoxForm = 4;
constexpr std::uint16_t kCoordinateProductForm = 5;
constexpr std::uint16_t kInterfaceForm = 6;
// Tag bytes of a bound in the Parameter form of a box.
constexpr std::uint8_t kFixedBound = 1;
constexpr std::uint8_t kParameterBound = 2;

bool is_fixed(const lang::AstCartesianBound& bound) {
  return std::holds_alternative<lang::cartesian_bound::Literal>(bound);
}

EncodeResult write_box(CanonicalSourceBuffer& buffer,
                       const lang::domain_geometry::CartesianBox& box,
                       SourceIdentityEncoder& encoder) {
  const bool all_fixed = std::ranges::all_of(
      box.bounds, [](const auto& axis) { return is_fixed(axis.first) && is_fixed(axis.second); });
  ZT_TRY_VOID(append_canonical_u16(buffer, all_fixed ? kFixedBoxForm : kParameterBoxForm));
  const std::uint32_t count =
      ZT_TRY(canonical_u32_length(box.bounds.size(), "Cartesian axis count"));
  ZT_TRY_VOID(append_canonical_u32(buffer, count));
  for (const auto& [lower, upper] : box.bounds) {
    if (all_fixed) {
      ZT_TRY_VOID(
          encode_canonical_f64(buffer, std::get<lang::cartesian_bound::Literal>(lower).value));
      ZT_TRY_VOID(
          encode_canonical_f64(buffer, std::get<lang::cartesian_bound::Literal>(upper).value));
    } else {
      ZT_TRY_VOID(encode_cartesian_bound(buffer, lower, encoder));
      ZT_TRY_VOID(encode_cartesian_bound(buffer, upper, encoder));
    }
  }
  return {};
}

EncodeResult write_boundary(CanonicalSourceBuffer& buffer,
                            const lang::domain_geometry::CartesianBoundary& boundary,
                            SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(append_canonical_u16(buffer, kBoundaryForm));
  ZT_TRY_VOID(write_canonical_field(
      buffer, 1, [&] { return write_source_name(buffer, encoder, boundary.parent); }));
  ZT_TRY_VOID(write_canonical_field(buffer, 2,
                                    [&] { return append_canonical_u64(buffer, boundary.axis); }));
  return write_canonical_field(buffer, 3, [&] {
    return append_canonical_u8(buffer, static_cast<std::uint8_t>(boundary.side) + 1);
  });
}

EncodeResult write_geometry(CanonicalSourceBuffer& buffer, const lang::AstDomainGeometry& geometry,
                            SourceIdentityEncoder& encoder) {
  using namespace lang::domain_geometry;
  if (const auto* box = std::get_if<CartesianBox>(&geometry))
    return write_box(buffer, *box, encoder);
  if (const auto* boundary = std::get_if<CartesianBoundary>(&geometry)) {
    return write_boundary(buffer, *boundary, encoder);
  }
  if (const auto* physical = std::get_if<ScalarPhysical>(&geometry)) {
    return write_across_through_quantities(buffer, kScalarPhysicalForm, physical->across_type,
                                           physical->through_type, physical->across,
                                           physical->through, encoder);
  }
  if (const auto* product = std::get_if<CoordinateProduct>(&geometry)) {
    ZT_TRY_VOID(append_canonical_u16(buffer, kCoordinateProductForm));
    const std::uint32_t count =
        ZT_TRY(canonical_u32_length(product->factors.size(), "coordinate factor count"));
    ZT_TRY_VOID(append_canonical_u32(buffer, count));
    for (const std::string& factor : product->factors) {
      ZT_TRY_VOID(write_source_name(buffer, encoder, factor));
    }
    return {};
  }
  const auto& interface = std::get<PhysicalInterface>(geometry);
  ZT_TRY_VOID(append_canonical_u16(buffer, kInterfaceForm));
  ZT_TRY_VOID(write_source_name(buffer, encoder, interface.boundaries[0]));
  return write_source_name(buffer, encoder, interface.boundaries[1]);
}

}  // namespace

EncodeResult encode_cartesian_bound(CanonicalSourceBuffer& buffer,
                                    const lang::AstCartesianBound& bound,
                                    SourceIdentityEncoder& encoder) {
  if (const auto* fixed = std::get_if<lang::cartesian_bound::Literal>(&bound)) {
    ZT_TRY_VOID(append_canonical_u8(buffer, kFixedBound));
    return encode_canonical_f64(buffer, fixed->value);
  }
  ZT_TRY_VOID(append_canonical_u8(buffer, kParameterBound));
  return write_source_name(buffer, encoder, std::get<lang::cartesian_bound::Parameter>(bound).name);
}

EncodeResult write_domain_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                const lang::AstDomain& domain, SourceIdentityEncoder& encoder) {
  return write_canonical_field(buffer, tag,
                               [&] { return write_geometry(buffer, domain.geometry, encoder); });
}

EncodeResult encode_domain_member(CanonicalSourceBuffer& buffer, const lang::AstDomain& domain,
                                  SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(write_canonical_field(
      buffer, 1, [&] { return write_source_name(buffer, encoder, domain.name); }));
  return write_domain_field(buffer, 2, domain, encoder);
}

}  // namespace zentar::compiler
