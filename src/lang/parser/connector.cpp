// Connector declarations: the conserving across/through pair and the
// field-physical contract with its value shape.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lang/parser/top_level_rules.hpp"

namespace zentar::lang {

namespace {

// across NAME: TYPE; through NAME: TYPE;
constexpr ConservingPairForm kConnectorPair{TokenKind::Semicolon, "`;` after across quantity",
                                            TokenKind::Semicolon, "`;` after through quantity",
                                            "Connector quantity names must be distinct"};

void missing_field(Parser& parser, std::string_view field) {
  std::string message = "field-physical Connector requires exactly one `";
  message += field;
  message += "` field";
  error_at_previous(parser, message);
}

std::optional<connector_quantities::FieldPhysical> parse_field_quantities(Parser& parser) {
  std::optional<AstQuantityField> flux;
  std::optional<AstQuantityField> trace;
  std::optional<ConnectorShape> shape;
  std::optional<ConnectorFrame> frame;
  bool pairing = false;
  bool orientation = false;
  while (!at_token(parser, TokenKind::RightBrace) && !at_token(parser, TokenKind::EndOfInput)) {
    std::optional<Token> field =
        expect_token(parser, TokenKind::Identifier, "field-physical Connector field");
    if (!field) return std::nullopt;
    const std::string_view text = token_text(parser, *field);
    auto duplicate = [&](bool given) {
      if (!given) return false;
      std::string message = "duplicate `";
      message += text;
      message += "` Connector field";
      push_syntax_error(parser, *field, message);
      return true;
    };
    if (text == "flux" || text == "trace") {
      std::optional<AstQuantityField>& slot = text == "flux" ? flux : trace;
      if (duplicate(slot.has_value())) return std::nullopt;
      slot = parse_quantity_field(parser, text);
      if (!slot) return std::nullopt;
    } else if (text == "shape") {
      if (duplicate(shape.has_value())) return std::nullopt;
      shape = parse_value_shape(parser);
      if (!shape) return std::nullopt;
    } else if (text == "frame") {
      if (duplicate(frame.has_value())) return std::nullopt;
      if (at_keyword(parser, "invariant")) {
        frame = ConnectorFrame::Invariant;
      } else if (at_keyword(parser, "spatial")) {
        frame = ConnectorFrame::Spatial;
      } else {
        error_at_current(parser, "expected `invariant` or `spatial` frame");
        return std::nullopt;
      }
      next_token(parser);
    } else if (text == "pairing") {
      if (duplicate(pairing)) return std::nullopt;
      if (!expect_keyword(parser, "euclidean_boundary_duality")) return std::nullopt;
      pairing = true;
    } else if (text == "orientation") {
      if (duplicate(orientation)) return std::nullopt;
      if (!expect_keyword(parser, "parent_outward")) return std::nullopt;
      orientation = true;
    } else {
      std::string message = "unknown field-physical Connector field `";
      message += text;
      message += '`';
      push_syntax_error(parser, *field, message);
      return std::nullopt;
    }
    if (!expect_token(parser, TokenKind::Semicolon, "`;` after Connector contract entry")) {
      return std::nullopt;
    }
  }
  if (!orientation) {
    missing_field(parser, "orientation parent_outward");
    return std::nullopt;
  }
  trace = require_connector_field(parser, std::move(trace), "trace");
  if (!trace) return std::nullopt;
  flux = require_connector_field(parser, std::move(flux), "flux");
  if (!flux) return std::nullopt;
  if (trace->name == flux->name) {
    error_at_previous(parser, "Connector quantity names must be distinct");
    return std::nullopt;
  }
  if (!shape) {
    missing_field(parser, "shape");
    return std::nullopt;
  }
  frame = require_frame_field(parser, frame);
  if (!frame) return std::nullopt;
  if (!require_pairing_field(parser, pairing)) return std::nullopt;
  return connector_quantities::FieldPhysical{*frame, std::move(*shape), std::move(*trace),
                                             std::move(*flux)};
}

}  // namespace

std::optional<ConnectorShape> parse_value_shape(Parser& parser) {
  if (at_keyword(parser, "scalar")) {
    next_token(parser);
    return connector_shape::Scalar{};
  }
  if (at_keyword(parser, "spatial_vector")) {
    next_token(parser);
    return connector_shape::SpatialVector{};
  }
  if (!expect_token(parser, TokenKind::LeftBracket,
                    "`scalar`, `spatial_vector`, or `[` for an exact value shape")) {
    return std::nullopt;
  }
  std::vector<std::uint32_t> extents;
  if (!at_token(parser, TokenKind::RightBracket)) {
    while (true) {
      std::optional<std::uint64_t> extent =
          expect_unsigned_integer(parser, "positive value-shape extent");
      if (!extent) return std::nullopt;
      if (*extent == 0) {
        error_at_previous(parser, "value-shape extents must be positive");
        return std::nullopt;
      }
      if (*extent > 4294967295u) {
        error_at_previous(parser, "value-shape extent exceeds the portable u32 range");
        return std::nullopt;
      }
      extents.push_back(static_cast<std::uint32_t>(*extent));
      if (!at_token(parser, TokenKind::Comma)) break;
      next_token(parser);
    }
  }
  if (!expect_token(parser, TokenKind::RightBracket, "`]` after exact value shape")) {
    return std::nullopt;
  }
  if (extents.empty()) return connector_shape::Scalar{};
  return connector_shape::Exact{std::move(extents)};
}

std::optional<AstConnector> parse_connector_declaration(Parser& parser, std::uint32_t start,
                                                        bool is_public) {
  next_token(parser);  // "connector"
  std::optional<DeclarationName> name = parse_declaration_name(parser, "Connector name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftBrace, "`{` before Connector quantities")) {
    return std::nullopt;
  }
  std::optional<AstConnectorQuantities> quantities;
  if (at_keyword(parser, "across")) {
    auto conserving = parse_conserving_pair(parser, kConnectorPair);
    if (!conserving) return std::nullopt;
    quantities.emplace(std::move(*conserving));
  } else {
    auto field = parse_field_quantities(parser);
    if (!field) return std::nullopt;
    quantities.emplace(std::move(*field));
  }
  std::optional<Token> close =
      expect_token(parser, TokenKind::RightBrace, "`}` after Connector quantities");
  if (!close) return std::nullopt;
  AstConnector connector;
  connector.name = std::move(name->text);
  connector.quantities = std::move(*quantities);
  connector.range = TextRange{start, close->end};
  connector.is_public = is_public;
  return connector;
}

}  // namespace zentar::lang
