#pragma once
// The frame of the recursive-descent parser: the state one parse threads
// through every grammar rule, the cursor over the token list, and the
// expectation and error routines through which rules take tokens and report
// syntax errors. Also declares the grammar entry points that rules of
// different files call on each other.
//
// Conventions of every rule: a rule returns its node, or std::nullopt after
// exactly one ZT0602 error has been recorded in `Parser::diagnostics` (by the
// rule or by a nested one). No rule resumes by itself; the body and top-level
// loops resume through skip_body_item and skip_to_declaration.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostic.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/formulation.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/notation.hpp"
#include "lang/ast/port.hpp"
#include "lang/ast/type.hpp"
#include "lang/lexer/token.hpp"

namespace zentar::lang {

// A notation island read right after a declaration name, waiting to be
// attached to the declaration once the document exists.
struct PendingNotation {
  TextRange name;  // the name token
  Notation notation;
  TextRange island;  // the island token
  friend bool operator==(const PendingNotation&, const PendingNotation&) = default;
};

// The state of one parse. It borrows the LexedSource, which must outlive it.
//
// Invariants: `cursor` only moves forward and never passes the EndOfInput
// token; `diagnostics` holds at most kMaxFrontEndDiagnostics (the bounded
// push of the lexer), and once one is dropped the cursor jumps to the
// EndOfInput token, so the parse ends early; `depth` is back at its old value
// after every call of parse_expression.
struct Parser {
  Parser(const LexedSource& lexed, std::string file_name);

  std::string file_name;
  std::vector<PendingNotation> notations;
  // parse_source seeds it with the lexical errors, so that one bound holds
  // for both.
  std::vector<core::Diagnostic> diagnostics;
  const LexedSource* lexed;
  std::span<const Token> tokens;
  std::size_t cursor = 0;
  // Active parse_expression calls.
  std::uint64_t depth = 0;
  // While set, a bare number literal is read as a quantity in unit 1. A rule
  // that sets it saves and restores the old value around its nested parse.
  bool context_flag = false;
};

// The text of a token of this parse (a view into the LexedSource).
std::string_view token_text(const Parser& parser, const Token& token);
inline TextRange token_range(const Token& token) {
  return TextRange{token.start, token.end};
}

// ---- cursor ------------------------------------------------------------------

// peek_token when trivia stands at the cursor, or the cursor is past the end.
Token skip_to_current_token(Parser& parser);

// The current token: the first non-trivia token at or after the cursor; the
// cursor moves over the trivia in front of it. Inline because every rule
// peeks many times at the token it already stands on.
inline Token peek_token(Parser& parser) {
  if (parser.cursor < parser.tokens.size() && !is_trivia(parser.tokens[parser.cursor].kind)) {
    return parser.tokens[parser.cursor];
  }
  return skip_to_current_token(parser);
}
// The current token, after which the cursor moves past it unless it is
// EndOfInput.
Token next_token(Parser& parser);
// The current token is an Identifier whose text is `keyword`, byte for byte.
bool at_keyword(Parser& parser, std::string_view keyword);
// peek_token(parser).kind == kind.
bool at_token(Parser& parser, TokenKind kind);

// ---- expectations ----------------------------------------------------------
// On failure each records one error at the current token and returns nothing.

// Error: "expected `keyword`".
std::optional<Token> expect_keyword(Parser& parser, std::string_view keyword);
// Error: "expected " + what.
std::optional<Token> expect_token(Parser& parser, TokenKind kind, std::string_view what);
// Identifier (Dot Identifier)*, each identifier expected with `what`. A dot
// stays taken when no identifier follows it.
std::optional<NamePath> expect_name_path(Parser& parser, std::string_view what);
// The rest of a dotted name whose first identifier `first` has been taken:
// (Dot Identifier)*.
std::optional<NamePath> finish_name_path(Parser& parser, const Token& first, std::string_view what);
// A Number token of decimal digits below 2^64. A fraction, an exponent or an
// overflow records what + " must be an unsigned integer" at that number,
// which stays taken.
std::optional<std::uint64_t> expect_unsigned_integer(Parser& parser, std::string_view what);

// ---- errors ----------------------------------------------------------------

// At the current token (trivia skipped).
void error_at_current(Parser& parser, std::string_view message);
// At the token at cursor - 1 (token 0 when the cursor is 0).
void error_at_previous(Parser& parser, std::string_view message);
// At `token`.
void push_syntax_error(Parser& parser, const Token& token, std::string_view message);
// At [start, end): errors whose span is not one whole token (inside a
// notation island).
void push_syntax_error_at(Parser& parser, std::uint32_t start, std::uint32_t end,
                          std::string_view message);

// ---- shared helpers -----------------------------------------------------------

// The first non-trivia token after the token at the cursor; call it right
// after peek_token or at_keyword so that the cursor stands on the current
// token.
std::optional<Token> peek_second_token(Parser& parser);
// The end of the last non-trivia token before the cursor; 0 when none.
std::uint32_t previous_token_end(const Parser& parser);
// Body recovery: takes tokens through the next `;`, or up to (not over) a `}`
// or the end of the source.
void skip_body_item(Parser& parser);
// Top-level recovery: takes tokens up to a declaration keyword (property,
// connector, component, enum, record, operator, model) or the end.
void skip_to_declaration(Parser& parser);

// ---- expressions -------------------------------------------------------------

inline constexpr std::uint64_t kMaxExpressionDepth = 256;
inline constexpr std::uint64_t kMaxExpressionHeight = 256;

// One expression whose infix operators all bind at least as tightly as
// `min_binding_power`. Rules pass 0, except an array extent of a type, which
// passes 9 so that a closing `>` ends it.
std::optional<AstExpression> parse_expression(Parser& parser, std::uint8_t min_binding_power);

// A Number token, with an optional input unit in brackets; current token must
// be a Number. `height` receives the height of the result (the unit's plus
// one for a quantity), which stays within kMaxExpressionHeight.
std::optional<AstExpression> parse_number_literal(Parser& parser, std::uint64_t& height);

// ---- dimensions ----------------------------------------------------------------

inline constexpr std::uint32_t kMaxDimensionDepth = 256;
// A dimension tree is at most this high (a leaf is 1), wherever it is read,
// so that no walk over it, destruction included, goes deeper.
inline constexpr std::uint32_t kMaxDimensionHeight = 256;
inline constexpr std::size_t kMaxDimensionExponentBytes = 256;
inline constexpr std::uint64_t kMaxDimensionExponent = 2147483647;

// Products and quotients of dimension factors; callers outside the dimension
// grammar pass depth 0.
std::optional<AstExpression> parse_dimension_expression(Parser& parser, std::uint32_t depth);
// The same, with the height of the tree in `height`.
std::optional<AstExpression> parse_dimension_expression(Parser& parser, std::uint32_t depth,
                                                        std::uint32_t& height);

// ---- types, value classes, physical quantities ---------------------------------

inline constexpr std::uint32_t kMaxTypeDepth = 256;
inline constexpr std::size_t kMaxTensorExtents = 4;

// Callers outside the type grammar pass depth 0.
std::optional<AstType> parse_value_type(Parser& parser, std::uint32_t depth);
// `coordinates`, `map`, `counts` or `index` as the current token; `start` is
// its start offset.
std::optional<AstType> parse_nominal_type(Parser& parser, std::uint32_t depth, std::uint32_t start);
// A finite space path, or dual<path>.
std::optional<AstNominalReference> parse_finite_basis(Parser& parser);
// A vector or tensor extent, 1 to 4294967295.
std::optional<std::uint32_t> parse_type_extent(Parser& parser);
// `scalar`, `spatial[rank]` or a type.
std::optional<AstOperatorType> parse_value_class(Parser& parser);
// The punctuation of a conserving across/through pair where it is written:
// the token between the two quantities, the token after the second, and the
// message when both quantities have the same name.
struct ConservingPairForm {
  TokenKind separator;
  std::string_view separator_what;
  TokenKind terminator;
  std::string_view terminator_what;
  std::string_view same_names;
};
// across NAME ":" TYPE <separator> through NAME ":" TYPE <terminator>, from
// the `across` keyword on.
std::optional<connector_quantities::ScalarPhysical> parse_conserving_pair(
    Parser& parser, const ConservingPairForm& form);
// scalar_physical(across NAME: TYPE, through NAME: TYPE)
std::optional<connector_quantities::ScalarPhysical> parse_scalar_physical(Parser& parser);
// NAME ":" dimension, after the caller has taken the field word.
std::optional<AstQuantityField> parse_quantity_field(Parser& parser, std::string_view word);
// Closing checks of a field-physical Connector: an absent field records
// "field-physical Connector requires exactly one `word` field" at the previous
// token.
bool require_pairing_field(Parser& parser, bool seen);
std::optional<AstQuantityField> require_connector_field(Parser& parser,
                                                        std::optional<AstQuantityField> field,
                                                        std::string_view word);
std::optional<ConnectorFrame> require_frame_field(Parser& parser,
                                                  std::optional<ConnectorFrame> frame);

// ---- declaration names -----------------------------------------------------------

struct DeclarationName {
  std::string text;
  TextRange range;
  friend bool operator==(const DeclarationName&, const DeclarationName&) = default;
};

// An identifier expected with `what`, optionally followed by a notation
// island, which is parsed at once and queued in `Parser::notations`. A bad
// island records its error but never fails the name.
std::optional<DeclarationName> parse_declaration_name(Parser& parser, std::string_view what);

}  // namespace zentar::lang
