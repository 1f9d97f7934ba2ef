#include "artifact/model/expression.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <type_traits>
#include <utility>

#include "artifact/model/json_names.hpp"
#include "artifact/model/value_type.hpp"
#include "core/diagnostic.hpp"
#include "schema/kernel/expression/coordinate_map.hpp"
#include "schema/kernel/pure_operator/encoding.hpp"

namespace zentar::artifact {

namespace ex = schema::expr;

// --- writing ---------------------------------------------------------------------

namespace {

constexpr std::string_view kSymbolSpellings[] = {
    "field",  "derivative", "pre",        "next",      "parameter",  "observable", "port",
    "across", "through",    "port-trace", "port-flux", "coordinate", "time"};

}  // namespace

void write_wire_symbol(std::string& out, const WireSymbol& symbol) {
  RecordWriter record(out);
  record.write_tag("kind", kSymbolSpellings[symbol.index()]);
  std::visit(
      [&](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, wire_symbol::Coordinate>) {
          record.write_field("support", s.support);
          record.write_field("factor", s.factor);
          record.write_field("axis", s.axis);
        } else if constexpr (std::is_same_v<S, wire_symbol::Derivative>) {
          record.write_field("id", s.id);
          record.write_field("order", s.order);
        } else if constexpr (!std::is_same_v<S, schema::symbol::Time>) {
          record.write_field("id", s.id);
        }
      },
      symbol);
  (void)record.finish();
}

WriteResult write_wire(std::string& out, const WireExpressionNode& node) {
  RecordWriter record(out);
  record.write_tag("op", wire_expression_op_name(node));
  WriteResult result;
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, ex::CoordinateMapFactorAction>) {
          record.write_field("value", n.value);
          record.write_field("parameter", n.parameter);
          record.write_field("directions", n.directions);
        } else if constexpr (std::is_same_v<T, ex::CoordinateMapFactor>) {
          record.write_field("factor", schema::coordinate_map_factor_kind_name(n.factor));
          record.write_field("source", n.source);
          record.write_field("at", n.at);
        } else if constexpr (std::is_same_v<T, ex::Pullback>) {
          record.write_field("value", n.value);
          record.write_field("source", n.source);
          record.write_field("at", n.at);
        } else if constexpr (std::is_same_v<T, ex::Evaluate>) {
          record.write_field("value", n.value);
          record.write_field("at", n.at);
          std::optional<std::string_view> side;
          if (n.side) side = schema::evaluation_side_name(*n.side);
          record.write_field("side", side);
        } else if constexpr (std::is_same_v<T, ex::Require>) {
          record.write_field("condition", n.condition);
          record.write_field("value", n.value);
        } else if constexpr (std::is_same_v<T, ex::Select>) {
          record.write_field("condition", n.condition);
          record.write_field("then_value", n.then_value);
          record.write_field("else_value", n.else_value);
        } else if constexpr (std::is_same_v<T, ex::Compare>) {
          record.write_field("comparison", schema::comparison_name(n.comparison));
          record.write_field("left", n.left);
          record.write_field("right", n.right);
        } else if constexpr (std::is_same_v<T, wire_expr::Constant>) {
          result = record.write_field("value", n.value);
        } else if constexpr (std::is_same_v<T, wire_expr::Symbol>) {
          record.write_field_with("symbol",
                                  [&](std::string& o) { write_wire_symbol(o, n.symbol); });
        } else if constexpr (std::is_same_v<T, ex::Array>) {
          record.write_field("elements", n.elements);
        } else if constexpr (std::is_same_v<T, ex::Index>) {
          record.write_field("value", n.value);
          record.write_field("index", n.index);
        } else if constexpr (std::is_same_v<T, ex::Complex>) {
          record.write_field("real", n.real);
          record.write_field("imag", n.imag);
        } else if constexpr (std::is_same_v<T, wire_expr::Sample>) {
          record.write_field("value", n.value);
          record.write_field("clock", n.clock);
        } else if constexpr (std::is_same_v<T, ex::PowI>) {
          record.write_field("base", n.base);
          record.write_field("exponent", n.exponent);
        } else if constexpr (std::is_same_v<T, ex::UnaryMath>) {
          record.write_field("function", wire_unary_math_spelling(n.function));
          record.write_field("value", n.value);
        } else if constexpr (std::is_same_v<T, ex::FiniteUnary>) {
          record.write_field("value", n.value);
          if (n.op.kind == schema::FiniteUnaryKind::Permutation)
            record.write_field("order", n.op.order);
        } else if constexpr (std::is_same_v<T, ex::CoordinatePartial>) {
          record.write_field("value", n.value);
          record.write_field("wrt", n.wrt);
        } else if constexpr (std::is_same_v<T, wire_expr::Trace> ||
                             std::is_same_v<T, wire_expr::NormalComponent>) {
          record.write_field("value", n.value);
          record.write_field("on", n.on);
        } else if constexpr (std::is_same_v<T, wire_expr::PureOperatorApplication>) {
          record.write_field("definition", n.definition);
          record.write_field("arguments", n.arguments);
        } else if constexpr (requires { n.left; }) {
          record.write_field("left", n.left);
          record.write_field("right", n.right);
        } else {
          record.write_field("value", n.value);
        }
      },
      node.kind);
  ZT_TRY_VOID(std::move(result));
  return record.finish();
}

WriteResult write_wire(std::string& out, const WireExpression& expression) {
  RecordWriter record(out);
  ZT_TRY_VOID(record.write_field("definitions", expression.definitions));
  ZT_TRY_VOID(record.write_field("properties", expression.properties));
  ZT_TRY_VOID(record.write_field("nodes", expression.nodes));
  ZT_TRY_VOID(record.write_field("roots", expression.roots));
  return record.finish();
}

// --- reading ---------------------------------------------------------------------

namespace {

constexpr std::string_view kId[] = {"id"};
constexpr std::string_view kDerivative[] = {"id", "order"};
constexpr std::string_view kCoordinate[] = {"support", "factor", "axis"};
constexpr KindShape kSymbolKinds[] = {
    {"Field", "field", kId},
    {"Derivative", "derivative", kDerivative},
    {"Pre", "pre", kId},
    {"Next", "next", kId},
    {"Parameter", "parameter", kId},
    {"Observable", "observable", kId},
    {"Port", "port", kId},
    {"Across", "across", kId},
    {"Through", "through", kId},
    {"PortTrace", "port-trace", kId},
    {"PortFlux", "port-flux", kId},
    {"Coordinate", "coordinate", kCoordinate},
    {"Time", "time", {}},
};
constexpr TaggedShape kSymbolShape{"WireSymbol", "kind", kSymbolKinds};

constexpr std::string_view kValue[] = {"value"};
constexpr std::string_view kBinary[] = {"left", "right"};
constexpr std::string_view kSelect[] = {"condition", "then_value", "else_value"};
constexpr std::string_view kRequire[] = {"condition", "value"};
constexpr std::string_view kCompare[] = {"comparison", "left", "right"};
constexpr std::string_view kElements[] = {"elements"};
constexpr std::string_view kIndex[] = {"value", "index"};
constexpr std::string_view kComplex[] = {"real", "imag"};
constexpr std::string_view kSample[] = {"value", "clock"};
constexpr std::string_view kSymbol[] = {"symbol"};
constexpr std::string_view kPowI[] = {"base", "exponent"};
constexpr std::string_view kUnaryMath[] = {"function", "value"};
constexpr std::string_view kPermutation[] = {"value", "order"};
constexpr std::string_view kPartial[] = {"value", "wrt"};
constexpr std::string_view kAction[] = {"value", "parameter", "directions"};
constexpr std::string_view kFactor[] = {"factor", "source", "at"};
constexpr std::string_view kPullback[] = {"value", "source", "at"};
constexpr std::string_view kEvaluate[] = {"value", "at", "side"};
constexpr std::string_view kOn[] = {"value", "on"};
constexpr std::string_view kApplication[] = {"definition", "arguments"};

// Declaration order of the wire, which the unknown-variant message lists.
enum NodeOp : std::size_t {
  kSelectOp,
  kRequireOp,
  kCompareOp,
  kNotOp,
  kAndOp,
  kOrOp,
  kConstantOp,
  kArrayOp,
  kIndexOp,
  kComplexOp,
  kSampleOp,
  kHoldOp,
  kSymbolOp,
  kNegOp,
  kOrdinalOp,
  kToRealOp,
  kToIntegerOp,
  kQuotientOp,
  kRemainderOp,
  kAddOp,
  kSubOp,
  kMulOp,
  kDivOp,
  kPowIOp,
  kUnaryMathOp,
  kFinitePermutationOp,
  kFiniteTensorProductOp,
  kFiniteMatrixTraceOp,
  kFiniteDeterminantOp,
  kFiniteInverseOp,
  kFiniteTransposeOp,
  kFiniteAdjointOp,
  kFiniteApplyOp,
  kFiniteComposeOp,
  kFinitePairOp,
  kCoordinatePartialOp,
  kActionOp,
  kFactorOp,
  kPullbackOp,
  kEvaluateOp,
  kGradientOp,
  kDivergenceOp,
  kTraceOp,
  kNormalComponentOp,
  kSymmetricPartOp,
  kIsotropicLiftOp,
  kApplicationOp,
};

constexpr KindShape kNodeKinds[] = {
    {"Select", "select", kSelect},
    {"Require", "require", kRequire},
    {"Compare", "compare", kCompare},
    {"Not", "not", kValue},
    {"And", "and", kBinary},
    {"Or", "or", kBinary},
    {"Constant", "constant", kValue},
    {"Array", "array", kElements},
    {"Index", "index", kIndex},
    {"Complex", "complex", kComplex},
    {"Sample", "sample", kSample},
    {"Hold", "hold", kValue},
    {"Symbol", "symbol", kSymbol},
    {"Neg", "neg", kValue},
    {"Ordinal", "ordinal", kValue},
    {"ToReal", "to-real", kValue},
    {"ToInteger", "to-integer", kValue},
    {"Quotient", "quotient", kBinary},
    {"Remainder", "remainder", kBinary},
    {"Add", "add", kBinary},
    {"Sub", "sub", kBinary},
    {"Mul", "mul", kBinary},
    {"Div", "div", kBinary},
    {"PowI", "pow-i", kPowI},
    {"UnaryMath", "unary-math", kUnaryMath},
    {"FinitePermutation", "finite-permutation", kPermutation},
    {"FiniteTensorProduct", "finite-tensor-product", kBinary},
    {"FiniteMatrixTrace", "finite-matrix-trace", kValue},
    {"FiniteDeterminant", "finite-determinant", kValue},
    {"FiniteInverse", "finite-inverse", kValue},
    {"FiniteTranspose", "finite-transpose", kValue},
    {"FiniteAdjoint", "finite-adjoint", kValue},
    {"FiniteApply", "finite-apply", kBinary},
    {"FiniteCompose", "finite-compose", kBinary},
    {"FinitePair", "finite-pair", kBinary},
    {"CoordinatePartial", "coordinate-partial", kPartial},
    {"CoordinateMapFactorAction", "coordinate-map-factor-action", kAction},
    {"CoordinateMapFactor", "coordinate-map-factor", kFactor},
    {"Pullback", "pullback", kPullback},
    {"Evaluate", "evaluate", kEvaluate},
    {"Gradient", "gradient", kValue},
    {"Divergence", "divergence", kValue},
    {"Trace", "trace", kOn},
    {"NormalComponent", "normal-component", kOn},
    {"SymmetricPart", "symmetric-part", kValue},
    {"IsotropicLift", "isotropic-lift", kValue},
    {"PureOperatorApplication", "pure-operator-application", kApplication},
};
static_assert(std::size(kNodeKinds) == kApplicationOp + 1);
constexpr TaggedShape kNodeShape{"WireExpressionNode", "op", kNodeKinds};

constexpr std::string_view kExpressionMembers[] = {"definitions", "properties", "nodes", "roots"};
constexpr RecordShape kExpressionShape{"WireExpression", kExpressionMembers};

constexpr std::string_view kFactorSpellings[] = {"signed_jacobian", "volume_scale", "orientation"};
constexpr std::string_view kSideSpellings[] = {"lower", "upper"};

ReadResult<std::vector<schema::ExprId>> read_indexes(const JsonValue& value) {
  return read_vector(value, read_u32);
}

ReadResult<schema::ExprIdPair> read_binding(const JsonValue& value) {
  const auto pair = ZT_TRY(read_fixed(value, 2, "a tuple of size 2"));
  const schema::ExprId target = ZT_TRY(read_u32(pair[0]));
  const schema::ExprId assignment = ZT_TRY(read_u32(pair[1]));
  return schema::ExprIdPair{target, assignment};
}

ReadResult<std::vector<schema::ExprIdPair>> read_bindings(const JsonValue& value) {
  return read_vector(value, read_binding);
}

ReadResult<std::array<std::uint8_t, 2>> read_order(const JsonValue& value) {
  const auto pair = ZT_TRY(read_fixed(value, 2, "an array of length 2"));
  const std::uint8_t first = ZT_TRY(read_u8(pair[0]));
  const std::uint8_t second = ZT_TRY(read_u8(pair[1]));
  return std::array<std::uint8_t, 2>{first, second};
}

template <class E, std::size_t N>
auto spelling_reader(const std::string_view (&spellings)[N]) {
  return [&spellings](const JsonValue& value) -> ReadResult<E> {
    const auto index = ZT_TRY(read_spelling(value, spellings));
    return static_cast<E>(index);
  };
}

}  // namespace

ReadResult<WireSymbol> read_wire_symbol(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kSymbolShape));
  const RecordFields& f = tagged.fields;
  switch (tagged.kind) {
    case 1: {
      wire_symbol::Derivative s;
      s.id = ZT_TRY(f.read("id", read_wire_id_record));
      s.order = ZT_TRY(f.read("order", read_u32));
      return s;
    }
    case 11: {
      wire_symbol::Coordinate s;
      s.support = ZT_TRY(f.read("support", read_wire_id_record));
      s.factor = ZT_TRY(f.read("factor", read_wire_id_record));
      s.axis = ZT_TRY(f.read("axis", read_u64));
      return s;
    }
    case 12:
      return schema::symbol::Time{};
    default:
      break;
  }
  WireId id = ZT_TRY(f.read("id", read_wire_id_record));
  WireSymbol out{std::in_place_index<0>};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((I == tagged.kind
          ? (out.emplace<I>(std::variant_alternative_t<I, WireSymbol>{std::move(id)}), true)
          : false) ||
     ...);
  }
  (std::make_index_sequence<11>{});
  return out;
}

ReadResult<WireExpressionNode> read_wire_expression_node(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kNodeShape));
  const RecordFields& f = tagged.fields;
  const auto idx = [&f](std::string_view name) { return f.read(name, read_u32); };
  const auto value_of = [&]() { return idx("value"); };
  const std::size_t op = tagged.kind;
  switch (op) {
    case kSelectOp: {
      ex::Select n;
      n.condition = ZT_TRY(idx("condition"));
      n.then_value = ZT_TRY(idx("then_value"));
      n.else_value = ZT_TRY(idx("else_value"));
      return WireExpressionNode{n};
    }
    case kRequireOp: {
      ex::Require n;
      n.condition = ZT_TRY(idx("condition"));
      n.value = ZT_TRY(value_of());
      return WireExpressionNode{n};
    }
    case kCompareOp: {
      ex::Compare n;
      n.comparison = ZT_TRY(f.read("comparison", read_wire_comparison));
      n.left = ZT_TRY(idx("left"));
      n.right = ZT_TRY(idx("right"));
      return WireExpressionNode{n};
    }
    case kConstantOp: {
      auto literal = ZT_TRY(f.read("value", read_wire_value_literal));
      return WireExpressionNode{wire_expr::Constant{std::move(literal)}};
    }
    case kArrayOp: {
      auto elements = ZT_TRY(f.read("elements", read_indexes));
      return WireExpressionNode{ex::Array{std::move(elements)}};
    }
    case kIndexOp: {
      ex::Index n;
      n.value = ZT_TRY(value_of());
      n.index = ZT_TRY(f.read("index", read_u32));
      return WireExpressionNode{n};
    }
    case kComplexOp: {
      ex::Complex n;
      n.real = ZT_TRY(idx("real"));
      n.imag = ZT_TRY(idx("imag"));
      return WireExpressionNode{n};
    }
    case kSampleOp: {
      wire_expr::Sample n;
      n.value = ZT_TRY(value_of());
      n.clock = ZT_TRY(f.read("clock", read_wire_id_record));
      return WireExpressionNode{std::move(n)};
    }
    case kSymbolOp: {
      auto symbol = ZT_TRY(f.read("symbol", read_wire_symbol));
      return WireExpressionNode{wire_expr::Symbol{std::move(symbol)}};
    }
    case kPowIOp: {
      ex::PowI n;
      n.base = ZT_TRY(idx("base"));
      n.exponent = ZT_TRY(f.read("exponent", read_i32));
      return WireExpressionNode{n};
    }
    case kUnaryMathOp: {
      ex::UnaryMath n;
      n.function = ZT_TRY(f.read("function", read_wire_unary_math));
      n.value = ZT_TRY(value_of());
      return WireExpressionNode{n};
    }
    case kFinitePermutationOp: {
      ex::FiniteUnary n;
      n.value = ZT_TRY(value_of());
      n.op.kind = schema::FiniteUnaryKind::Permutation;
      n.op.order = ZT_TRY(f.read("order", read_order));
      return WireExpressionNode{n};
    }
    case kFiniteMatrixTraceOp:
    case kFiniteDeterminantOp:
    case kFiniteInverseOp:
    case kFiniteTransposeOp:
    case kFiniteAdjointOp: {
      ex::FiniteUnary n;
      n.value = ZT_TRY(value_of());
      n.op.kind = op == kFiniteMatrixTraceOp   ? schema::FiniteUnaryKind::MatrixTrace
                  : op == kFiniteDeterminantOp ? schema::FiniteUnaryKind::Determinant
                  : op == kFiniteInverseOp     ? schema::FiniteUnaryKind::Inverse
                  : op == kFiniteTransposeOp   ? schema::FiniteUnaryKind::Transpose
                                               : schema::FiniteUnaryKind::Adjoint;
      return WireExpressionNode{n};
    }
    case kCoordinatePartialOp: {
      ex::CoordinatePartial n;
      n.value = ZT_TRY(value_of());
      n.wrt = ZT_TRY(idx("wrt"));
      return WireExpressionNode{n};
    }
    case kActionOp: {
      ex::CoordinateMapFactorAction n;
      n.value = ZT_TRY(value_of());
      n.parameter = ZT_TRY(idx("parameter"));
      n.directions = ZT_TRY(f.read("directions", read_indexes));
      return WireExpressionNode{std::move(n)};
    }
    case kFactorOp: {
      ex::CoordinateMapFactor n;
      n.factor = ZT_TRY(
          f.read("factor", spelling_reader<schema::CoordinateMapFactorKind>(kFactorSpellings)));
      n.source = ZT_TRY(f.read("source", read_indexes));
      n.at = ZT_TRY(f.read("at", read_bindings));
      return WireExpressionNode{std::move(n)};
    }
    case kPullbackOp: {
      ex::Pullback n;
      n.value = ZT_TRY(value_of());
      n.source = ZT_TRY(f.read("source", read_indexes));
      n.at = ZT_TRY(f.read("at", read_bindings));
      return WireExpressionNode{std::move(n)};
    }
    case kEvaluateOp: {
      ex::Evaluate n;
      n.value = ZT_TRY(value_of());
      n.at = ZT_TRY(f.read("at", read_bindings));
      n.side =
          ZT_TRY(f.read_optional("side", spelling_reader<schema::EvaluationSide>(kSideSpellings)));
      return WireExpressionNode{std::move(n)};
    }
    case kTraceOp:
    case kNormalComponentOp: {
      const schema::ExprId operand = ZT_TRY(value_of());
      WireId on = ZT_TRY(f.read("on", read_wire_id_record));
      if (op == kTraceOp) return WireExpressionNode{wire_expr::Trace{operand, std::move(on)}};
      return WireExpressionNode{wire_expr::NormalComponent{operand, std::move(on)}};
    }
    case kApplicationOp: {
      wire_expr::PureOperatorApplication n;
      n.definition = ZT_TRY(f.read("definition", read_string));
      n.arguments = ZT_TRY(f.read("arguments", read_indexes));
      return WireExpressionNode{std::move(n)};
    }
    case kAndOp:
    case kOrOp:
    case kQuotientOp:
    case kRemainderOp:
    case kAddOp:
    case kSubOp:
    case kMulOp:
    case kDivOp:
    case kFiniteTensorProductOp:
    case kFiniteApplyOp:
    case kFiniteComposeOp:
    case kFinitePairOp: {
      const schema::ExprId left = ZT_TRY(idx("left"));
      const schema::ExprId right = ZT_TRY(idx("right"));
      switch (op) {
        case kAndOp:
          return WireExpressionNode{ex::And{left, right}};
        case kOrOp:
          return WireExpressionNode{ex::Or{left, right}};
        case kQuotientOp:
          return WireExpressionNode{ex::Quotient{left, right}};
        case kRemainderOp:
          return WireExpressionNode{ex::Remainder{left, right}};
        case kAddOp:
          return WireExpressionNode{ex::Add{left, right}};
        case kSubOp:
          return WireExpressionNode{ex::Sub{left, right}};
        case kMulOp:
          return WireExpressionNode{ex::Mul{left, right}};
        case kDivOp:
          return WireExpressionNode{ex::Div{left, right}};
        case kFiniteTensorProductOp:
          return WireExpressionNode{
              ex::FiniteBinary{left, right, schema::FiniteBinaryOp::TensorProduct}};
        case kFiniteApplyOp:
          return WireExpressionNode{ex::FiniteBinary{left, right, schema::FiniteBinaryOp::Apply}};
        case kFiniteComposeOp:
          return WireExpressionNode{ex::FiniteBinary{left, right, schema::FiniteBinaryOp::Compose}};
        default:
          return WireExpressionNode{ex::FiniteBinary{left, right, schema::FiniteBinaryOp::Pair}};
      }
    }
    default: {
      const schema::ExprId operand = ZT_TRY(value_of());
      switch (op) {
        case kNotOp:
          return WireExpressionNode{ex::Not{operand}};
        case kHoldOp:
          return WireExpressionNode{ex::Hold{operand}};
        case kNegOp:
          return WireExpressionNode{ex::Neg{operand}};
        case kOrdinalOp:
          return WireExpressionNode{ex::Ordinal{operand}};
        case kToRealOp:
          return WireExpressionNode{ex::ToReal{operand}};
        case kToIntegerOp:
          return WireExpressionNode{ex::ToInteger{operand}};
        case kGradientOp:
          return WireExpressionNode{ex::Gradient{operand}};
        case kDivergenceOp:
          return WireExpressionNode{ex::Divergence{operand}};
        case kSymmetricPartOp:
          return WireExpressionNode{ex::SymmetricPart{operand}};
        default:
          return WireExpressionNode{ex::IsotropicLift{operand}};
      }
    }
  }
}

ReadResult<WireExpression> read_wire_expression(const JsonValue& value) {
  const RecordFields fields = ZT_TRY(RecordFields::open(value, kExpressionShape));
  WireExpression out;
  out.definitions = ZT_TRY(fields.read("definitions", [](const JsonValue& v) {
    return read_vector(v, read_wire_pure_operator_definition);
  }));
  out.properties = ZT_TRY(fields.read(
      "properties", [](const JsonValue& v) { return read_vector(v, read_wire_property); }));
  out.nodes = ZT_TRY(fields.read(
      "nodes", [](const JsonValue& v) { return read_vector(v, read_wire_expression_node); }));
  out.roots = ZT_TRY(fields.read("roots", read_indexes));
  return out;
}

}  // namespace zentar::artifact
