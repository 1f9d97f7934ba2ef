#pragma once
// How the formulation analysis asks about the Fields, Parameters and Domains
// of an admitted Model, and the answers over the admitted semantic program
// that the form compiler hands it. The analysis lives above the kernel, so
// the kernel owns the two interfaces it calls.

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "core/ulid.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/instances/admitted_program.hpp"

namespace zentar::schema {

class FormulationSymbolResolver {
 public:
  // The declared value type of the Field or Parameter `node`.
  virtual core::Expected<core::ValueType> field_or_parameter_value_type(
      const core::RawId& node) const = 0;
  // The type of the Field or Parameter `node`, a Field on the support it is
  // defined on (Field-trace lowering asks this one).
  virtual core::Expected<ExpressionType<core::RawId>> field_or_parameter_type(
      const core::RawId& node) const = 0;

 protected:
  ~FormulationSymbolResolver() = default;
};

class FormulationSupportResolver {
 public:
  // The support of a Domain named by an authored form.
  virtual core::Expected<ExpressionSupport<core::RawId>> form_domain_support(
      const core::Ulid& domain) const = 0;
  // The support of a Domain named by a Field trace.
  virtual core::Expected<ExpressionSupport<core::RawId>> trace_domain_support(
      const core::Ulid& domain) const = 0;

 protected:
  ~FormulationSupportResolver() = default;
};

// Fields and Parameters of the admitted program; refusals are ZT0801.
class AdmittedModelSymbolResolver final : public FormulationSymbolResolver {
 public:
  explicit AdmittedModelSymbolResolver(const AdmittedProgramView& program) : program_(&program) {}

  // A live Field or Parameter's declared value type.
  core::Expected<core::ValueType> field_or_parameter_value_type(
      const core::RawId& node) const override;
  // A Parameter without support; a Field on the support of the Domain its
  // first DefinedOn edge names, or without support when it has no such edge.
  core::Expected<ExpressionType<core::RawId>> field_or_parameter_type(
      const core::RawId& node) const override;

 private:
  const AdmittedProgramView* program_;
};

// Domain supports of the admitted program; both questions have one answer.
class AdmittedModelSupportResolver final : public FormulationSupportResolver {
 public:
  explicit AdmittedModelSupportResolver(const AdmittedProgramView& program) : program_(&program) {}

  core::Expected<ExpressionSupport<core::RawId>> resolve_domain_support(
      const core::Ulid& domain) const;
  core::Expected<ExpressionSupport<core::RawId>> form_domain_support(
      const core::Ulid& domain) const override {
    return resolve_domain_support(domain);
  }
  core::Expected<ExpressionSupport<core::RawId>> trace_domain_support(
      const core::Ulid& domain) const override {
    return resolve_domain_support(domain);
  }

 private:
  const AdmittedProgramView* program_;
};

}  // namespace zentar::schema
