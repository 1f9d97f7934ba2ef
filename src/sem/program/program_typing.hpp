#pragma once
// Typing of the expression graphs that program nodes own (Relation
// equations, Observable expressions, guards, interface expressions,
// residuals) against the program itself: Field, Parameter, Port and
// coordinate symbols take the types their definitions, edges and admitted
// Domain supports give them. Every typing failure becomes a diagnostic that
// names the owner node and the failing expression node.
//
// Selection types an admitted program's graphs through
// type_program_expression; admission types while the program is still being
// built through admit_typed_expression, which adds the rules only admission
// applies and appends to the admission's list.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "graph/records.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/root_contract.hpp"
#include "schema/kernel/typing/semantic_symbols.hpp"
#include "schema/kernel/typing/typing_error.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

using ProgramType = schema::ExpressionType<core::RawId>;
using ProgramTypingError = schema::KernelTypingError<core::RawId>;
using ProgramNodeTypingError = schema::NodeTypingError<core::RawId, schema::SymbolTypingError>;

// A copy of the owner's graph with one type per node, in node order.
struct TypedExpression {
  schema::ExprDag dag;
  std::vector<ProgramType> types;
};

// What admission has built so far: the member definitions, the view edges in
// store order and the Domain supports admitted up to the current phase.
struct AdmissionContext {
  const DefinitionMap& definitions;
  std::span<const graph::GraphEdge> edges;
  const DomainSupports& supports;
};

// The symbol environment of typing over a program's tables. It only reads
// them; the tables must outlive it.
class ProgramSymbolEnvironment final : public schema::SemanticSymbolEnvironment {
 public:
  explicit ProgramSymbolEnvironment(const AdmissionContext& context)
      : definitions_(context.definitions), edges_(context.edges), supports_(context.supports) {}

  std::optional<schema::SemanticSymbolNode> node(const core::RawId& id) const override;
  std::vector<core::RawId> defined_on_targets(const core::RawId& source) const override;
  bool is_clocked(const core::RawId& source) const override;
  std::optional<DomainSupport> domain_support(const core::RawId& domain) const override;

  const DefinitionMap& definitions() const { return definitions_; }

 private:
  const DefinitionMap& definitions_;
  std::span<const graph::GraphEdge> edges_;
  const DomainSupports& supports_;
};

core::ExpectedMany<TypedExpression> type_program_expression(const SemanticProgram& program,
                                                            schema::ExprDag dag,
                                                            const core::RawId& owner,
                                                            std::optional<core::RawId> scope,
                                                            schema::RootContract root_mode);

// Typed with root mode 4 against the Interface support of the Connection;
// PortTrace and PortFlux values live on that interface.
core::ExpectedMany<TypedExpression> type_interface_expression(const SemanticProgram& program,
                                                              schema::ExprDag dag,
                                                              const core::Ulid& connection,
                                                              std::uint64_t dimensions);

// Returns the graph's symbol set (the nodes its symbols name and the
// ClockDomains its Samples name), whatever the typing found.
graph::RawIdSet admit_typed_expression(const schema::ExprDag& dag, const core::RawId& owner,
                                       const AdmissionContext& context,
                                       std::optional<core::RawId> scope,
                                       schema::RootContract root_mode,
                                       std::vector<core::Diagnostic>& diagnostics);

core::Diagnostic node_typing_diagnostic(const core::RawId& owner,
                                        const ProgramNodeTypingError& error);
// ZT0304 for faults of values (domains, shapes, dimensions), ZT0302 for
// faults of supports, Domains and operators; at the expression path.
core::Diagnostic kernel_typing_diagnostic(const core::RawId& owner, std::uint32_t node,
                                          const ProgramTypingError& error);

// Boundary traces against the authored regularity of the Fields they trace;
// empty when the graph has no Trace or NormalComponent node.
std::vector<core::Diagnostic> check_expression_regularity(const TypedExpression& typed,
                                                          const core::RawId& owner,
                                                          const DefinitionMap& definitions);

// Appends "<kind> Activation must not have ClockedBy edges" (ZT0305) when the
// Activation has any ClockedBy target.
void reject_clocked_activation(const core::RawId& activation, const graph::RawIdSet& clocks,
                               std::string_view kind_word,
                               std::vector<core::Diagnostic>& diagnostics);

}  // namespace zentar::sem
