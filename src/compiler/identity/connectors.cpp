#include "compiler/identity/connectors.hpp"

#include <variant>

#include "compiler/identity/primitives.hpp"
#include "compiler/identity/records.hpp"
#include "compiler/identity/signatures.hpp"
#include "compiler/identity/types.hpp"

namespace zentar::compiler {
namespace {

// Small numbers naming the connector form and the shape.
constexpr std::uint16_t kAcrossThroughForm = 1;
constexpr std::uint16_t kFieldConnectorForm = 2;
constexpr std::uint16_t kScalarShape = 1;
constexpr std::uint16_t kExtentShape = 2;
constexpr std::uint16_t kSpatialVectorShape = 3;
// The one pairing a field connector admits.
constexpr std::uint8_t kEuclideanBoundaryDuality = 1;

EncodeResult write_shape(CanonicalSourceBuffer& buffer, const lang::ConnectorShape& shape) {
  if (std::holds_alternative<lang::connector_shape::SpatialVector>(shape)) {
    return append_canonical_u16(buffer, kSpatialVectorShape);
  }
  const auto* exact = std::get_if<lang::connector_shape::Exact>(&shape);
  // An empty extent list is the scalar shape.
  if (exact == nullptr || exact->extents.empty()) return append_canonical_u16(buffer, kScalarShape);
  ZT_TRY_VOID(append_canonical_u16(buffer, kExtentShape));
  const std::uint32_t rank =
      ZT_TRY(canonical_u32_length(exact->extents.size(), "value-shape rank"));
  ZT_TRY_VOID(append_canonical_u32(buffer, rank));
  for (const std::uint32_t extent : exact->extents) {
    ZT_TRY_VOID(append_canonical_u32(buffer, extent));
  }
  return {};
}

EncodeResult write_field_connector(CanonicalSourceBuffer& buffer,
                                   const lang::connector_quantities::FieldPhysical& body,
                                   SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(append_canonical_u16(buffer, kFieldConnectorForm));
  ZT_TRY_VOID(write_canonical_field(buffer, 1, [&] {
    return encode_named_expression(buffer, body.trace.name, *body.trace.dimension, encoder);
  }));
  ZT_TRY_VOID(write_canonical_field(buffer, 2, [&] {
    return encode_named_expression(buffer, body.flux.name, *body.flux.dimension, encoder);
  }));
  ZT_TRY_VOID(write_canonical_field(buffer, 3, [&] { return write_shape(buffer, body.shape); }));
  ZT_TRY_VOID(write_canonical_field(buffer, 4, [&] {
    return append_canonical_u8(buffer, static_cast<std::uint8_t>(body.frame) + 1);
  }));
  return write_canonical_field(
      buffer, 5, [&] { return append_canonical_u8(buffer, kEuclideanBoundaryDuality); });
}

}  // namespace

EncodeResult write_across_through_quantities(CanonicalSourceBuffer& buffer, std::uint16_t form,
                                             const lang::AstType& across_type,
                                             const lang::AstType& through_type,
                                             std::string_view across, std::string_view through,
                                             SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(append_canonical_u16(buffer, form));
  ZT_TRY_VOID(write_canonical_field(
      buffer, 1, [&] { return encode_source_type(buffer, across_type, encoder, 1); }));
  ZT_TRY_VOID(write_canonical_field(
      buffer, 2, [&] { return encode_source_type(buffer, through_type, encoder, 1); }));
  ZT_TRY_VOID(
      write_canonical_field(buffer, 3, [&] { return write_source_name(buffer, encoder, across); }));
  return write_canonical_field(buffer, 4,
                               [&] { return write_source_name(buffer, encoder, through); });
}

core::Expected<CanonicalRecord> encode_connector_record(const lang::AstConnector& connector,
                                                        SourceIdentityEncoder& encoder) {
  return encode_canonical_record(encoder, [&](CanonicalSourceBuffer& buffer) -> EncodeResult {
    ZT_TRY_VOID(write_canonical_field(
        buffer, 1, [&] { return write_source_name(buffer, encoder, connector.name); }));
    ZT_TRY_VOID(write_canonical_field(buffer, 2, [&]() -> EncodeResult {
      if (const auto* lumped =
              std::get_if<lang::connector_quantities::ScalarPhysical>(&connector.quantities)) {
        return write_across_through_quantities(buffer, kAcrossThroughForm, lumped->across_type,
                                               lumped->through_type, lumped->across,
                                               lumped->through, encoder);
      }
      return write_field_connector(
          buffer, std::get<lang::connector_quantities::FieldPhysical>(connector.quantities),
          encoder);
    }));
    return write_public_marker_field(buffer, 3, connector.is_public);
  });
}

}  // namespace zentar::compiler
