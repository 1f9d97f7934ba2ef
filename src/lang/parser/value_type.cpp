// Mathematical types, value classes of pure-operator formals, and the
// physical quantity pairs and fields of Domains and Connectors.

#include <string>
#include <utility>
#include <vector>

#include "lang/ast/decimal.hpp"
#include "lang/parser/parser.hpp"

namespace zentar::lang {

namespace {

bool at_any_keyword(Parser& parser, std::initializer_list<std::string_view> keywords) {
  for (std::string_view keyword : keywords) {
    if (at_keyword(parser, keyword)) return true;
  }
  return false;
}

// The literal 1 of `integer` and `bool`; "1" is always an exact decimal.
AstExpression unit_dimension(const Token& keyword) {
  DecimalResult<DecimalLiteral> one = parse_exact_decimal("1");
  return make_expression(expr::Number{one ? std::move(*one) : DecimalLiteral{}},
                         token_range(keyword));
}

// The validated constructor has the last word; its refusal points at the
// closing `>` just taken.
std::optional<AstType> checked_type(Parser& parser, AstTypeKind kind, TextRange range) {
  AstResult<AstType> type = new_checked_ast_type(std::move(kind), range);
  if (!type) {
    error_at_previous(parser, type.error().message);
    return std::nullopt;
  }
  return std::move(*type);
}

[[gnu::noinline]] std::optional<AstType> parse_complex_type(Parser& parser, std::uint32_t start) {
  next_token(parser);
  if (!expect_token(parser, TokenKind::Less, "`<` after complex")) return std::nullopt;
  std::optional<AstExpression> dimension = parse_dimension_expression(parser, 0);
  if (!dimension) return std::nullopt;
  std::optional<Token> close =
      expect_token(parser, TokenKind::Greater, "`>` after complex dimension");
  if (!close) return std::nullopt;
  return AstType{type_kind::Scalar{core::ScalarDomain::Complex, std::move(*dimension)},
                 TextRange{start, close->end}, std::nullopt};
}

// The rest of vector<T, n>, tensor<T, a, b, ...> or array<T, e> after the
// element type. Not on the recursive path of nested types.
[[gnu::noinline]] std::optional<AstType> finish_constructed_type(Parser& parser,
                                                                 std::string_view word,
                                                                 std::uint32_t start,
                                                                 AstType& element) {
  if (!expect_token(parser, TokenKind::Comma, "`,` before type extent")) return std::nullopt;
  if (word == "array") {
    // At 9 a comparison ends the extent, so the closing `>` stays for here.
    std::optional<AstExpression> extent = parse_expression(parser, 9);
    if (!extent) return std::nullopt;
    std::optional<Token> close = expect_token(parser, TokenKind::Greater, "`>` after array extent");
    if (!close) return std::nullopt;
    return checked_type(parser,
                        type_kind::Array{core::Box<AstType>(std::move(element)), std::move(*extent)},
                        TextRange{start, close->end});
  }
  const bool is_vector = word == "vector";
  std::vector<std::uint32_t> extents;
  std::optional<std::uint32_t> first = parse_type_extent(parser);
  if (!first) return std::nullopt;
  extents.push_back(*first);
  while (peek_token(parser).kind == TokenKind::Comma) {
    if (is_vector) {
      error_at_current(parser, "vector and array require exactly one extent");
      return std::nullopt;
    }
    if (extents.size() >= kMaxTensorExtents) {
      error_at_current(parser, "source resource limit exceeded: spatial tensor rank exceeds 4");
      return std::nullopt;
    }
    next_token(parser);
    std::optional<std::uint32_t> extent = parse_type_extent(parser);
    if (!extent) return std::nullopt;
    extents.push_back(*extent);
  }
  std::optional<Token> close = expect_token(parser, TokenKind::Greater, "`>` after type extents");
  if (!close) return std::nullopt;
  TextRange range{start, close->end};
  if (is_vector) {
    return checked_type(
        parser, type_kind::Vector{extents.front(), core::Box<AstType>(std::move(element))}, range);
  }
  return checked_type(
      parser, type_kind::Tensor{core::Box<AstType>(std::move(element)), std::move(extents)}, range);
}

// vector<T, n>, tensor<T, a, b, ...> and array<T, e>; the keyword is current.
std::optional<AstType> parse_constructed_type(Parser& parser, std::uint32_t depth,
                                              std::uint32_t start) {
  const std::string_view word = token_text(parser, next_token(parser));
  if (!expect_token(parser, TokenKind::Less, "`<` after type constructor")) return std::nullopt;
  std::optional<AstType> element = parse_value_type(parser, depth + 1);
  if (!element) return std::nullopt;
  return finish_constructed_type(parser, word, start, *element);
}

// `integer` or `bool`, current.
[[gnu::noinline]] AstType parse_unit_scalar_type(Parser& parser) {
  Token token = next_token(parser);
  core::ScalarDomain domain = token_text(parser, token) == "integer" ? core::ScalarDomain::Integer
                                                                     : core::ScalarDomain::Boolean;
  return AstType{type_kind::Scalar{domain, unit_dimension(token)}, token_range(token),
                 std::nullopt};
}

enum class TypeForm : std::uint8_t { Nominal, UnitScalar, Complex, Constructed, Dimension };

[[gnu::noinline]] TypeForm type_form(Parser& parser) {
  if (at_any_keyword(parser, {"coordinates", "map", "counts", "index"})) return TypeForm::Nominal;
  if (at_keyword(parser, "integer") || at_keyword(parser, "bool")) return TypeForm::UnitScalar;
  if (at_keyword(parser, "complex")) return TypeForm::Complex;
  if (at_any_keyword(parser, {"vector", "tensor", "array"})) return TypeForm::Constructed;
  return TypeForm::Dimension;
}

// Any other type is written as a dimension: a bare name or path is a named
// type resolved later, everything else a real scalar of that dimension.
[[gnu::noinline]] std::optional<AstType> parse_dimension_type(Parser& parser) {
  std::optional<AstExpression> dimension = parse_dimension_expression(parser, 0);
  if (!dimension) return std::nullopt;
  TextRange range = dimension->range;
  if (auto* name = std::get_if<expr::Name>(&dimension->kind)) {
    return AstType{type_kind::Named{name_path_from_segment(std::move(name->name), range)}, range,
                   std::nullopt};
  }
  if (auto* path = std::get_if<expr::Path>(&dimension->kind)) {
    return AstType{type_kind::Named{std::move(path->path)}, range, std::nullopt};
  }
  return type_reference_from_expression(std::move(*dimension));
}

std::string connector_field_message(std::string_view word) {
  std::string message = "field-physical Connector requires exactly one `";
  message += word;
  message += "` field";
  return message;
}

}  // namespace

std::optional<AstType> parse_value_type(Parser& parser, std::uint32_t depth) {
  if (depth >= kMaxTypeDepth) {
    error_at_current(parser, "source resource limit exceeded: type nesting exceeds 256");
    return std::nullopt;
  }
  const std::uint32_t start = peek_token(parser).start;
  switch (type_form(parser)) {
    case TypeForm::Nominal:
      return parse_nominal_type(parser, depth, start);
    case TypeForm::UnitScalar:
      return parse_unit_scalar_type(parser);
    case TypeForm::Complex:
      return parse_complex_type(parser, start);
    case TypeForm::Constructed:
      return parse_constructed_type(parser, depth, start);
    case TypeForm::Dimension:
      break;
  }
  return parse_dimension_type(parser);
}

std::optional<AstType> parse_nominal_type(Parser& parser, std::uint32_t depth,
                                          std::uint32_t start) {
  Token keyword = next_token(parser);
  const std::string_view word = token_text(parser, keyword);
  if (!expect_token(parser, TokenKind::Less, "`<` before nominal type declaration")) {
    return std::nullopt;
  }
  std::optional<AstTypeKind> kind;
  if (word == "coordinates" || word == "map") {
    if (at_any_keyword(parser,
                       {"coordinates", "map", "counts", "index", "array", "vector", "tensor"})) {
      error_at_current(parser, "finite component types require a scalar component type");
      return std::nullopt;
    }
    std::optional<AstType> component = parse_value_type(parser, depth + 1);
    if (!component) return std::nullopt;
    if (!expect_token(parser, TokenKind::Comma, "`,` before finite basis")) return std::nullopt;
    std::optional<AstNominalReference> basis = parse_finite_basis(parser);
    if (!basis) return std::nullopt;
    if (word == "map") {
      if (!expect_token(parser, TokenKind::Comma, "`,` before output basis")) return std::nullopt;
      std::optional<AstNominalReference> output = parse_finite_basis(parser);
      if (!output) return std::nullopt;
      kind = type_kind::Map{core::Box<AstType>(std::move(*component)), std::move(*basis),
                            std::move(*output)};
    } else {
      kind = type_kind::Coordinates{core::Box<AstType>(std::move(*component)), std::move(*basis)};
    }
  } else {
    std::optional<NamePath> path = expect_name_path(parser, "nominal type declaration");
    if (!path) return std::nullopt;
    if (word == "counts") {
      kind = type_kind::Counts{std::move(*path)};
    } else {
      kind = type_kind::Index{std::move(*path)};
    }
  }
  std::optional<Token> close = expect_token(parser, TokenKind::Greater, "`>` after nominal type");
  if (!close) return std::nullopt;
  return checked_type(parser, std::move(*kind), TextRange{start, close->end});
}

std::optional<AstNominalReference> parse_finite_basis(Parser& parser) {
  if (!at_keyword(parser, "dual")) {
    std::optional<NamePath> path = expect_name_path(parser, "finite space declaration");
    if (!path) return std::nullopt;
    return AstNominalReference{std::move(*path), false};
  }
  next_token(parser);
  if (!expect_token(parser, TokenKind::Less, "`<` after dual")) return std::nullopt;
  std::optional<NamePath> path = expect_name_path(parser, "finite space declaration");
  if (!path) return std::nullopt;
  if (!expect_token(parser, TokenKind::Greater, "`>` after dual basis")) return std::nullopt;
  return AstNominalReference{std::move(*path), true};
}

std::optional<std::uint32_t> parse_type_extent(Parser& parser) {
  std::optional<std::uint64_t> value =
      expect_unsigned_integer(parser, "positive integer type extent");
  if (!value) return std::nullopt;
  if (*value == 0 || *value > kMaxTokenOffset) {
    error_at_previous(parser, "type extent must be a positive u32 integer");
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*value);
}

std::optional<AstOperatorType> parse_value_class(Parser& parser) {
  if (at_keyword(parser, "scalar")) {
    next_token(parser);
    return operator_type::Scalar{};
  }
  if (!at_keyword(parser, "spatial")) {
    std::optional<AstType> type = parse_value_type(parser, 0);
    if (!type) return std::nullopt;
    return operator_type::Type{std::move(*type)};
  }
  next_token(parser);
  if (!expect_token(parser, TokenKind::LeftBracket, "`[` after `spatial`")) return std::nullopt;
  std::optional<Token> number = expect_token(parser, TokenKind::Number, "spatial rank");
  if (!number) return std::nullopt;
  const std::string_view text = token_text(parser, *number);
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::uint64_t rank = 0;
  bool ok = !digits.empty();
  for (char c : digits) {
    ok = ok && c >= '0' && c <= '9' && !__builtin_mul_overflow(rank, std::uint64_t{10}, &rank) &&
         !__builtin_add_overflow(rank, static_cast<std::uint64_t>(c - '0'), &rank);
    if (!ok) break;
  }
  if (!ok) {
    push_syntax_error(parser, *number, "spatial rank must be an exact unsigned integer");
    return std::nullopt;
  }
  if (!expect_token(parser, TokenKind::RightBracket, "`]` after spatial rank")) {
    return std::nullopt;
  }
  return operator_type::Spatial{std::string(text), rank, token_range(*number)};
}

std::optional<connector_quantities::ScalarPhysical> parse_conserving_pair(
    Parser& parser, const ConservingPairForm& form) {
  if (!expect_keyword(parser, "across")) return std::nullopt;
  std::optional<Token> across = expect_token(parser, TokenKind::Identifier, "across quantity name");
  if (!across) return std::nullopt;
  if (!expect_token(parser, TokenKind::Colon, "`:` before across type")) return std::nullopt;
  std::optional<AstType> across_type = parse_value_type(parser, 0);
  if (!across_type) return std::nullopt;
  if (!expect_token(parser, form.separator, form.separator_what)) return std::nullopt;
  if (!expect_keyword(parser, "through")) return std::nullopt;
  std::optional<Token> through =
      expect_token(parser, TokenKind::Identifier, "through quantity name");
  if (!through) return std::nullopt;
  if (!expect_token(parser, TokenKind::Colon, "`:` before through type")) return std::nullopt;
  std::optional<AstType> through_type = parse_value_type(parser, 0);
  if (!through_type) return std::nullopt;
  if (!expect_token(parser, form.terminator, form.terminator_what)) return std::nullopt;
  std::string across_name(token_text(parser, *across));
  std::string through_name(token_text(parser, *through));
  if (across_name == through_name) {
    error_at_previous(parser, form.same_names);
    return std::nullopt;
  }
  return connector_quantities::ScalarPhysical{std::move(*across_type), std::move(*through_type),
                                              std::move(across_name), std::move(through_name)};
}

std::optional<connector_quantities::ScalarPhysical> parse_scalar_physical(Parser& parser) {
  if (!expect_keyword(parser, "scalar_physical")) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftParen, "`(` after `scalar_physical`")) {
    return std::nullopt;
  }
  static constexpr ConservingPairForm kDomainPair{TokenKind::Comma, "`,` between physical types",
                                                  TokenKind::RightParen, "`)` after physical types",
                                                  "physical quantity names must be distinct"};
  return parse_conserving_pair(parser, kDomainPair);
}

std::optional<AstQuantityField> parse_quantity_field(Parser& parser, std::string_view word) {
  std::string what(word);
  what += " quantity name";
  std::optional<Token> name = expect_token(parser, TokenKind::Identifier, what);
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Colon, "`:` before quantity dimension")) {
    return std::nullopt;
  }
  std::optional<AstExpression> dimension = parse_dimension_expression(parser, 0);
  if (!dimension) return std::nullopt;
  return AstQuantityField{std::string(token_text(parser, *name)),
                          core::Box<AstExpression>(std::move(*dimension))};
}

bool require_pairing_field(Parser& parser, bool seen) {
  if (!seen) error_at_previous(parser, connector_field_message("pairing"));
  return seen;
}

std::optional<AstQuantityField> require_connector_field(Parser& parser,
                                                        std::optional<AstQuantityField> field,
                                                        std::string_view word) {
  if (!field) error_at_previous(parser, connector_field_message(word));
  return field;
}

std::optional<ConnectorFrame> require_frame_field(Parser& parser,
                                                  std::optional<ConnectorFrame> frame) {
  if (!frame) error_at_previous(parser, connector_field_message("frame"));
  return frame;
}

}  // namespace zentar::lang
