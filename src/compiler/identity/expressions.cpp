#include "compiler/identity/expressions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <variant>

#include "compiler/identity/operators.hpp"
#include "compiler/identity/primitives.hpp"
#include "compiler/operators/call_arguments.hpp"
#include "core/checked.hpp"
#include "core/reserve.hpp"
#include "lang/ast/compile_time.hpp"

namespace zentar::compiler {

namespace {

std::unexpected<core::Diagnostic> fail(std::string_view message) {
  return std::unexpected(source_identity_error(message));
}

// Kind codes of the encoding. Some codes are shared on purpose (a tuple and a
// pullback, a mixed call and an evaluation): they are part of the format.
constexpr std::uint16_t kNumberCode = 0x01;
constexpr std::uint16_t kFreeNameCode = 0x02;
constexpr std::uint16_t kQualifiedNameCode = 0x03;
constexpr std::uint16_t kUnaryCode = 0x04;
constexpr std::uint16_t kBinaryCode = 0x05;
constexpr std::uint16_t kSingleArgumentCallCode = 0x06;
constexpr std::uint16_t kBoundaryPortCode = 0x07;
constexpr std::uint16_t kPositionalCallCode = 0x08;
constexpr std::uint16_t kQuantityCode = 0x09;
constexpr std::uint16_t kArrayCode = 0x0A;
constexpr std::uint16_t kIndexCode = 0x0B;
constexpr std::uint16_t kMemberCode = 0x0C;
constexpr std::uint16_t kBooleanCode = 0x0D;
constexpr std::uint16_t kBoundNameCode = 0x0E;
constexpr std::uint16_t kReductionCode = 0x0F;
constexpr std::uint16_t kNamedCallCode = 0x10;
constexpr std::uint16_t kSelectCode = 0x11;
constexpr std::uint8_t kCaseCode = 0x12;  // the one single-byte kind code
constexpr std::uint16_t kSliceCode = 0x13;
constexpr std::uint16_t kPartialCode = 0x14;
constexpr std::uint16_t kMixedCallCode = 0x15;
constexpr std::uint16_t kEvaluateCode = 0x15;
constexpr std::uint16_t kTupleCode = 0x16;
constexpr std::uint16_t kPullbackCode = 0x16;
constexpr std::uint16_t kCoordinateMapFactorCode = 0x17;

// Markers of the entries of a mixed call.
constexpr std::uint16_t kPositionalEntry = 0;
constexpr std::uint16_t kNamedEntry = 1;

core::Expected<std::uint64_t> child_depth(std::uint64_t depth) {
  if (depth == std::numeric_limits<std::uint64_t>::max()) {
    return fail("expression depth overflows usize");
  }
  return depth + 1;
}

// Pops the innermost binder when the body is done, whether or not it failed.
class BinderScope {
 public:
  BinderScope(std::vector<std::string>& stack, std::string_view member) : stack_(stack) {
    stack_.emplace_back(member);
  }
  BinderScope(const BinderScope&) = delete;
  BinderScope& operator=(const BinderScope&) = delete;
  ~BinderScope() { stack_.pop_back(); }

 private:
  std::vector<std::string>& stack_;
};

class ExpressionWriter {
 public:
  ExpressionWriter(CanonicalSourceBuffer& buffer, SourceIdentityEncoder& encoder)
      : buffer_(buffer), encoder_(encoder) {}

  EncodeResult node(const lang::AstExpression& expression, std::uint64_t depth) {
    range_ = expression.range;
    ZT_TRY_VOID(enter_expression_node(encoder_, depth));
    return std::visit([&](const auto& kind) { return write(kind, depth); }, expression.kind);
  }

 private:
  EncodeResult code(std::uint16_t value) { return append_canonical_u16(buffer_, value); }

  EncodeResult child(const lang::AstExpression& expression, std::uint64_t depth) {
    return expression_source_identity(buffer_, expression, encoder_, depth);
  }

  template <class Payload>
  EncodeResult field(std::uint8_t tag, Payload&& payload) {
    return write_canonical_field(buffer_, tag, std::forward<Payload>(payload));
  }

  EncodeResult child_field(std::uint8_t tag, const lang::AstExpression& expression,
                           std::uint64_t depth) {
    return field(tag, [&] { return child(expression, depth); });
  }

  EncodeResult count(std::uint64_t n, std::string_view label) {
    const std::uint32_t narrow = ZT_TRY(canonical_u32_length(n, label));
    return append_canonical_u32(buffer_, narrow);
  }

  EncodeResult paths(std::span<const lang::NamePath> list, std::string_view label) {
    ZT_TRY_VOID(count(list.size(), label));
    for (const lang::NamePath& path : list) ZT_TRY_VOID(write_source_path(buffer_, encoder_, path));
    return {};
  }

  EncodeResult points(std::span<const lang::AstPointBinding> list, std::string_view label,
                      std::uint64_t depth) {
    ZT_TRY_VOID(count(list.size(), label));
    for (const lang::AstPointBinding& point : list) {
      ZT_TRY_VOID(write_source_path(buffer_, encoder_, point.coordinate));
      ZT_TRY_VOID(child(*point.value, depth));
    }
    return {};
  }

  // Array and tuple elements: one record each, charged as soon as finished.
  EncodeResult element_list(std::span<const lang::AstExpression> values, std::uint64_t depth) {
    std::vector<CanonicalRecord> records;
    ZT_TRY_VOID(reserve_canonical_records(records, values.size()));
    for (const lang::AstExpression& value : values) {
      ZT_TRY_VOID(push_canonical_record(encoder_, records, [&](CanonicalSourceBuffer& element) {
        return expression_source_identity(element, value, encoder_, depth);
      }));
    }
    return field(1, [&] { return encode_canonical_records(buffer_, records); });
  }

  EncodeResult write(const lang::expr::CoordinateMapFactor& factor, std::uint64_t depth) {
    const std::uint64_t next = ZT_TRY(child_depth(depth));
    ZT_TRY_VOID(code(kCoordinateMapFactorCode));
    ZT_TRY_VOID(append_canonical_u16(buffer_, static_cast<std::uint16_t>(factor.factor)));
    ZT_TRY_VOID(paths(factor.source, "pullback source coordinates"));
    return points(factor.points, "pullback target coordinates", next);
  }

  EncodeResult write(const lang::expr::Pullback& pullback, std::uint64_t depth) {
    const std::uint64_t next = ZT_TRY(child_depth(depth));
    ZT_TRY_VOID(code(kPullbackCode));
    ZT_TRY_VOID(child(*pullback.value, next));
    ZT_TRY_VOID(paths(pullback.source, "pullback source coordinates"));
    return points(pullback.points, "pullback target coordinates", next);
  }

  EncodeResult write(const lang::expr::Evaluate& evaluate, std::uint64_t depth) {
    const std::uint64_t next = ZT_TRY(child_depth(depth));
    ZT_TRY_VOID(code(kEvaluateCode));
    ZT_TRY_VOID(child(*evaluate.value, next));
    ZT_TRY_VOID(points(evaluate.points, "evaluation coordinates", next));
    const std::uint8_t side =
        evaluate.side ? static_cast<std::uint8_t>(static_cast<std::uint8_t>(*evaluate.side) + 1)
                      : 0;
    return append_canonical_u8(buffer_, side);
  }

  EncodeResult write(const lang::expr::Partial& partial, std::uint64_t depth) {
    const std::uint64_t next = ZT_TRY(child_depth(depth));
    ZT_TRY_VOID(code(kPartialCode));
    ZT_TRY_VOID(child(*partial.value, next));
    ZT_TRY_VOID(write_source_path(buffer_, encoder_, partial.wrt));
    ZT_TRY_VOID(count(partial.holding.size(), "partial holding bindings"));
    // The holding set has no order of its own: sorted by full text.
    std::vector<const lang::NamePath*> holding;
    if (!core::try_reserve(holding, partial.holding.size(), "partial holding bindings")) {
      return fail("cannot reserve canonical source records");
    }
    for (const lang::NamePath& path : partial.holding) holding.push_back(&path);
    std::stable_sort(
        holding.begin(), holding.end(), [](const lang::NamePath* a, const lang::NamePath* b) {
          return std::lexicographical_compare(
              a->text.begin(), a->text.end(), b->text.begin(), b->text.end(), [](char x, char y) {
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
              });
        });
    for (const lang::NamePath* path : holding) {
      ZT_TRY_VOID(write_source_path(buffer_, encoder_, *path));
    }
    return {};
  }

  EncodeResult write(const lang::expr::Boolean& boolean, std::uint64_t) {
    ZT_TRY_VOID(code(kBooleanCode));
    return append_canonical_u8(buffer_, boolean.value ? 1 : 0);
  }

  EncodeResult write(const lang::expr::Number& number, std::uint64_t) {
    ZT_TRY_VOID(code(kNumberCode));
    return write_decimal_literal(buffer_, number.value, false);
  }

  EncodeResult quantity(const lang::expr::Quantity& quantity, bool negate,
                        std::uint64_t unit_depth) {
    ZT_TRY_VOID(code(kQuantityCode));
    ZT_TRY_VOID(field(1, [&] { return write_decimal_literal(buffer_, quantity.number, negate); }));
    return child_field(2, *quantity.unit, unit_depth);
  }

  EncodeResult write(const lang::expr::Quantity& value, std::uint64_t depth) {
    const std::uint64_t next = ZT_TRY(child_depth(depth));
    return quantity(value, false, next);
  }

  EncodeResult write(const lang::expr::Array& array, std::uint64_t depth) {
    const std::uint64_t next = ZT_TRY(child_depth(depth));
    ZT_TRY_VOID(code(kArrayCode));
    return element_list(array.values, next);
  }

  EncodeResult write(const lang::expr::Tuple& tuple, std::uint64_t depth) {
    const std::uint64_t next = ZT_TRY(child_depth(depth));
    ZT_TRY_VOID(code(kTupleCode));
    return element_list(tuple.values, next);
  }

  EncodeResult write(const lang::expr::Index& index, std::uint64_t depth) {
    const std::uint64_t next = ZT_TRY(child_depth(depth));
    ZT_TRY_VOID(code(kIndexCode));
    ZT_TRY_VOID(child_field(1, *index.value, next));
    return child_field(2, *index.index, next);
  }

  EncodeResult write(const lang::expr::Slice& slice, std::uint64_t depth) {
    const std::uint64_t next = ZT_TRY(child_depth(depth));
    ZT_TRY_VOID(code(kSliceCode));
    ZT_TRY_VOID(child_field(1, *slice.value, next));
    ZT_TRY_VOID(child_field(2, *slice.lower, next));
    return child_field(3, *slice.upper, next);
  }

  EncodeResult write(const lang::expr::Member& member, std::uint64_t depth) {
    const std::uint64_t next = ZT_TRY(child_depth(depth));
    ZT_TRY_VOID(code(kMemberCode));
    ZT_TRY_VOID(child_field(1, *member.value, next));
    return field(2, [&] { return write_source_name(buffer_, encoder_, member.member); });
  }

  EncodeResult write(const lang::expr::Name& name, std::uint64_t) {
    const std::vector<std::string>& stack = encoder_.binder_stack;
    const auto innermost = std::find(stack.rbegin(), stack.rend(), name.name);
    if (innermost == stack.rend()) {
      ZT_TRY_VOID(code(kFreeNameCode));
      return field(1, [&] { return write_source_name(buffer_, encoder_, name.name); });
    }
    // Bound names are written by binder position, so renaming a reduction's
    // member leaves the bytes unchanged.
    ZT_TRY_VOID(check_source_name(encoder_, name.name));
    const auto index = core::checked_cast<std::uint32_t>(innermost - stack.rbegin());
    if (!index) return fail("binder depth overflows");
    ZT_TRY_VOID(code(kBoundNameCode));
    return append_canonical_u32(buffer_, *index);
  }

  EncodeResult write(const lang::expr::Path& path, std::uint64_t) {
    ZT_TRY_VOID(code(kQualifiedNameCode));
    return field(1, [&] { return write_source_path(buffer_, encoder_, path.path); });
  }

  EncodeResult write(const lang::expr::BoundaryPort& port, std::uint64_t) {
    ZT_TRY_VOID(code(kBoundaryPortCode));
    ZT_TRY_VOID(field(1, [&] { return write_source_path(buffer_, encoder_, *port.port); }));
    return field(2, [&] { return encode_port_selector(buffer_, *port.selector, encoder_); });
  }

  EncodeResult write(const lang::expr::Unary& unary, std::uint64_t depth) {
    const std::uint64_t next = ZT_TRY(child_depth(depth));
    if (unary.op == lang::AstUnaryOperator::Neg) {
      // A negated literal is written as the literal with its sign flipped,
      // but still counts as two nodes.
      const lang::AstExpression& operand = *unary.operand;
      if (const auto* number = std::get_if<lang::expr::Number>(&operand.kind)) {
        ZT_TRY_VOID(enter_expression_node(encoder_, next));
        ZT_TRY_VOID(code(kNumberCode));
        return write_decimal_literal(buffer_, number->value, true);
      }
      if (const auto* value = std::get_if<lang::expr::Quantity>(&operand.kind)) {
        ZT_TRY_VOID(enter_expression_node(encoder_, next));
        const std::uint64_t unit_depth = ZT_TRY(child_depth(next));
        return quantity(*value, true, unit_depth);
      }
    }
    ZT_TRY_VOID(code(kUnaryCode));
    ZT_TRY_VOID(field(1, [&] {
      return append_canonical_u8(buffer_, unary.op == lang::AstUnaryOperator::Neg ? 1 : 2);
    }));
    return child_field(2, *unary.operand, next);
  }

  EncodeResult write(const lang::expr::Binary& binary, std::uint64_t depth) {
    const std::uint64_t next = ZT_TRY(child_depth(depth));
    ZT_TRY_VOID(code(kBinaryCode));
    ZT_TRY_VOID(field(
        1, [&] { return append_canonical_u8(buffer_, static_cast<std::uint8_t>(binary.op) + 1); }));
    ZT_TRY_VOID(child_field(2, *binary.left, next));
    return child_field(3, *binary.right, next);
  }

  EncodeResult write(const lang::expr::Case& value, std::uint64_t depth) {
    const std::uint64_t next = ZT_TRY(child_depth(depth));
    ZT_TRY_VOID(append_canonical_u8(buffer_, kCaseCode));
    ZT_TRY_VOID(child(*value.scrutinee, next));
    ZT_TRY_VOID(count(value.arms.size(), "case arms"));
    for (const lang::AstCaseArm& arm : value.arms) {
      ZT_TRY_VOID(encode_type_path(buffer_, encoder_, arm.pattern));
      ZT_TRY_VOID(child(*arm.value, next));
    }
    return {};
  }

  EncodeResult write(const lang::expr::Select& select, std::uint64_t depth) {
    const std::uint64_t next = ZT_TRY(child_depth(depth));
    ZT_TRY_VOID(code(kSelectCode));
    ZT_TRY_VOID(child_field(1, *select.condition, next));
    ZT_TRY_VOID(child_field(2, *select.then_value, next));
    return child_field(3, *select.else_value, next);
  }

  EncodeResult write(const lang::expr::Reduction& reduction, std::uint64_t depth) {
    const std::uint64_t next = ZT_TRY(child_depth(depth));
    ZT_TRY_VOID(code(kReductionCode));
    ZT_TRY_VOID(append_canonical_u8(buffer_, static_cast<std::uint8_t>(reduction.op) + 1));
    ZT_TRY_VOID(check_source_name(encoder_, reduction.binder.member));
    ZT_TRY_VOID(
        field(1, [&] { return write_source_path(buffer_, encoder_, reduction.binder.set); }));
    const BinderScope scope(encoder_.binder_stack, reduction.binder.member);
    return child_field(2, *reduction.body, next);
  }

  // ---- calls ----
  //
  // Each argument entry is one record made in its own buffer; the payload
  // lambdas are named before use so that no failure check nests in another.

  EncodeResult add_entry(std::vector<CanonicalRecord>& entries,
                         const std::function<EncodeResult(CanonicalSourceBuffer&)>& body) {
    CanonicalRecord record = ZT_TRY(encode_canonical_record(encoder_, body));
    return append_canonical_record(entries, std::move(record));
  }

  EncodeResult add_positional(std::vector<CanonicalRecord>& entries,
                              const lang::AstExpression& value, std::uint64_t depth, bool marked) {
    const auto body = [&](CanonicalSourceBuffer& out) -> EncodeResult {
      if (marked) ZT_TRY_VOID(append_canonical_u16(out, kPositionalEntry));
      return expression_source_identity(out, value, encoder_, depth);
    };
    return add_entry(entries, body);
  }

  EncodeResult add_named(std::vector<CanonicalRecord>& entries,
                         const lang::AstNamedArgument& argument, std::uint64_t depth, bool marked) {
    const auto body = [&](CanonicalSourceBuffer& out) -> EncodeResult {
      if (marked) ZT_TRY_VOID(append_canonical_u16(out, kNamedEntry));
      const auto name = [&] { return write_source_name(out, encoder_, argument.name); };
      const auto value = [&] {
        return expression_source_identity(out, *argument.value, encoder_, depth);
      };
      ZT_TRY_VOID(write_canonical_field(out, 1, name));
      return write_canonical_field(out, 2, value);
    };
    return add_entry(entries, body);
  }

  // Named entries are sorted among themselves and follow any positional ones.
  EncodeResult named_entries(std::span<const lang::AstNamedArgument> arguments, std::uint64_t depth,
                             bool marked, std::vector<CanonicalRecord>& entries) {
    std::vector<CanonicalRecord> named;
    ZT_TRY_VOID(reserve_canonical_records(named, arguments.size()));
    for (const lang::AstNamedArgument& argument : arguments) {
      ZT_TRY_VOID(add_named(named, argument, depth, marked));
    }
    sort_canonical_records(named);
    for (CanonicalRecord& record : named) {
      ZT_TRY_VOID(append_canonical_record(entries, std::move(record)));
    }
    return {};
  }

  // A named tensor_value call is written as the positional one: the frame,
  // then the components.
  EncodeResult tensor_value_entries(std::span<const lang::AstNamedArgument> arguments,
                                    std::uint64_t depth, std::vector<CanonicalRecord>& entries) {
    auto first_named = [&](std::string_view name) -> const lang::AstNamedArgument* {
      const auto found = std::find_if(arguments.begin(), arguments.end(),
                                      [&](const auto& argument) { return argument.name == name; });
      return found == arguments.end() ? nullptr : &*found;
    };
    const lang::AstNamedArgument* frame = first_named("frame");
    const lang::AstNamedArgument* components = first_named("components");
    if (frame == nullptr || components == nullptr) {
      return fail("tensor_value requires named frame and components");
    }
    for (const lang::AstNamedArgument* argument : {frame, components}) {
      ZT_TRY_VOID(add_positional(entries, *argument->value, depth, false));
    }
    return {};
  }

  // An operator call is written by formal slot, whatever order the
  // arguments were written in.
  EncodeResult operator_entries(const lang::expr::Call& call, lang::TextRange range,
                                std::span<const std::string> formals, std::uint64_t depth,
                                std::vector<CanonicalRecord>& entries) {
    const std::vector<const lang::AstExpression*> values =
        ZT_TRY(bind_operator_call_arguments(kSourceIdentityLabel, range, formals, call.arguments));
    for (std::size_t slot = 0; slot < values.size(); ++slot) {
      const auto body = [&](CanonicalSourceBuffer& out) -> EncodeResult {
        const std::uint32_t position = ZT_TRY(canonical_u32_length(slot, "operator formal slot"));
        const auto index = [&] { return append_canonical_u32(out, position); };
        const auto value = [&] {
          return expression_source_identity(out, *values[slot], encoder_, depth);
        };
        ZT_TRY_VOID(write_canonical_field(out, 1, index));
        return write_canonical_field(out, 2, value);
      };
      ZT_TRY_VOID(add_entry(entries, body));
    }
    return {};
  }

  EncodeResult call(const lang::expr::Call& call, lang::TextRange range, std::uint64_t depth) {
    const std::uint64_t next = ZT_TRY(child_depth(depth));
    const std::string_view callee = call.callee.text;

    if (const auto* positional = std::get_if<lang::call_args::Positional>(&call.arguments);
        positional != nullptr && positional->values.size() == 1 &&
        call.callee.segment_count() < 2) {
      ZT_TRY_VOID(code(kSingleArgumentCallCode));
      ZT_TRY_VOID(field(1, [&] { return write_source_name(buffer_, encoder_, callee); }));
      return child_field(2, positional->values.front(), next);
    }

    std::vector<CanonicalRecord> entries;
    std::uint16_t kind = kPositionalCallCode;
    if (const auto* positional = std::get_if<lang::call_args::Positional>(&call.arguments)) {
      ZT_TRY_VOID(reserve_canonical_records(entries, positional->values.size()));
      for (const lang::AstExpression& value : positional->values) {
        ZT_TRY_VOID(add_positional(entries, value, next, false));
      }
    } else if (const auto* mixed = std::get_if<lang::call_args::Mixed>(&call.arguments)) {
      kind = kMixedCallCode;
      ZT_TRY_VOID(
          reserve_canonical_records(entries, mixed->positional.size() + mixed->named.size()));
      for (const lang::AstExpression& value : mixed->positional) {
        ZT_TRY_VOID(add_positional(entries, value, next, true));
      }
      ZT_TRY_VOID(named_entries(mixed->named, next, true, entries));
    } else {
      const auto& named = std::get<lang::call_args::Named>(call.arguments).arguments;
      if (callee == "tensor_value") {
        ZT_TRY_VOID(tensor_value_entries(named, next, entries));
      } else if (const auto formals = encoder_.operator_formals.find(callee);
                 formals != encoder_.operator_formals.end()) {
        kind = kNamedCallCode;
        ZT_TRY_VOID(operator_entries(call, range, formals->second, next, entries));
      } else {
        kind = kNamedCallCode;
        ZT_TRY_VOID(named_entries(named, next, false, entries));
      }
    }
    // The members of a complete-exterior binding form a set.
    if (callee == "boundaries") sort_canonical_records(entries);

    std::uint64_t total = 0;
    for (const CanonicalRecord& record : entries) {
      const auto sum = core::checked_add<std::uint64_t>(total, record.size());
      if (!sum) return fail("call argument encoding bytes overflow usize");
      total = *sum;
    }
    ZT_TRY_VOID(charge_intermediate_bytes(encoder_, total));

    ZT_TRY_VOID(code(kind));
    ZT_TRY_VOID(field(1, [&] { return encode_type_path(buffer_, encoder_, call.callee); }));
    return field(2, [&] { return encode_canonical_records(buffer_, entries); });
  }

  EncodeResult write(const lang::expr::Call& value, std::uint64_t depth) {
    return call(value, range_, depth);
  }

  lang::TextRange range_;  // of the node being written; binding failures point at it
  CanonicalSourceBuffer& buffer_;
  SourceIdentityEncoder& encoder_;
};

}  // namespace

EncodeResult expression_source_identity(CanonicalSourceBuffer& buffer,
                                        const lang::AstExpression& expression,
                                        SourceIdentityEncoder& encoder, std::uint64_t depth) {
  ExpressionWriter writer(buffer, encoder);
  return writer.node(expression, depth);
}

EncodeResult write_decimal_literal(CanonicalSourceBuffer& buffer,
                                   const lang::DecimalLiteral& literal, bool negate) {
  const bool negative = literal.coefficient != "0" && (negate != literal.negative);
  const std::string text =
      fmt::format("{}{}e{}", negative ? "-" : "", literal.coefficient, literal.exponent10);
  return encode_canonical_string(buffer, text);
}

EncodeResult encode_value_declaration(CanonicalSourceBuffer& buffer,
                                      const lang::AstLet& declaration,
                                      SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(write_canonical_field(
      buffer, 1, [&] { return write_source_name(buffer, encoder, declaration.name); }));
  if (declaration.kind) {
    ZT_TRY_VOID(write_canonical_field(
        buffer, 2, [&] { return encode_source_type(buffer, *declaration.kind, encoder, 1); }));
  }
  ZT_TRY_VOID(write_canonical_field(buffer, 3, [&] {
    return expression_source_identity(buffer, declaration.value, encoder, 1);
  }));
  if (declaration.support) {
    ZT_TRY_VOID(write_canonical_field(
        buffer, 4, [&] { return write_source_name(buffer, encoder, *declaration.support); }));
  }
  if (declaration.clock) {
    ZT_TRY_VOID(write_canonical_field(
        buffer, 5, [&] { return write_source_name(buffer, encoder, *declaration.clock); }));
  }
  return {};
}

}  // namespace zentar::compiler
