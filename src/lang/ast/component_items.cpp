#include "lang/ast/component_items.hpp"

#include <limits>

#include "core/expected.hpp"

namespace zentar::lang {
namespace {

std::unexpected<AstConstructionError> fail(std::string_view message) {
  return std::unexpected(construction_error(std::string(message)));
}

}  // namespace

TextRange ordinal_range(std::uint32_t ordinal) {
  constexpr std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max();
  return TextRange{ordinal, ordinal == kTop ? kTop : ordinal + 1};
}

AstResult<NamePath> parse_name_path(std::string_view text) {
  // Splitting always yields at least one segment, so the empty text fails
  // as an empty segment.
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (true) {
    const std::size_t stop = text.find('.', start);
    if (stop == std::string_view::npos) {
      segments.push_back(text.substr(start));
      break;
    }
    segments.push_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  return checked_name_path(std::span<const std::string_view>(segments), TextRange{0, 1});
}

AstResult<AstSupportSlot> new_support_slot(std::string name, AstSupportContract contract,
                                           std::uint32_t ordinal) {
  ZT_TRY_VOID(validate_support_contract(contract));
  std::string checked = ZT_TRY(checked_identifier(std::move(name), "support slot"));
  const TextRange wanted = ordinal_range(ordinal);
  const TextRange range = ZT_TRY(check_text_range(wanted.start, wanted.end));
  return AstSupportSlot{AstComments{}, std::move(checked), std::move(contract), range, true};
}

AstResult<AstSupportSlot> new_authored_support(std::string name,
                                               std::optional<std::uint8_t> dimension,
                                               std::optional<std::string> parent,
                                               std::uint32_t ordinal) {
  if (dimension.has_value() == parent.has_value()) {
    return fail("support needs exactly one volume dimension or boundary parent");
  }
  AstSupportContract contract =
      dimension ? AstSupportContract{support_contract::Volume{*dimension}}
                : AstSupportContract{support_contract::Boundary{std::move(*parent)}};
  return new_support_slot(std::move(name), std::move(contract), ordinal);
}

AstResult<AstSupportSlot> new_authored_complete_exterior(std::string name, std::string parent,
                                                         std::uint32_t ordinal) {
  return new_support_slot(std::move(name), support_contract::CompleteExterior{std::move(parent)},
                          ordinal);
}

AstResult<AstFieldDeclaration> new_authored_field_declaration(
    std::string name, std::optional<std::string> support, FieldRole role,
    SpatialRegularity spatial_regularity, std::optional<std::string> clock, AstType kind,
    std::uint32_t start, std::uint32_t end) {
  if (support) ZT_TRY_VOID(check_identifier(*support, "unknown support"));
  if (clock) ZT_TRY_VOID(check_identifier(*clock, "unknown clock"));
  ZT_TRY_VOID(check_ast_type_rebuild(kind));
  std::string checked = ZT_TRY(checked_identifier(std::move(name), "unknown"));
  const TextRange range = ZT_TRY(check_text_range(start, end));
  std::optional<AstClockReference> clock_reference;
  if (clock) clock_reference = AstClockReference{std::move(*clock)};
  return AstFieldDeclaration{AstComments{},
                             std::move(checked),
                             std::move(support),
                             role,
                             spatial_regularity,
                             std::move(clock_reference),
                             std::move(kind),
                             std::nullopt,
                             range};
}

AstResult<AuthoredField> new_authored_field(std::string name, AstType kind, std::string_view role,
                                            std::optional<std::string> support,
                                            SpatialRegularity spatial_regularity,
                                            std::optional<std::string> clock,
                                            std::string_view position, std::uint32_t ordinal) {
  FieldRole field_role;
  if (role == "state") {
    field_role = FieldRole::State;
  } else if (role == "variable") {
    field_role = FieldRole::Variable;
  } else {
    return fail("invalid field role");
  }
  const TextRange range = ordinal_range(ordinal);
  AstFieldDeclaration declaration = ZT_TRY(new_authored_field_declaration(
      std::move(name), std::move(support), field_role, spatial_regularity, std::move(clock),
      std::move(kind), range.start, range.end));
  FieldPosition field_position;
  if (position.empty()) {
    field_position = FieldPosition::Body;
  } else if (position == "field") {
    field_position = FieldPosition::Field;
  } else if (position == "input") {
    field_position = FieldPosition::Input;
  } else if (position == "output") {
    field_position = FieldPosition::Output;
  } else {
    return fail("invalid field declaration position");
  }
  return AuthoredField{field_position, std::move(declaration)};
}

AstResult<AstParameterDeclaration> new_authored_parameter(std::string name, AstType kind,
                                                          std::optional<AstExpression> value,
                                                          std::uint32_t ordinal) {
  ZT_TRY_VOID(check_ast_type_rebuild(kind));
  if (value) ZT_TRY_VOID(validate_ast_expression(*value, 1));
  std::string checked = ZT_TRY(checked_identifier(std::move(name), "component Parameter"));
  const TextRange wanted = ordinal_range(ordinal);
  const TextRange range = ZT_TRY(check_text_range(wanted.start, wanted.end));
  return AstParameterDeclaration{
      AstComments{}, std::move(checked), std::move(kind), std::move(value), range, true};
}

AstResult<AstInstance> new_authored_instance(
    std::string name, std::string_view target,
    std::vector<std::pair<std::string, AstExpression>> bindings, std::uint32_t ordinal) {
  if (bindings.size() > kMaxInstanceBindings) {
    return fail("binding count exceeds declaration limit");
  }
  const TextRange range = ordinal_range(ordinal);
  std::vector<AstNamedArgument> arguments;
  arguments.reserve(bindings.size());
  for (auto& [binding_name, value] : bindings) {
    auto named_binding = ZT_TRY(checked_named_binding(binding_name, std::move(value), range));
    arguments.push_back(std::move(named_binding));
  }
  NamePath target_path = ZT_TRY(parse_name_path(target));
  std::string checked = ZT_TRY(checked_identifier(std::move(name), "instance"));
  ZT_TRY_VOID(check_text_range(range.start, range.end));
  return AstInstance{AstComments{}, std::move(checked),   std::move(target_path),
                     std::nullopt,  std::move(arguments), range};
}

// ---- source words and debug renderings -------------------------------------

std::string_view source_token(BoundarySide value) {
  return value == BoundarySide::Upper ? "upper" : "lower";
}

std::string_view source_token(FieldRole value) {
  return value == FieldRole::State ? "state" : "variable";
}

std::string_view source_token(SpatialRegularity value) {
  switch (value) {
    case SpatialRegularity::Unspecified:
      return "";
    case SpatialRegularity::L2:
      return "l2";
    case SpatialRegularity::H1:
      return "h1";
    case SpatialRegularity::HCurl:
      return "hcurl";
    case SpatialRegularity::HDiv:
      return "hdiv";
    case SpatialRegularity::Smooth:
      return "smooth";
  }
  return "";
}

std::string_view debug_name(BoundarySide value) {
  switch (value) {
    case BoundarySide::Lower:
      return "Lower";
    case BoundarySide::Upper:
      return "Upper";
  }
  return "?";
}

std::string_view debug_name(FieldRole value) {
  switch (value) {
    case FieldRole::Variable:
      return "Variable";
    case FieldRole::State:
      return "State";
  }
  return "?";
}

std::string_view debug_name(SpatialRegularity value) {
  switch (value) {
    case SpatialRegularity::Unspecified:
      return "Unspecified";
    case SpatialRegularity::L2:
      return "L2";
    case SpatialRegularity::H1:
      return "H1";
    case SpatialRegularity::HCurl:
      return "HCurl";
    case SpatialRegularity::HDiv:
      return "HDiv";
    case SpatialRegularity::Smooth:
      return "Smooth";
  }
  return "?";
}

std::string_view debug_name(FieldPosition value) {
  switch (value) {
    case FieldPosition::Body:
      return "Body";
    case FieldPosition::Field:
      return "Field";
    case FieldPosition::Input:
      return "Input";
    case FieldPosition::Output:
      return "Output";
  }
  return "?";
}

ZT_DEBUG_RECORD(cartesian_bound::Literal, value, range)
ZT_DEBUG_RECORD(cartesian_bound::Parameter, name, range)
ZT_DEBUG_RECORD(domain_geometry::PhysicalInterface, boundaries)
ZT_DEBUG_RECORD(domain_geometry::CoordinateProduct, factors)
ZT_DEBUG_RECORD(domain_geometry::CartesianBox, bounds)
ZT_DEBUG_RECORD(domain_geometry::CartesianBoundary, parent, axis, side)
ZT_DEBUG_RECORD(domain_geometry::ScalarPhysical, across, across_type, through, through_type)
ZT_DEBUG_RECORD(AstDomain, metadata, name, geometry, range)
ZT_DEBUG_RECORD(AstFieldDeclaration, metadata, name, support, role, spatial_regularity, clock, kind,
                clock_range, range)
ZT_DEBUG_RECORD(AstParameterDeclaration, metadata, name, kind, value, range, is_public)
ZT_DEBUG_RECORD(AstInstance, metadata, name, target, binder, bindings, range)
ZT_DEBUG_RECORD(AstSupportSlot, metadata, name, contract, range, is_public)
ZT_DEBUG_RECORD(AuthoredField, position, declaration)

}  // namespace zentar::lang

namespace zentar {
template class core::Variant<lang::cartesian_bound::Literal, lang::cartesian_bound::Parameter>;
template class core::Variant<
    lang::domain_geometry::PhysicalInterface, lang::domain_geometry::CoordinateProduct,
    lang::domain_geometry::CartesianBox, lang::domain_geometry::CartesianBoundary,
    lang::domain_geometry::ScalarPhysical>;
}  // namespace zentar
