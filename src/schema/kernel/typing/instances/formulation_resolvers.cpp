#include "schema/kernel/typing/instances/formulation_resolvers.hpp"

#include <optional>
#include <utility>

namespace zentar::schema {
namespace {

using core::OntologyKind;
using core::RawId;

core::Diagnostic trace_refusal() {
  return core::new_error_diagnostic(
      "ZT0801", "Field trace requires a live symbol and its exact admitted support");
}

// The declared value type of a live Field or Parameter node, absent for any
// other node.
std::optional<core::ValueType> live_declared_type(const AdmittedProgramView& program,
                                                  const RawId& id) {
  if (id.kind != OntologyKind::Field && id.kind != OntologyKind::Parameter) return std::nullopt;
  std::optional<AdmittedProgramNode> node = program.node(id);
  if (!node || node->kind != id.kind) return std::nullopt;
  return std::move(node->declared_type);
}

}  // namespace

core::Expected<core::ValueType> AdmittedModelSymbolResolver::field_or_parameter_value_type(
    const RawId& node) const {
  std::optional<core::ValueType> type = live_declared_type(*program_, node);
  if (!type) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0801", "authored form coefficient or argument is not a live Field or Parameter"));
  }
  return std::move(*type);
}

core::Expected<ExpressionType<RawId>> AdmittedModelSymbolResolver::field_or_parameter_type(
    const RawId& node) const {
  std::optional<core::ValueType> type = live_declared_type(*program_, node);
  if (!type) return std::unexpected(trace_refusal());
  if (node.kind == OntologyKind::Parameter) return ExpressionType<RawId>{std::move(*type), {}};
  std::optional<RawId> domain = program_->first_defined_on_target(node);
  if (!domain) return ExpressionType<RawId>{std::move(*type), {}};
  if (domain->kind != OntologyKind::Domain) return std::unexpected(trace_refusal());
  std::optional<ExpressionSupport<RawId>> support = program_->domain_support(*domain);
  if (!support) return std::unexpected(trace_refusal());
  return ExpressionType<RawId>{std::move(*type), std::move(support)};
}

core::Expected<ExpressionSupport<RawId>> AdmittedModelSupportResolver::resolve_domain_support(
    const core::Ulid& domain) const {
  std::optional<ExpressionSupport<RawId>> support =
      program_->domain_support(RawId{OntologyKind::Domain, domain});
  if (!support) return std::unexpected(trace_refusal());
  return std::move(*support);
}

}  // namespace zentar::schema
