#include "artifact/model/pure_operator.hpp"

#include <fmt/format.h>

#include <utility>

#include "artifact/model/fields.hpp"
#include "artifact/model/json_names.hpp"
#include "artifact/model/record_names.hpp"
#include "core/diagnostic.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/encoding.hpp"
#include "schema/kernel/pure_operator/exact_rational.hpp"

namespace zentar::artifact {

namespace {

namespace calc = schema::calculus;

// A spatial tensor class on the wire names its rank with 16 bits; the
// portable calculus stops at 64 axes.
constexpr std::uint16_t kMaxWireTensorRank = 64;

core::Diagnostic kernel_refusal(std::string_view prefix, const schema::PureCalculusError& error) {
  std::string message(prefix);
  schema::fmt_pure_calculus_error(error, message);
  return core::new_error_diagnostic("ZT0901", message);
}

core::Diagnostic operand_not_prior(std::uint64_t index) {
  return core::new_error_diagnostic(
      "ZT0901", fmt::format("pure calculus operand {} is not topologically prior", index));
}

// The calculus-node indexes a node holds, in writer order.
template <class F>
void for_each_operand(const schema::CalculusNode& node, F&& f) {
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, calc::BoundInput> || std::is_same_v<T, calc::Not> ||
                      std::is_same_v<T, calc::UnaryMath> || std::is_same_v<T, calc::Neg>) {
          f(n.operand);
        } else if constexpr (std::is_same_v<T, calc::Differentiated>) {
          f(n.value);
          f(n.source);
          f(n.wrt);
        } else if constexpr (std::is_same_v<T, calc::Compare> || std::is_same_v<T, calc::And> ||
                             std::is_same_v<T, calc::Or> || std::is_same_v<T, calc::Add> ||
                             std::is_same_v<T, calc::Mul>) {
          f(n.left);
          f(n.right);
        } else if constexpr (std::is_same_v<T, calc::Select>) {
          f(n.condition);
          f(n.then_value);
          f(n.else_value);
        } else if constexpr (std::is_same_v<T, calc::Require>) {
          f(n.condition);
          f(n.value);
        }
      },
      node);
}

}  // namespace

std::string_view pure_calculus_op_name(const WirePureCalculusNode& node) {
  // Indexed by the kernel's variant order.
  static constexpr std::string_view kNames[] = {"require",
                                                "rational",
                                                "boolean",
                                                "compare",
                                                "not",
                                                "and",
                                                "or",
                                                "select",
                                                "unary-math",
                                                "formal-component",
                                                "kronecker-delta",
                                                "bound-input",
                                                "differentiated",
                                                "neg",
                                                "add",
                                                "mul"};
  static_assert(std::size(kNames) == std::variant_size_v<schema::CalculusNode>);
  return kNames[node.index()];
}

WirePureValueClass pure_value_class_to_wire(const schema::PureValueClass& value_class) {
  if (!value_class.spatial_rank) {
    return wire_pure_value_class::InvariantScalar{value_class.dimension, value_class.scalar_domain};
  }
  return wire_pure_value_class::SpatialTensor{*value_class.spatial_rank, value_class.spatial_extent,
                                              value_class.dimension, value_class.scalar_domain};
}

core::Expected<WirePureOperatorDefinition> pure_operator_definition_to_wire(
    const schema::PureOperatorDefinition& definition) {
  const schema::PureOperatorDigest digest =
      ZT_TRY(schema::pure_operator_definition_digest(definition));
  WirePureOperatorDefinition wire;
  wire.digest = schema::fmt_definition_digest(digest);
  wire.required_features.emplace_back(kPureComponentCalculusFeature);
  wire.formals.reserve(definition.formals().size());
  for (const schema::PureValueClass& formal : definition.formals()) {
    wire.formals.push_back(pure_value_class_to_wire(formal));
  }
  wire.result = pure_value_class_to_wire(definition.result());
  wire.nodes = definition.nodes();
  wire.root = definition.root();
  return wire;
}

core::Expected<schema::PureValueClass> pure_value_class_from_wire(const WirePureValueClass& wire) {
  schema::PureValueClass out;
  const std::optional<core::ScalarDomain>* domain = nullptr;
  if (const auto* tensor = std::get_if<wire_pure_value_class::SpatialTensor>(&wire)) {
    if (tensor->rank == 0 || tensor->rank > kMaxWireTensorRank || tensor->extent == 0u) {
      return std::unexpected(kernel_refusal("invalid pure value class: ",
                                            schema::PureCalculusErrorKind::InvalidResultRule));
    }
    out.spatial_rank = tensor->rank;
    out.spatial_extent = tensor->extent;
    out.dimension = tensor->dimension;
    domain = &tensor->scalar_domain;
  } else {
    const auto& scalar = std::get<wire_pure_value_class::InvariantScalar>(wire);
    out.dimension = scalar.dimension;
    domain = &scalar.scalar_domain;
  }
  if (*domain && **domain != core::ScalarDomain::Real && **domain != core::ScalarDomain::Complex) {
    return std::unexpected(kernel_refusal("invalid pure value class: ",
                                          schema::PureCalculusErrorKind::FormalTypeMismatch));
  }
  out.scalar_domain = *domain;
  return out;
}

core::Expected<void> check_pure_operator_digest_text(std::string_view text) {
  bool ok = text.size() == 64;
  for (const char c : text) {
    if (!ok) break;
    ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  }
  if (!ok) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0901", "pure-operator digest must be exactly 64 lowercase hexadecimal characters"));
  }
  return {};
}

core::Expected<schema::PureOperatorDefinition> pure_operator_definition_from_wire(
    const WirePureOperatorDefinition& wire) {
  std::vector<schema::PureValueClass> formals;
  formals.reserve(wire.formals.size());
  for (const WirePureValueClass& formal : wire.formals) {
    auto value_class = ZT_TRY(pure_value_class_from_wire(formal));
    formals.push_back(std::move(value_class));
  }
  schema::PureValueClass result = ZT_TRY(pure_value_class_from_wire(wire.result));
  auto builder = schema::new_pure_operator_builder(formals, std::move(result));
  if (!builder)
    return std::unexpected(kernel_refusal("invalid pure-operator definition: ", builder.error()));

  // Kernel indexes equal wire indexes (the builder appends), so a node only
  // needs its operands checked, never renumbered.
  for (std::size_t i = 0; i < wire.nodes.size(); ++i) {
    const schema::CalculusNode& node = wire.nodes[i];
    std::optional<std::uint64_t> late;
    for_each_operand(node, [&](schema::CalculusNodeId operand) {
      if (!late && operand >= i) late = operand;
    });
    if (late) return std::unexpected(operand_not_prior(*late));
    if (const auto* rational = std::get_if<calc::Rational>(&node);
        rational && !schema::exact_rational_is_reduced(rational->value)) {
      return std::unexpected(kernel_refusal("invalid canonical pure rational: ",
                                            schema::PureCalculusErrorKind::InvalidRational));
    }
    auto pushed = schema::push_calculus_node(*builder, node);
    if (!pushed)
      return std::unexpected(kernel_refusal("invalid pure calculus node: ", pushed.error()));
  }
  if (wire.root >= wire.nodes.size()) return std::unexpected(operand_not_prior(wire.root));
  auto definition = schema::finish_pure_operator_definition(std::move(*builder), wire.root);
  if (!definition) {
    return std::unexpected(
        kernel_refusal("invalid pure-operator definition: ", definition.error()));
  }
  ZT_TRY_VOID(check_pure_operator_digest_text(wire.digest));
  const schema::PureOperatorDigest digest =
      ZT_TRY(schema::pure_operator_definition_digest(*definition));
  std::string rebuilt = schema::fmt_definition_digest(digest);
  if (rebuilt != wire.digest) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0901", fmt::format("pure-operator definition digest mismatch: claimed {}, rebuilt {}",
                              wire.digest, rebuilt)));
  }
  return std::move(*definition);
}

core::Expected<void> check_definition_features(const WirePureOperatorDefinition& wire) {
  if (wire.required_features.empty()) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0901", "pure-operator definition is missing its required component-calculus feature"));
  }
  for (const std::string& feature : wire.required_features) {
    if (feature != kPureComponentCalculusFeature) {
      return std::unexpected(core::new_error_diagnostic(
          "ZT0901",
          fmt::format("pure-operator definition requires unknown feature `{}`", feature)));
    }
  }
  for (std::size_t i = 1; i < wire.required_features.size(); ++i) {
    if (!(wire.required_features[i - 1] < wire.required_features[i])) {
      return std::unexpected(core::new_error_diagnostic(
          "ZT0901", "pure-operator required features must be sorted and duplicate-free"));
    }
  }
  return {};
}

// --- writing ---------------------------------------------------------------------

namespace {

constexpr std::string_view kUnaryMathSpellings[] = {"sin",  "sqrt", "cos", "exp",  "log", "conj",
                                                    "real", "imag", "abs", "abs2", "arg"};
constexpr std::string_view kComparisonSpellings[] = {"equal",      "not-equal", "less",
                                                     "less-equal", "greater",   "greater-equal"};
constexpr std::string_view kComponentIndexSpellings[] = {"result", "fixed"};

}  // namespace

std::string_view wire_unary_math_spelling(schema::UnaryMathFunction function) {
  const auto index = static_cast<std::size_t>(function);
  return index < std::size(kUnaryMathSpellings) ? kUnaryMathSpellings[index] : "?";
}

void write_wire_component_index(std::string& out, const WireComponentIndex& index) {
  RecordWriter record(out);
  if (const auto* result = std::get_if<schema::ResultAxis>(&index)) {
    record.write_field("kind", kComponentIndexSpellings[0]);
    record.write_field("index", result->axis);
  } else {
    record.write_field("kind", kComponentIndexSpellings[1]);
    record.write_field("index", std::get<schema::FixedAxis>(index).index);
  }
  (void)record.finish();
}

void write_wire_pure_value_class(std::string& out, const WirePureValueClass& value_class) {
  RecordWriter record(out);
  const auto write_domain = [](const std::optional<core::ScalarDomain>& domain) {
    return [&domain](std::string& o) {
      if (domain) {
        write_wire_scalar_domain(o, *domain);
      } else {
        write_json_null(o);
      }
    };
  };
  if (const auto* scalar = std::get_if<wire_pure_value_class::InvariantScalar>(&value_class)) {
    record.write_tag("kind", "invariant-scalar");
    record.write_field("dimension", scalar->dimension);
    record.write_field_with("scalar_domain", write_domain(scalar->scalar_domain));
  } else {
    const auto& tensor = std::get<wire_pure_value_class::SpatialTensor>(value_class);
    record.write_tag("kind", "spatial-tensor");
    record.write_field("rank", tensor.rank);
    record.write_field("extent", tensor.extent);
    record.write_field("dimension", tensor.dimension);
    record.write_field_with("scalar_domain", write_domain(tensor.scalar_domain));
  }
  (void)record.finish();
}

void write_wire_pure_calculus_node(std::string& out, const WirePureCalculusNode& node) {
  namespace calc = schema::calculus;
  RecordWriter record(out);
  record.write_tag("op", pure_calculus_op_name(node));
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, calc::BoundInput> || std::is_same_v<T, calc::Not> ||
                      std::is_same_v<T, calc::Neg>) {
          record.write_field("value", n.operand);
        } else if constexpr (std::is_same_v<T, calc::Differentiated>) {
          record.write_field("value", n.value);
          record.write_field("source", n.source);
          record.write_field("wrt", n.wrt);
        } else if constexpr (std::is_same_v<T, calc::Rational>) {
          record.write_field("numerator", n.value.numerator);
          record.write_field("denominator", n.value.denominator);
          record.write_field("dimension", n.dimension);
        } else if constexpr (std::is_same_v<T, calc::Boolean>) {
          record.write_field("value", n.value);
        } else if constexpr (std::is_same_v<T, calc::Compare>) {
          record.write_field("comparison", schema::comparison_name(n.comparison));
          record.write_field("left", n.left);
          record.write_field("right", n.right);
        } else if constexpr (std::is_same_v<T, calc::And> || std::is_same_v<T, calc::Or> ||
                             std::is_same_v<T, calc::Add> || std::is_same_v<T, calc::Mul>) {
          record.write_field("left", n.left);
          record.write_field("right", n.right);
        } else if constexpr (std::is_same_v<T, calc::Select>) {
          record.write_field("condition", n.condition);
          record.write_field("then_value", n.then_value);
          record.write_field("else_value", n.else_value);
        } else if constexpr (std::is_same_v<T, calc::Require>) {
          record.write_field("condition", n.condition);
          record.write_field("value", n.value);
        } else if constexpr (std::is_same_v<T, calc::UnaryMath>) {
          record.write_field("function", wire_unary_math_spelling(n.function));
          record.write_field("value", n.operand);
        } else if constexpr (std::is_same_v<T, calc::FormalComponent>) {
          record.write_field("formal", n.formal);
          record.write_field_with("axes", [&](std::string& o) {
            return write_sequence_with(o, n.axes, write_wire_component_index);
          });
        } else if constexpr (std::is_same_v<T, calc::KroneckerDelta>) {
          record.write_field_with("left_axis",
                                  [&](std::string& o) { write_wire_component_index(o, n.first); });
          record.write_field_with("right_axis",
                                  [&](std::string& o) { write_wire_component_index(o, n.second); });
        }
      },
      node);
  (void)record.finish();
}

void write_wire(std::string& out, const WirePureOperatorDefinition& definition) {
  RecordWriter record(out);
  record.write_field("digest", definition.digest);
  record.write_field("required_features", definition.required_features);
  record.write_field_with("formals", [&](std::string& o) {
    return write_sequence_with(o, definition.formals, write_wire_pure_value_class);
  });
  record.write_field_with(
      "result", [&](std::string& o) { write_wire_pure_value_class(o, definition.result); });
  record.write_field_with("nodes", [&](std::string& o) {
    return write_sequence_with(o, definition.nodes, write_wire_pure_calculus_node);
  });
  record.write_field("root", definition.root);
  (void)record.finish();
}

// --- reading ---------------------------------------------------------------------

namespace {

constexpr std::string_view kDefinitionMembers[] = {
    "digest", "required_features", "formals", "result", "nodes", "root"};
constexpr RecordShape kDefinitionShape{"WirePureOperatorDefinition", kDefinitionMembers};

constexpr std::string_view kScalarClassMembers[] = {"dimension", "scalar_domain"};
constexpr std::string_view kTensorClassMembers[] = {"rank", "extent", "dimension", "scalar_domain"};
constexpr KindShape kValueClassKinds[] = {
    {"InvariantScalar", "invariant-scalar", kScalarClassMembers},
    {"SpatialTensor", "spatial-tensor", kTensorClassMembers},
};
constexpr TaggedShape kValueClassShape{"WirePureValueClass", "kind", kValueClassKinds};

constexpr std::string_view kValue[] = {"value"};
constexpr std::string_view kDifferentiated[] = {"value", "source", "wrt"};
constexpr std::string_view kRational[] = {"numerator", "denominator", "dimension"};
constexpr std::string_view kCompare[] = {"comparison", "left", "right"};
constexpr std::string_view kBinary[] = {"left", "right"};
constexpr std::string_view kSelect[] = {"condition", "then_value", "else_value"};
constexpr std::string_view kRequire[] = {"condition", "value"};
constexpr std::string_view kUnaryMath[] = {"function", "value"};
constexpr std::string_view kFormalComponent[] = {"formal", "axes"};
constexpr std::string_view kKronecker[] = {"left_axis", "right_axis"};
// Wire declaration order, which is not the kernel's.
constexpr KindShape kCalculusKinds[] = {
    {"BoundInput", "bound-input", kValue},
    {"Differentiated", "differentiated", kDifferentiated},
    {"Rational", "rational", kRational},
    {"Boolean", "boolean", kValue},
    {"Compare", "compare", kCompare},
    {"Not", "not", kValue},
    {"And", "and", kBinary},
    {"Or", "or", kBinary},
    {"Select", "select", kSelect},
    {"Require", "require", kRequire},
    {"UnaryMath", "unary-math", kUnaryMath},
    {"FormalComponent", "formal-component", kFormalComponent},
    {"KroneckerDelta", "kronecker-delta", kKronecker},
    {"Neg", "neg", kValue},
    {"Add", "add", kBinary},
    {"Mul", "mul", kBinary},
};
constexpr TaggedShape kCalculusShape{"WirePureCalculusNode", "op", kCalculusKinds};

constexpr std::string_view kComponentIndexMembers[] = {"kind", "index"};

const auto read_optional_domain = [](const JsonValue& v) { return read_wire_scalar_domain(v); };

}  // namespace

ReadResult<schema::Comparison> read_wire_comparison(const JsonValue& value) {
  const std::size_t index = ZT_TRY(read_spelling(value, kComparisonSpellings));
  return static_cast<schema::Comparison>(index);
}

ReadResult<schema::UnaryMathFunction> read_wire_unary_math(const JsonValue& value) {
  const std::size_t index = ZT_TRY(read_spelling(value, kUnaryMathSpellings));
  return static_cast<schema::UnaryMathFunction>(index);
}

ReadResult<WireComponentIndex> read_wire_component_index(const JsonValue& value) {
  const RecordFields fields =
      ZT_TRY(RecordFields::open(value, kAdjacentlyTaggedComponentIndex, kComponentIndexMembers));
  const std::size_t kind = ZT_TRY(fields.read(
      "kind", [](const JsonValue& v) { return read_spelling(v, kComponentIndexSpellings); }));
  if (kind == 0) {
    auto u16 = ZT_TRY(fields.read("index", read_u16));
    return WireComponentIndex{schema::ResultAxis{u16}};
  }
  auto u32 = ZT_TRY(fields.read("index", read_u32));
  return WireComponentIndex{schema::FixedAxis{u32}};
}

ReadResult<WirePureValueClass> read_wire_pure_value_class(const JsonValue& value) {
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kValueClassShape));
  const RecordFields& fields = tagged.fields;
  if (tagged.kind == 0) {
    wire_pure_value_class::InvariantScalar out;
    out.dimension = ZT_TRY(fields.read_optional("dimension", read_wire_dimension));
    out.scalar_domain = ZT_TRY(fields.read_optional("scalar_domain", read_optional_domain));
    return out;
  }
  wire_pure_value_class::SpatialTensor out;
  out.rank = ZT_TRY(fields.read("rank", read_u16));
  out.extent = ZT_TRY(fields.read_optional("extent", read_u32));
  out.dimension = ZT_TRY(fields.read_optional("dimension", read_wire_dimension));
  out.scalar_domain = ZT_TRY(fields.read_optional("scalar_domain", read_optional_domain));
  return out;
}

ReadResult<WirePureCalculusNode> read_wire_pure_calculus_node(const JsonValue& value) {
  namespace calc = schema::calculus;
  const TaggedFields tagged = ZT_TRY(open_tagged(value, kCalculusShape));
  const RecordFields& f = tagged.fields;
  const auto idx = [&f](std::string_view name) { return f.read(name, read_u32); };
  switch (tagged.kind) {
    case 0: {
      auto operand = ZT_TRY(idx("value"));
      return calc::BoundInput{operand};
    }
    case 1: {
      calc::Differentiated n;
      n.value = ZT_TRY(idx("value"));
      n.source = ZT_TRY(idx("source"));
      n.wrt = ZT_TRY(idx("wrt"));
      return n;
    }
    case 2: {
      calc::Rational n;
      n.value.numerator = ZT_TRY(f.read("numerator", read_i64));
      n.value.denominator = ZT_TRY(f.read("denominator", read_u64));
      n.dimension = ZT_TRY(f.read("dimension", read_wire_dimension));
      return n;
    }
    case 3: {
      auto flag = ZT_TRY(f.read("value", read_bool));
      return calc::Boolean{flag};
    }
    case 4: {
      calc::Compare n;
      n.comparison = ZT_TRY(f.read("comparison", read_wire_comparison));
      n.left = ZT_TRY(idx("left"));
      n.right = ZT_TRY(idx("right"));
      return n;
    }
    case 5: {
      auto operand = ZT_TRY(idx("value"));
      return calc::Not{operand};
    }
    case 6:
    case 7:
    case 14:
    case 15: {
      const schema::CalculusNodeId left = ZT_TRY(idx("left"));
      const schema::CalculusNodeId right = ZT_TRY(idx("right"));
      if (tagged.kind == 6) return calc::And{left, right};
      if (tagged.kind == 7) return calc::Or{left, right};
      if (tagged.kind == 14) return calc::Add{left, right};
      return calc::Mul{left, right};
    }
    case 8: {
      calc::Select n;
      n.condition = ZT_TRY(idx("condition"));
      n.then_value = ZT_TRY(idx("then_value"));
      n.else_value = ZT_TRY(idx("else_value"));
      return n;
    }
    case 9: {
      calc::Require n;
      n.condition = ZT_TRY(idx("condition"));
      n.value = ZT_TRY(idx("value"));
      return n;
    }
    case 10: {
      calc::UnaryMath n;
      n.function = ZT_TRY(f.read("function", read_wire_unary_math));
      n.operand = ZT_TRY(idx("value"));
      return n;
    }
    case 11: {
      calc::FormalComponent n;
      n.formal = ZT_TRY(f.read("formal", read_u16));
      n.axes = ZT_TRY(f.read(
          "axes", [](const JsonValue& v) { return read_vector(v, read_wire_component_index); }));
      return n;
    }
    case 12: {
      calc::KroneckerDelta n;
      n.first = ZT_TRY(f.read("left_axis", read_wire_component_index));
      n.second = ZT_TRY(f.read("right_axis", read_wire_component_index));
      return n;
    }
    default: {
      auto operand = ZT_TRY(idx("value"));
      return calc::Neg{operand};
    }
  }
}

ReadResult<WirePureOperatorDefinition> read_wire_pure_operator_definition(const JsonValue& value) {
  const RecordFields fields = ZT_TRY(RecordFields::open(value, kDefinitionShape));
  WirePureOperatorDefinition out;
  out.digest = ZT_TRY(fields.read("digest", read_string));
  out.required_features = ZT_TRY(fields.read(
      "required_features", [](const JsonValue& v) { return read_vector(v, read_string); }));
  out.formals = ZT_TRY(fields.read(
      "formals", [](const JsonValue& v) { return read_vector(v, read_wire_pure_value_class); }));
  out.result = ZT_TRY(fields.read("result", read_wire_pure_value_class));
  out.nodes = ZT_TRY(fields.read(
      "nodes", [](const JsonValue& v) { return read_vector(v, read_wire_pure_calculus_node); }));
  out.root = ZT_TRY(fields.read("root", read_u32));
  return out;
}

}  // namespace zentar::artifact
