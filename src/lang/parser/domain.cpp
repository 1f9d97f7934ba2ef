// Domain declarations of model bodies (boxes, Cartesian boundaries,
// interfaces, scalar physical Domains) and coordinate product supports.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "lang/parser/definition_rules.hpp"
#include "lang/parser/definition_support.hpp"

namespace zentar::lang {

namespace {

using definition::expect_plain_name;
using definition::PlainName;

// Whether a decimal number text that did not fit a binary64 overflowed (true)
// or underflowed (false): the sign of its decimal exponent decides, since
// out-of-range values lie far beyond 1 or far below it.
bool out_of_range_is_overflow(std::string_view text) {
  std::size_t e = text.find_first_of("eE");
  std::string_view mantissa = text.substr(0, e);
  // The decimal exponent of the leading significant digit, without the
  // written exponent.
  std::int64_t lead = 0;
  std::size_t point = mantissa.find('.');
  std::string_view whole = mantissa.substr(0, point);
  std::size_t first_nonzero = whole.find_first_not_of('0');
  if (first_nonzero != std::string_view::npos) {
    lead = static_cast<std::int64_t>(whole.size() - first_nonzero) - 1;
  } else if (point != std::string_view::npos) {
    std::string_view fraction = mantissa.substr(point + 1);
    std::size_t zeros = fraction.find_first_not_of('0');
    lead =
        -static_cast<std::int64_t>(zeros == std::string_view::npos ? fraction.size() : zeros) - 1;
  }
  std::int64_t written = 0;
  if (e != std::string_view::npos) {
    std::string_view exponent = text.substr(e + 1);
    bool negative = false;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
      negative = exponent[0] == '-';
      exponent.remove_prefix(1);
    }
    // Saturates: any exponent beyond this range is out of range either way.
    for (char c : exponent) {
      if (written < 1'000'000'000) written = written * 10 + (c - '0');
    }
    if (negative) written = -written;
  }
  return lead + written > 0;
}

bool mantissa_has_nonzero_digit(std::string_view text) {
  std::string_view mantissa = text.substr(0, text.find_first_of("eE"));
  return mantissa.find_first_of("123456789") != std::string_view::npos;
}

std::optional<AstDomainGeometry> parse_box_geometry(Parser& parser) {
  next_token(parser);
  if (!expect_token(parser, TokenKind::LeftParen, "`(` after `box`")) return std::nullopt;
  std::vector<AstCartesianBound> bounds;
  std::optional<AstCartesianBound> bound = parse_box_bound(parser);
  if (!bound) return std::nullopt;
  bounds.push_back(std::move(*bound));
  while (at_token(parser, TokenKind::Comma)) {
    next_token(parser);
    bound = parse_box_bound(parser);
    if (!bound) return std::nullopt;
    bounds.push_back(std::move(*bound));
  }
  std::optional<Token> close =
      expect_token(parser, TokenKind::RightParen, "`)` after Cartesian bounds");
  if (!close) return std::nullopt;
  if (bounds.size() < 2 || bounds.size() % 2 != 0) {
    push_syntax_error(parser, *close, "box requires one lower/upper coordinate pair per axis");
    return std::nullopt;
  }
  domain_geometry::CartesianBox box;
  box.bounds.reserve(bounds.size() / 2);
  for (std::size_t i = 0; i < bounds.size(); i += 2) {
    box.bounds.emplace_back(std::move(bounds[i]), std::move(bounds[i + 1]));
  }
  return box;
}

std::optional<AstDomainGeometry> parse_boundary_geometry(Parser& parser) {
  next_token(parser);
  if (!expect_token(parser, TokenKind::LeftParen, "`(` after `boundary`")) return std::nullopt;
  std::optional<PlainName> parent = expect_plain_name(parser, "parent Domain name");
  if (!parent) return std::nullopt;
  if (!expect_token(parser, TokenKind::Comma, "`,` before boundary axis")) return std::nullopt;
  if (!expect_keyword(parser, "axis")) return std::nullopt;
  if (!expect_token(parser, TokenKind::Equals, "`=` after boundary axis")) return std::nullopt;
  std::optional<std::uint64_t> axis = expect_unsigned_integer(parser, "zero-based boundary axis");
  if (!axis) return std::nullopt;
  if (!expect_token(parser, TokenKind::Comma, "`,` before boundary side")) return std::nullopt;
  if (!expect_keyword(parser, "side")) return std::nullopt;
  // The form is written (and printed back) as `side = lower`.
  if (!expect_token(parser, TokenKind::Equals, "`=` after boundary side")) return std::nullopt;
  BoundarySide side = BoundarySide::Lower;
  if (at_keyword(parser, "lower")) {
    side = BoundarySide::Lower;
  } else if (at_keyword(parser, "upper")) {
    side = BoundarySide::Upper;
  } else {
    error_at_current(parser, "expected `lower` or `upper` boundary side");
    return std::nullopt;
  }
  next_token(parser);
  if (!expect_token(parser, TokenKind::RightParen, "`)` after boundary selector")) {
    return std::nullopt;
  }
  return domain_geometry::CartesianBoundary{std::move(parent->text), *axis, side};
}

std::optional<AstDomainGeometry> parse_interface_geometry(Parser& parser) {
  next_token(parser);
  if (!expect_token(parser, TokenKind::LeftParen, "`(` after `interface`")) return std::nullopt;
  std::optional<PlainName> first = expect_plain_name(parser, "first interface boundary");
  if (!first) return std::nullopt;
  if (!expect_token(parser, TokenKind::Comma, "`,` between interface boundaries")) {
    return std::nullopt;
  }
  std::optional<PlainName> second = expect_plain_name(parser, "second interface boundary");
  if (!second) return std::nullopt;
  if (!expect_token(parser, TokenKind::RightParen, "`)` after interface boundaries")) {
    return std::nullopt;
  }
  domain_geometry::PhysicalInterface interface;
  interface.boundaries = {std::move(first->text), std::move(second->text)};
  return interface;
}

std::optional<AstDomainGeometry> parse_domain_geometry(Parser& parser) {
  if (at_keyword(parser, "box")) return parse_box_geometry(parser);
  if (at_keyword(parser, "boundary")) return parse_boundary_geometry(parser);
  if (at_keyword(parser, "interface")) return parse_interface_geometry(parser);
  if (at_keyword(parser, "scalar_physical")) {
    // The rule reads the whole contract, keyword included.
    std::optional<connector_quantities::ScalarPhysical> pair = parse_scalar_physical(parser);
    if (!pair) return std::nullopt;
    return domain_geometry::ScalarPhysical{std::move(pair->across), std::move(pair->across_type),
                                           std::move(pair->through), std::move(pair->through_type)};
  }
  error_at_current(parser,
                   "expected `box(...)`, `boundary(...)`, `interface(...)`, or "
                   "`scalar_physical(...)` Domain contract");
  return std::nullopt;
}

}  // namespace

std::optional<AstCartesianBound> parse_box_bound(Parser& parser) {
  const Token first = peek_token(parser);
  if (first.kind == TokenKind::Identifier) {
    next_token(parser);
    return cartesian_bound::Parameter{std::string(token_text(parser, first)), token_range(first)};
  }
  bool negative = false;
  if (first.kind == TokenKind::Minus) {
    next_token(parser);
    negative = true;
  }
  std::optional<Token> number = expect_token(parser, TokenKind::Number, "numeric literal");
  if (!number) return std::nullopt;
  const std::string_view text = token_text(parser, *number);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool whole = end == text.data() + text.size();
  if (error == std::errc::result_out_of_range && whole && !out_of_range_is_overflow(text)) {
    value = 0.0;
  } else if (error != std::errc() || !whole || !std::isfinite(value)) {
    push_syntax_error(parser, *number, "numeric literal must be a finite f64 value");
    return std::nullopt;
  }
  if (value == 0.0 && mantissa_has_nonzero_digit(text)) {
    push_syntax_error(parser, *number, "nonzero numeric literal underflows the f64 range");
    return std::nullopt;
  }
  // Flipping the sign bit keeps "-0" a negative zero.
  if (negative) value = -value;
  return cartesian_bound::Literal{value, TextRange{first.start, number->end}};
}

std::optional<AstDomain> parse_domain_declaration(Parser& parser) {
  std::optional<Token> keyword = expect_keyword(parser, "domain");
  if (!keyword) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "Domain name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Equals, "`=` before Domain geometry")) return std::nullopt;
  std::optional<AstDomainGeometry> geometry = parse_domain_geometry(parser);
  if (!geometry) return std::nullopt;
  std::optional<Token> semicolon = expect_token(parser, TokenKind::Semicolon, "`;` after Domain");
  if (!semicolon) return std::nullopt;
  AstDomain domain;
  domain.name = std::move(name->text);
  domain.geometry = std::move(*geometry);
  domain.range = TextRange{keyword->start, semicolon->end};
  return domain;
}

std::optional<AstDomain> parse_product_support(Parser& parser) {
  std::optional<Token> keyword = expect_keyword(parser, "support");
  if (!keyword) return std::nullopt;
  std::optional<DeclarationName> name = parse_declaration_name(parser, "product support name");
  if (!name) return std::nullopt;
  if (!expect_token(parser, TokenKind::Colon, "`:` before product support")) return std::nullopt;
  if (!expect_keyword(parser, "product")) return std::nullopt;
  if (!expect_token(parser, TokenKind::LeftParen, "`(` before coordinate factors")) {
    return std::nullopt;
  }
  domain_geometry::CoordinateProduct product;
  for (;;) {
    std::optional<PlainName> factor = expect_plain_name(parser, "coordinate factor support");
    if (!factor) return std::nullopt;
    product.factors.push_back(std::move(factor->text));
    if (!at_token(parser, TokenKind::Comma)) break;
    next_token(parser);
  }
  if (!expect_token(parser, TokenKind::RightParen, "`)` after coordinate factors")) {
    return std::nullopt;
  }
  std::optional<Token> semicolon =
      expect_token(parser, TokenKind::Semicolon, "`;` after product support");
  if (!semicolon) return std::nullopt;
  AstDomain domain;
  domain.name = std::move(name->text);
  domain.geometry = std::move(product);
  domain.range = TextRange{keyword->start, semicolon->end};
  return domain;
}

}  // namespace zentar::lang
