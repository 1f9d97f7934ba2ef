// Connections with their parse-time endpoint rules, and index family binders.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lang/parser/definition_rules.hpp"
#include "lang/parser/definition_support.hpp"

namespace zentar::lang {

namespace {

enum class Mode : std::uint8_t { Directed, Ordinary, SpatialPeriodic };

bool is_port_selection(const AstExpression& endpoint) {
  const AstExpressionTag tag = endpoint.tag();
  return tag == AstExpressionTag::Member || tag == AstExpressionTag::Name ||
         tag == AstExpressionTag::Path;
}

// Endpoints in order; the current token is the one after the ";".
std::optional<AstBoundaryConnection> build_boundary_connection(
    Parser& parser, std::vector<AstExpression>& endpoints, std::optional<AstFamilyBinder> binder,
    AstConnectionKind kind, TextRange range) {
  AstBoundaryConnection connection;
  connection.endpoints.reserve(endpoints.size());
  for (AstExpression& endpoint : endpoints) {
    AstBoundaryEndpoint reference;
    if (auto* name = std::get_if<expr::Name>(&endpoint.kind)) {
      reference.port = name_path_from_segment(std::move(name->name), endpoint.range);
    } else if (auto* path = std::get_if<expr::Path>(&endpoint.kind)) {
      reference.port = std::move(path->path);
    } else if (auto* selection = std::get_if<expr::BoundaryPort>(&endpoint.kind)) {
      reference.port = std::move(*selection->port);
      reference.selector = std::move(*selection->selector);
    } else {
      error_at_current(parser, "boundary Connection requires exact boundary Port references");
      return std::nullopt;
    }
    connection.endpoints.push_back(std::move(reference));
  }
  connection.binder = std::move(binder);
  connection.range = range;
  connection.kind = kind;
  return connection;
}

}  // namespace

std::optional<AstFamilyBinder> parse_index_family_binder(Parser& parser) {
  std::optional<Token> open =
      expect_token(parser, TokenKind::LeftBracket, "`[` before index family binder");
  if (!open) return std::nullopt;
  std::optional<definition::PlainName> member =
      definition::expect_plain_name(parser, "index family binder");
  if (!member) return std::nullopt;
  if (!expect_keyword(parser, "in")) return std::nullopt;
  std::optional<NamePath> set = expect_name_path(parser, "index family set");
  if (!set) return std::nullopt;
  std::optional<Token> close =
      expect_token(parser, TokenKind::RightBracket, "`]` after index family binder");
  if (!close) return std::nullopt;
  AstFamilyBinder binder;
  binder.member = std::move(member->text);
  binder.set = std::move(*set);
  binder.range = TextRange{open->start, close->end};
  return binder;
}

std::optional<ParsedConnection> parse_connection(Parser& parser, bool in_component) {
  std::optional<Token> keyword = expect_keyword(parser, "connect");
  if (!keyword) return std::nullopt;

  Mode mode = Mode::Ordinary;
  std::optional<AstFamilyBinder> binder;
  if (at_keyword(parser, "periodic")) {
    next_token(parser);
    if (in_component) {
      error_at_current(parser, "spatial-periodic Connections are allowed only in closed Models");
      return std::nullopt;
    }
    if (at_token(parser, TokenKind::LeftBracket)) {
      error_at_current(parser, "spatial-periodic Connections cannot declare a family binder");
      return std::nullopt;
    }
    mode = Mode::SpatialPeriodic;
  } else if (at_token(parser, TokenKind::LeftBracket)) {
    binder = parse_index_family_binder(parser);
    if (!binder) return std::nullopt;
  }

  std::vector<AstExpression> endpoints;
  std::optional<AstExpression> first = parse_expression(parser, 0);
  if (!first) return std::nullopt;
  endpoints.push_back(std::move(*first));
  if (mode != Mode::SpatialPeriodic && at_token(parser, TokenKind::Arrow)) {
    next_token(parser);
    std::optional<AstExpression> second = parse_expression(parser, 0);
    if (!second) return std::nullopt;
    endpoints.push_back(std::move(*second));
    mode = Mode::Directed;
  }
  while (at_token(parser, TokenKind::Comma)) {
    next_token(parser);
    std::optional<AstExpression> more = parse_expression(parser, 0);
    if (!more) return std::nullopt;
    endpoints.push_back(std::move(*more));
  }
  // Recorded without failing: the Connection is still built.
  if (endpoints.size() < 2) error_at_current(parser, "Connection requires at least two Ports");
  std::optional<Token> semicolon =
      expect_token(parser, TokenKind::Semicolon, "`;` after Connection");
  if (!semicolon) return std::nullopt;
  const TextRange range{keyword->start, semicolon->end};

  if (mode == Mode::SpatialPeriodic) {
    if (endpoints.size() != 2) {
      error_at_current(parser, "spatial-periodic Connection requires exactly two Ports");
    }
    std::optional<AstBoundaryConnection> periodic = build_boundary_connection(
        parser, endpoints, std::nullopt, AstConnectionKind::SpatialPeriodic, range);
    if (!periodic) return std::nullopt;
    return std::move(*periodic);
  }

  bool any_boundary = false;
  for (const AstExpression& endpoint : endpoints) {
    if (endpoint.tag() == AstExpressionTag::BoundaryPort) any_boundary = true;
  }
  if (!any_boundary) {
    for (AstExpression& endpoint : endpoints) {
      if (!is_port_selection(endpoint)) {
        error_at_current(parser, "Connection endpoint requires an exact declared Port selection");
        return std::nullopt;
      }
      // A conserving Connection names its ports by paths, so a bare name
      // becomes a one-segment path; a directed one keeps its names.
      if (mode == Mode::Ordinary) {
        if (auto* name = std::get_if<expr::Name>(&endpoint.kind)) {
          endpoint.kind = expr::Path{name_path_from_segment(std::move(name->name), endpoint.range)};
        }
      }
    }
    AstConnection connection;
    connection.endpoints = std::move(endpoints);
    connection.binder = std::move(binder);
    connection.range = range;
    connection.kind =
        mode == Mode::Directed ? AstConnectionKind::Signal : AstConnectionKind::Conserving;
    return connection;
  }
  if (mode == Mode::Directed) {
    error_at_current(parser, "signal Connection requires exact declared signal Port selections");
    return std::nullopt;
  }
  std::optional<AstBoundaryConnection> boundary = build_boundary_connection(
      parser, endpoints, std::move(binder), AstConnectionKind::Conserving, range);
  if (!boundary) return std::nullopt;
  return std::move(*boundary);
}

}  // namespace zentar::lang
