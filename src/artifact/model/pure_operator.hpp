#pragma once
// Pure-operator definitions on the wire: the record of one definition (its
// claimed digest, required features, value classes, calculus nodes and
// root) and its conversions. A definition read from the wire is rebuilt
// through the kernel's calculus builder and accepted only when the digest of
// what was rebuilt equals the claimed one, so it is identified by content.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "artifact/model/json_names.hpp"
#include "artifact/model/value_type.hpp"
#include "core/diagnostic.hpp"
#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::artifact {

// The one calculus feature every definition declares.
inline constexpr std::string_view kPureComponentCalculusFeature =
    "zentar.pure-component-calculus/v2";

namespace wire_pure_value_class {
struct InvariantScalar {
  std::optional<core::DimExponents> dimension;
  std::optional<core::ScalarDomain> scalar_domain;
  friend bool operator==(const InvariantScalar&, const InvariantScalar&) = default;
};
struct SpatialTensor {
  std::uint16_t rank = 0;
  std::optional<std::uint32_t> extent;
  std::optional<core::DimExponents> dimension;
  std::optional<core::ScalarDomain> scalar_domain;
  friend bool operator==(const SpatialTensor&, const SpatialTensor&) = default;
};
}  // namespace wire_pure_value_class

// Variant index is the declaration order: "invariant-scalar" 0,
// "spatial-tensor" 1. Fields hold what the wire said; the conversion checks.
using WirePureValueClass =
    std::variant<wire_pure_value_class::InvariantScalar, wire_pure_value_class::SpatialTensor>;

// A calculus node on the wire carries exactly the kernel node's fields (a
// rational's fraction as written, possibly not reduced), so the kernel's
// node type serves as the record; the conversion checks ordering and
// rationals before the kernel builder sees a node. The component index
// ("result" u16 or "fixed" u32) is the kernel's CalculusAxis.
using WirePureCalculusNode = schema::CalculusNode;
using WireComponentIndex = schema::CalculusAxis;

struct WirePureOperatorDefinition {
  std::string digest;  // claimed; 64 lowercase hexadecimal characters when valid
  std::vector<std::string> required_features;
  std::vector<WirePureValueClass> formals;
  WirePureValueClass result;
  std::vector<WirePureCalculusNode> nodes;
  std::uint32_t root = 0;
  friend bool operator==(const WirePureOperatorDefinition&,
                         const WirePureOperatorDefinition&) = default;
};

// A kernel refusal met while reading a wire record keeps only its message,
// under the readers' code ZT0901.
template <class T>
core::Expected<T> recode_kernel_refusal(core::Expected<T> result) {
  if (!result) return std::unexpected(core::new_error_diagnostic("ZT0901", result.error().message));
  return result;
}

// The wire spellings, in declaration order.
std::string_view pure_calculus_op_name(const WirePureCalculusNode& node);
// "sin", "sqrt", "cos", "exp", "log", "conj", "real", "imag", "abs", "abs2",
// "arg": shared with the expression nodes.
std::string_view wire_unary_math_spelling(schema::UnaryMathFunction function);

// --- writing and reading ---------------------------------------------------------
// Members in declared order, the tag first; the writers cannot fail.

void write_wire(std::string& out, const WirePureOperatorDefinition& definition);
void write_wire_pure_value_class(std::string& out, const WirePureValueClass& value_class);
void write_wire_pure_calculus_node(std::string& out, const WirePureCalculusNode& node);
void write_wire_component_index(std::string& out, const WireComponentIndex& index);

ReadResult<WirePureOperatorDefinition> read_wire_pure_operator_definition(const JsonValue& value);
ReadResult<WirePureValueClass> read_wire_pure_value_class(const JsonValue& value);
ReadResult<WirePureCalculusNode> read_wire_pure_calculus_node(const JsonValue& value);
ReadResult<WireComponentIndex> read_wire_component_index(const JsonValue& value);
ReadResult<schema::Comparison> read_wire_comparison(const JsonValue& value);
ReadResult<schema::UnaryMathFunction> read_wire_unary_math(const JsonValue& value);

// Fails only if the digest library fails (ZT0002): a finished definition
// carries its digest and already passed the builder.
core::Expected<WirePureOperatorDefinition> pure_operator_definition_to_wire(
    const schema::PureOperatorDefinition& definition);
WirePureValueClass pure_value_class_to_wire(const schema::PureValueClass& value_class);

// Rebuilds the definition through the kernel builder, then proves the claimed
// digest. ZT0901 refusals. The features are not checked here.
core::Expected<schema::PureOperatorDefinition> pure_operator_definition_from_wire(
    const WirePureOperatorDefinition& wire);
core::Expected<schema::PureValueClass> pure_value_class_from_wire(const WirePureValueClass& wire);

// ZT0901 "pure-operator digest must be exactly 64 lowercase hexadecimal
// characters" unless `text` is exactly that.
core::Expected<void> check_pure_operator_digest_text(std::string_view text);

// The required features: present, known, sorted and without repeats.
core::Expected<void> check_definition_features(const WirePureOperatorDefinition& wire);

}  // namespace zentar::artifact
