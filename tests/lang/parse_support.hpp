#pragma once
// Shared helpers of the parser tests: lex a fragment, make a Parser over it,
// run one grammar rule, and read the recorded diagnostics as plain
// (code, message, start, end) rows that compare and print well.
//
//   ParseRun<AstExpression> r = run_rule("a + b", [](Parser& p) {
//     return parse_expression(p, 0);
//   });
//   EXPECT_EQ(r.diagnostics, (Diags{}));
//
// Lexical (ZT0601) diagnostics are kept apart from the parser's: a fragment
// meant for a parser test should lex cleanly, and `lexical` shows it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/diagnostic.hpp"
#include "lang/ast/decimal.hpp"
#include "lang/lexer/lexer.hpp"
#include "lang/parser/parser.hpp"

namespace zentar::lang::test {

inline constexpr const char* kParseFile = "test.znt";

// One diagnostic as a test row.
struct Diag {
  std::string code;
  std::string message;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const Diag&, const Diag&) = default;
  friend void PrintTo(const Diag& d, std::ostream* os) {
    *os << "{" << d.code << ", \"" << d.message << "\", " << d.start << ", " << d.end << "}";
  }
};
using Diags = std::vector<Diag>;

// A ZT0602 row: the code of every syntax error.
inline Diag syntax(std::string message, std::uint32_t start, std::uint32_t end) {
  return Diag{"ZT0602", std::move(message), start, end};
}

inline Diag diag_row(const core::Diagnostic& d) {
  Diag row{std::string(d.code.text()), d.message, 0, 0};
  if (const core::Span* span = d.source_span()) {
    row.start = span->start;
    row.end = span->end;
  }
  return row;
}

inline Diags diag_rows(const std::vector<core::Diagnostic>& diagnostics) {
  Diags rows;
  for (const core::Diagnostic& d : diagnostics) rows.push_back(diag_row(d));
  return rows;
}

// A lexed fragment and a fresh Parser over it. Not movable: the Parser
// borrows the LexedSource.
class ParseFixture {
 public:
  explicit ParseFixture(std::string_view source)
      : lexed_(lex_str(kParseFile, source)), parser_(lexed_, kParseFile) {}
  ParseFixture(const ParseFixture&) = delete;
  ParseFixture& operator=(const ParseFixture&) = delete;

  Parser& parser() { return parser_; }
  const LexedSource& lexed() const { return lexed_; }
  Diags diagnostics() const { return diag_rows(parser_.diagnostics); }
  Diags lexical() const { return diag_rows(lexed_.diagnostics()); }
  // The kind of the current token (trivia skipped).
  TokenKind current_kind() { return peek_token(parser_).kind; }
  // The start offset of the current token (trivia skipped).
  std::uint32_t current_start() { return peek_token(parser_).start; }
  bool at_end() { return current_kind() == TokenKind::EndOfInput; }

 private:
  LexedSource lexed_;
  Parser parser_;
};

// What one rule gave on one fragment.
template <class T>
struct ParseRun {
  std::optional<T> value;
  Diags diagnostics;
  Diags lexical;
  // Where the cursor stopped: the start of the current token.
  std::uint32_t stop = 0;
  bool at_end = false;
  std::uint64_t depth_after = 0;
};

// Runs `rule(Parser&) -> std::optional<T>` once on a fresh parse of `source`.
// `setup` may adjust the Parser first (the context flag, the depth).
template <class Rule, class Setup>
auto run_rule(std::string_view source, Rule rule, Setup setup) {
  using Result = decltype(rule(std::declval<Parser&>()));
  using T = typename Result::value_type;
  ParseFixture fixture(source);
  setup(fixture.parser());
  ParseRun<T> run;
  run.value = rule(fixture.parser());
  run.diagnostics = fixture.diagnostics();
  run.lexical = fixture.lexical();
  run.stop = fixture.current_start();
  run.at_end = fixture.at_end();
  run.depth_after = fixture.parser().depth;
  return run;
}
template <class Rule>
auto run_rule(std::string_view source, Rule rule) {
  return run_rule(source, std::move(rule), [](Parser&) {});
}

// The common rules.
inline ParseRun<AstExpression> run_expression(std::string_view source,
                                              std::uint8_t min_binding_power = 0) {
  return run_rule(source, [=](Parser& p) { return parse_expression(p, min_binding_power); });
}
inline ParseRun<AstExpression> run_dimension(std::string_view source) {
  return run_rule(source, [](Parser& p) { return parse_dimension_expression(p, 0); });
}
inline ParseRun<AstType> run_type(std::string_view source) {
  return run_rule(source, [](Parser& p) { return parse_value_type(p, 0); });
}

// A compact prefix rendering of an expression's shape (no ranges), for
// comparing trees: "(+ a (* b c))", "(. (index a i) b)", "(call f a x=b)".
void write_shape(std::string& out, const AstExpression& e);

inline void write_shape_list(std::string& out, const std::vector<AstExpression>& values) {
  for (const AstExpression& v : values) {
    out += ' ';
    write_shape(out, v);
  }
}
inline void write_shape_points(std::string& out, const std::vector<AstPointBinding>& points) {
  out += " (at";
  for (const AstPointBinding& b : points) {
    out += ' ' + b.coordinate.text + '=';
    write_shape(out, *b.value);
  }
  out += ')';
}
inline void write_shape_paths(std::string& out, std::string_view label,
                              const std::vector<NamePath>& paths) {
  out += " (";
  out += label;
  for (const NamePath& p : paths) out += ' ' + p.text;
  out += ')';
}

inline void write_shape(std::string& out, const AstExpression& e) {
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, expr::Name>) {
          out += k.name;
        } else if constexpr (std::is_same_v<K, expr::Path>) {
          out += k.path.text;
        } else if constexpr (std::is_same_v<K, expr::Number>) {
          out += format_exact_decimal(k.value);
        } else if constexpr (std::is_same_v<K, expr::Boolean>) {
          out += k.value ? "true" : "false";
        } else if constexpr (std::is_same_v<K, expr::Quantity>) {
          out += "(qty " + format_exact_decimal(k.number) + ' ';
          write_shape(out, *k.unit);
          out += ')';
        } else if constexpr (std::is_same_v<K, expr::Array>) {
          out += "(array";
          write_shape_list(out, k.values);
          out += ')';
        } else if constexpr (std::is_same_v<K, expr::Tuple>) {
          out += "(tuple";
          write_shape_list(out, k.values);
          out += ')';
        } else if constexpr (std::is_same_v<K, expr::Index>) {
          out += "(index ";
          write_shape(out, *k.value);
          out += ' ';
          write_shape(out, *k.index);
          out += ')';
        } else if constexpr (std::is_same_v<K, expr::Slice>) {
          out += "(slice ";
          write_shape(out, *k.value);
          out += ' ';
          write_shape(out, *k.lower);
          out += ' ';
          write_shape(out, *k.upper);
          out += ')';
        } else if constexpr (std::is_same_v<K, expr::Member>) {
          out += "(. ";
          write_shape(out, *k.value);
          out += ' ' + k.member + ')';
        } else if constexpr (std::is_same_v<K, expr::BoundaryPort>) {
          out += k.port->text + '[' + k.selector->member + '=' + k.selector->target + ']';
        } else if constexpr (std::is_same_v<K, expr::Unary>) {
          out += k.op == AstUnaryOperator::Neg ? "(neg " : "(not ";
          write_shape(out, *k.operand);
          out += ')';
        } else if constexpr (std::is_same_v<K, expr::Binary>) {
          out += '(';
          out += source_token(k.op);
          out += ' ';
          write_shape(out, *k.left);
          out += ' ';
          write_shape(out, *k.right);
          out += ')';
        } else if constexpr (std::is_same_v<K, expr::Select>) {
          out += "(if ";
          write_shape(out, *k.condition);
          out += ' ';
          write_shape(out, *k.then_value);
          out += ' ';
          write_shape(out, *k.else_value);
          out += ')';
        } else if constexpr (std::is_same_v<K, expr::Case>) {
          out += "(case ";
          write_shape(out, *k.scrutinee);
          for (const AstCaseArm& arm : k.arms) {
            out += " (" + arm.pattern.text + " => ";
            write_shape(out, *arm.value);
            out += ')';
          }
          out += ')';
        } else if constexpr (std::is_same_v<K, expr::Reduction>) {
          out += '(';
          out += source_token(k.op);
          out += ' ';
          write_shape(out, *k.body);
          out += " over " + k.binder.member + " in " + k.binder.set.text + ')';
        } else if constexpr (std::is_same_v<K, expr::Call>) {
          out += "(call " + k.callee.text;
          std::visit(
              [&](const auto& a) {
                using A = std::decay_t<decltype(a)>;
                auto named = [&](const std::vector<AstNamedArgument>& list) {
                  for (const AstNamedArgument& n : list) {
                    out += ' ' + n.name + '=';
                    write_shape(out, *n.value);
                  }
                };
                if constexpr (std::is_same_v<A, call_args::Positional>) {
                  write_shape_list(out, a.values);
                } else if constexpr (std::is_same_v<A, call_args::Named>) {
                  out += " |";
                  named(a.arguments);
                } else {
                  write_shape_list(out, a.positional);
                  out += " |";
                  named(a.named);
                }
              },
              k.arguments);
          out += ')';
        } else if constexpr (std::is_same_v<K, expr::Evaluate>) {
          out += "(evaluate ";
          write_shape(out, *k.value);
          write_shape_points(out, k.points);
          if (k.side) out += k.side == EvaluationSide::Lower ? " lower" : " upper";
          out += ')';
        } else if constexpr (std::is_same_v<K, expr::Pullback>) {
          out += "(pullback ";
          write_shape(out, *k.value);
          write_shape_paths(out, "from", k.source);
          write_shape_points(out, k.points);
          out += ')';
        } else if constexpr (std::is_same_v<K, expr::CoordinateMapFactor>) {
          out += '(';
          out += source_token(k.factor);
          write_shape_paths(out, "from", k.source);
          write_shape_points(out, k.points);
          out += ')';
        } else if constexpr (std::is_same_v<K, expr::Partial>) {
          out += "(partial ";
          write_shape(out, *k.value);
          out += " wrt " + k.wrt.text;
          write_shape_paths(out, "holding", k.holding);
          out += ')';
        }
      },
      e.kind);
}

inline std::string shape(const AstExpression& e) {
  std::string out;
  write_shape(out, e);
  return out;
}
// The shape of a run's value, or "<none>".
inline std::string shape(const std::optional<AstExpression>& e) {
  return e ? shape(*e) : std::string("<none>");
}

inline bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The `nth` occurrence of the token text `at` in `source` as a whole word
// (not inside a longer identifier); the last one for a negative `nth`.
inline std::size_t find_token(std::string_view source, std::string_view at, int nth) {
  std::size_t last = std::string_view::npos;
  for (std::size_t pos = source.find(at); pos != std::string_view::npos;
       pos = source.find(at, pos + 1)) {
    const bool open = pos == 0 || !is_word_byte(at.front()) || !is_word_byte(source[pos - 1]);
    const std::size_t after = pos + at.size();
    const bool close =
        after == source.size() || !is_word_byte(at.back()) || !is_word_byte(source[after]);
    if (!open || !close) continue;
    if (nth-- == 0) return pos;
    last = pos;
  }
  return nth < -1 ? last : std::string_view::npos;
}

// A syntax error at the `nth` occurrence of the token `at` in `source`
// (-1: the last one); an empty `at` is the end of the source.
inline Diag error_at(std::string_view source, std::string message, std::string_view at,
                     int nth = 0) {
  const std::size_t start = at.empty() ? source.size() : find_token(source, at, nth);
  EXPECT_NE(start, std::string_view::npos) << at;
  return syntax(std::move(message), static_cast<std::uint32_t>(start),
                static_cast<std::uint32_t>(start + at.size()));
}

}  // namespace zentar::lang::test
