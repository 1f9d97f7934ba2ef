#include "lang/ast/type_resolution.hpp"

#include <fmt/format.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "lang/ast/static_evaluation.hpp"

namespace zentar::lang {
namespace {

std::unexpected<core::Diagnostic> fail_at(std::string_view source_path, const AstType& node,
                                          std::string message) {
  return std::unexpected(
      make_diagnostic("ZT0603", source_path, node.range.start, node.range.end, std::move(message)));
}

core::ValueType plain_scalar(core::ScalarDomain domain, const core::DimExponents& dimension) {
  core::ValueType type;
  type.scalar_domain = domain;
  type.dimension = dimension;
  return type;
}

core::Expected<core::ValueType> resolve_named(std::string_view source_path, const AstType& node,
                                              const NamePath& path) {
  AstExpressionKind kind = path.segment_count() == 1 ? AstExpressionKind(expr::Name{path.text})
                                                     : AstExpressionKind(expr::Path{path});
  AstResult<AstExpression> expression =
      new_checked_expression(std::move(kind), node.range.start, node.range.end);
  if (!expression) return fail_at(source_path, node, std::move(expression.error().message));
  const core::DimExponents dimension =
      ZT_TRY(evaluate_dimension_expression(source_path, *expression));
  return plain_scalar(core::ScalarDomain::Real, dimension);
}

core::Expected<core::ValueType> resolve_scalar(std::string_view source_path, const AstType& node,
                                               const type_kind::Scalar& scalar) {
  const core::DimExponents dimension =
      ZT_TRY(evaluate_dimension_expression(source_path, scalar.dimension));
  if (scalar.domain == core::ScalarDomain::Enum) {
    return fail_at(source_path, node,
                   "enum values require a closed nominal dimensionless invariant scalar type");
  }
  if (scalar.domain == core::ScalarDomain::Boolean && !dimension.is_dimensionless()) {
    return fail_at(source_path, node,
                   "Boolean values require dimensionless invariant scalar types");
  }
  return plain_scalar(scalar.domain, dimension);
}

}  // namespace

core::Expected<core::ValueType> resolve_spatial_value_type(std::string_view source_path,
                                                           const AstType& node,
                                                           const AstType& element,
                                                           std::span<const std::uint32_t> extents,
                                                           const TypeSupport* support) {
  if (support == nullptr) {
    return fail_at(source_path, node,
                   "spatial value type requires an exact support to determine its frame");
  }
  const std::optional<std::uint64_t> ambient = support->ambient_dimension();
  if (!ambient || *ambient == 0 || *ambient > std::numeric_limits<std::uint32_t>::max()) {
    return fail_at(source_path, node, "support has no valid ambient spatial dimension");
  }
  for (const std::uint32_t extent : extents) {
    if (extent != *ambient) {
      return fail_at(
          source_path, node,
          fmt::format("spatial type extents must match support ambient dimension {}", *ambient));
    }
  }
  const core::ValueType inner = ZT_TRY(resolve_value_type(source_path, element, support));
  core::ValueTypeResult<core::ValueType> type =
      core::new_value_type(inner.scalar_domain, inner.dimension,
                           std::vector<std::uint32_t>(extents.begin(), extents.end()), true);
  if (!type)
    return fail_at(source_path, node, std::string(core::value_type_error_text(type.error())));
  return std::move(*type);
}

core::Expected<core::ValueType> resolve_value_type(std::string_view source_path,
                                                   const AstType& type,
                                                   const TypeSupport* support) {
  switch (type.tag()) {
    case AstTypeTag::Named:
      if (type.value_type) return **type.value_type;
      return resolve_named(source_path, type, std::get<type_kind::Named>(type.kind).path);
    case AstTypeTag::Coordinates:
    case AstTypeTag::Map:
    case AstTypeTag::Counts:
    case AstTypeTag::Index:
      if (type.value_type) return **type.value_type;
      return fail_at(source_path, type,
                     "nominal value type requires its exact lexical declaration binding");
    case AstTypeTag::Scalar:
      return resolve_scalar(source_path, type, std::get<type_kind::Scalar>(type.kind));
    case AstTypeTag::Vector: {
      const auto& vector = std::get<type_kind::Vector>(type.kind);
      const std::uint32_t extent = vector.extent;
      return resolve_spatial_value_type(source_path, type, *vector.element,
                                        std::span<const std::uint32_t>(&extent, 1), support);
    }
    case AstTypeTag::Tensor: {
      const auto& tensor = std::get<type_kind::Tensor>(type.kind);
      return resolve_spatial_value_type(source_path, type, *tensor.element, tensor.extents,
                                        support);
    }
    case AstTypeTag::Array: {
      const auto& array = std::get<type_kind::Array>(type.kind);
      const std::uint32_t extent = ZT_TRY(evaluate_channel_index(array.extent));
      core::ValueType element = ZT_TRY(resolve_value_type(source_path, *array.element, support));
      core::ValueTypeResult<core::ValueType> result =
          core::array_value_type(std::move(element), extent);
      if (!result) {
        return fail_at(source_path, type, std::string(core::value_type_error_text(result.error())));
      }
      return std::move(*result);
    }
  }
  return fail_at(source_path, type, "unknown type kind");
}

}  // namespace zentar::lang
