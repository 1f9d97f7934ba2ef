#include "compiler/modules/document_walks.hpp"

#include <fmt/format.h>

#include <type_traits>
#include <utility>
#include <variant>

#include "compiler/diagnostics/diagnostics.hpp"
#include "lang/ast/nominal.hpp"

namespace zentar::compiler {

namespace {

namespace decl = lang::declaration;
namespace item = lang::model_item;
namespace entry = lang::signature_entry;

template <class T, class... Options>
inline constexpr bool kIsAny = (std::is_same_v<T, Options> || ...);

// ---- type sites -------------------------------------------------------------

template <class OnType>
void domain_types(lang::AstDomain& domain, OnType& on_type) {
  if (auto* physical = std::get_if<lang::domain_geometry::ScalarPhysical>(&domain.geometry)) {
    on_type(physical->across_type);
    on_type(physical->through_type);
  }
}

template <class OnType>
void port_type(lang::AstPortDeclaration& port, OnType& on_type) {
  if (auto* signal = std::get_if<lang::port_interface::Signal>(&port.interface)) {
    on_type(signal->type);
  }
}

template <class OnType>
void entry_type(lang::AstSignatureEntry& signature_entry, OnType& on_type) {
  std::visit(
      [&](auto& alternative) {
        using T = std::decay_t<decltype(alternative)>;
        if constexpr (kIsAny<T, entry::Parameter, entry::Field, entry::Input, entry::Output>) {
          on_type(alternative.value.kind);
        } else if constexpr (std::is_same_v<T, entry::Port>) {
          port_type(alternative.value, on_type);
        }
      },
      signature_entry);
}

// The typed body items, for Component and Model items alike.
template <class Item, class OnType>
void body_item_types(Item& body_item, OnType& on_type) {
  std::visit(
      [&](auto& alternative) {
        using T = std::decay_t<decltype(alternative)>;
        if constexpr (kIsAny<T, decl::Parameter, item::Parameter, decl::Field, item::Field,
                             decl::Observable, item::Observable>) {
          on_type(alternative.value.kind);
        } else if constexpr (kIsAny<T, decl::Let, item::Let, decl::Coordinate, item::Coordinate>) {
          if (alternative.value.kind) on_type(*alternative.value.kind);
        } else if constexpr (kIsAny<T, decl::Domain, item::Domain>) {
          domain_types(alternative.value, on_type);
        } else if constexpr (kIsAny<T, decl::Port, item::Port>) {
          port_type(alternative.value, on_type);
        }
      },
      body_item);
}

template <class Item, class OnType>
void definition_types(lang::AstDefinition<Item>& definition, OnType& on_type) {
  for (lang::AstFormulation& formulation : definition.formulations) {
    if (auto* harmonic = std::get_if<lang::formulation_binder::Harmonic>(&formulation.binder)) {
      for (lang::AstAmplitudeMapping& mapping : harmonic->amplitudes) {
        on_type(mapping.amplitude.kind);
      }
    }
  }
  for (lang::AstSignatureEntry& signature_entry : definition.signature) {
    entry_type(signature_entry, on_type);
  }
  for (Item& body_item : definition.body) body_item_types(body_item, on_type);
}

template <class OnType>
void operator_type(lang::AstOperatorType& type, OnType& on_type) {
  if (auto* typed = std::get_if<lang::operator_type::Type>(&type)) on_type(typed->type);
}

// ---- root expressions -------------------------------------------------------

template <class OnExpression>
void equation_sides(std::vector<lang::AstEquation>& equations, OnExpression& on_expression) {
  for (lang::AstEquation& equation : equations) {
    on_expression(equation.lhs);
    on_expression(equation.rhs);
  }
}

template <class OnExpression>
void relation_expressions(lang::AstRelation& relation, OnExpression& on_expression) {
  if (auto* equations = std::get_if<lang::relation_body::Equations>(&relation.body)) {
    equation_sides(equations->equations, on_expression);
    return;
  }
  lang::AstLawTerms& terms = *std::get<lang::relation_body::Law>(relation.body).terms;
  if (terms.storage) on_expression(*terms.storage);
  on_expression(terms.flux);
  on_expression(terms.source);
}

template <class Item, class OnExpression>
void body_item_expressions(Item& body_item, OnExpression& on_expression) {
  std::visit(
      [&](auto& alternative) {
        using T = std::decay_t<decltype(alternative)>;
        auto& value = alternative.value;
        if constexpr (kIsAny<T, decl::IndexSet, item::IndexSet, decl::Let, item::Let,
                             decl::Coordinate, item::Coordinate, item::Parameter, decl::Observable,
                             item::Observable>) {
          on_expression(value.value);
        } else if constexpr (std::is_same_v<T, decl::Parameter>) {
          if (value.value) on_expression(*value.value);
        } else if constexpr (kIsAny<T, decl::Initial, item::Initial>) {
          equation_sides(value.equations, on_expression);
        } else if constexpr (kIsAny<T, decl::Clock, item::Clock>) {
          on_expression(value.period);
          on_expression(value.phase);
        } else if constexpr (kIsAny<T, decl::Event, item::Event>) {
          on_expression(value.guard);
        } else if constexpr (kIsAny<T, decl::Relation, item::Relation>) {
          relation_expressions(value, on_expression);
        } else if constexpr (kIsAny<T, decl::RelationFamily, item::RelationFamily>) {
          relation_expressions(value.relation, on_expression);
        } else if constexpr (kIsAny<T, decl::Connection, item::Connection>) {
          for (lang::AstExpression& endpoint : value.endpoints) on_expression(endpoint);
        } else if constexpr (kIsAny<T, decl::Instance, item::Instance>) {
          for (lang::AstNamedArgument& binding : value.bindings) on_expression(*binding.value);
        }
      },
      body_item);
}

// The dimension expressions a formulation states directly.
template <class OnDimension>
void formulation_dimensions(lang::AstFormulation& formulation, OnDimension& on_dimension) {
  if (auto* weak = std::get_if<lang::formulation_binder::Weak>(&formulation.binder)) {
    for (lang::AstTestFunction& test : weak->tests) on_dimension(test.dimension);
  }
}

template <class OnDimension>
void signature_dimensions(lang::AstSignatureEntry& signature_entry, OnDimension& on_dimension) {
  if (auto* support = std::get_if<entry::Support>(&signature_entry)) {
    if (auto* interval = std::get_if<lang::support_contract::Interval>(&support->value.contract)) {
      on_dimension(interval->value);
    }
  }
}

template <class Item, class OnExpression>
void definition_expressions(lang::AstDefinition<Item>& definition, OnExpression& on_expression) {
  for (lang::AstFormulation& formulation : definition.formulations) {
    if (auto* harmonic = std::get_if<lang::formulation_binder::Harmonic>(&formulation.binder)) {
      on_expression(harmonic->angular_frequency);
      for (lang::AstExcitation& excitation : harmonic->excitations) {
        on_expression(excitation.amplitude);
      }
    }
    formulation_dimensions(formulation, on_expression);
    for (lang::AstExpressionPair& equation : formulation.equations) {
      on_expression(equation.first);
      on_expression(equation.second);
    }
    if (formulation.gauge) {
      on_expression(formulation.gauge->reference.first);
      on_expression(formulation.gauge->reference.second);
      on_expression(formulation.gauge->compatibility.first);
      on_expression(formulation.gauge->compatibility.second);
    }
  }
  for (lang::AstSignatureEntry& signature_entry : definition.signature) {
    if (auto* parameter = std::get_if<entry::Parameter>(&signature_entry)) {
      if (parameter->value.value) on_expression(*parameter->value.value);
    }
    signature_dimensions(signature_entry, on_expression);
  }
  for (Item& body_item : definition.body) body_item_expressions(body_item, on_expression);
}

// The dimension expressions of the top-level declarations that state one.
template <class OnDimension>
void top_level_dimensions(lang::AstDocument& document, OnDimension& on_dimension) {
  for (lang::AstLet& alias : document.dimension_aliases) on_dimension(alias.value);
  for (lang::AstPropertyRelease& release : document.property_releases) {
    if (auto* table = std::get_if<lang::release_source::Table>(&release.source)) {
      on_dimension(table->table->axis);
      on_dimension(table->table->value);
    }
    if (release.source_unit) on_dimension(*release.source_unit);
  }
  for (lang::AstConnector& connector : document.connectors) {
    if (auto* field =
            std::get_if<lang::connector_quantities::FieldPhysical>(&connector.quantities)) {
      on_dimension(*field->trace.dimension);
      on_dimension(*field->flux.dimension);
    }
  }
}

// ---- nominal value sites ----------------------------------------------------

template <class Item>
void definition_value_sites(lang::AstDefinition<Item>& definition,
                            NominalValueSiteVisitor& visitor) {
  const std::string_view owner = definition.name;
  auto offer = [&](const lang::AstType& type, lang::AstExpression& value) {
    if (type.value_type) visitor.visit_value(owner, type, value);
  };
  for (lang::AstSignatureEntry& signature_entry : definition.signature) {
    if (auto* parameter = std::get_if<entry::Parameter>(&signature_entry)) {
      if (parameter->value.value) offer(parameter->value.kind, *parameter->value.value);
    }
  }
  for (Item& body_item : definition.body) {
    std::visit(
        [&](auto& alternative) {
          using T = std::decay_t<decltype(alternative)>;
          auto& value = alternative.value;
          if constexpr (std::is_same_v<T, decl::Parameter>) {
            if (value.value) offer(value.kind, *value.value);
          } else if constexpr (kIsAny<T, item::Parameter, decl::Observable, item::Observable>) {
            offer(value.kind, value.value);
          } else if constexpr (kIsAny<T, decl::Let, item::Let, decl::Coordinate,
                                      item::Coordinate>) {
            if (value.kind) offer(*value.kind, value.value);
          }
        },
        body_item);
  }
}

}  // namespace

void visit_signature_entry_type(lang::AstSignatureEntry& signature_entry, WalkOwner owner,
                                TypeSiteVisitor& visitor) {
  auto on_type = [&](lang::AstType& type) { visitor.visit_type(owner, type); };
  entry_type(signature_entry, on_type);
}

void visit_document_types(lang::AstDocument& document, TypeSiteVisitor& visitor) {
  WalkOwner owner;
  auto on_type = [&](lang::AstType& type) { visitor.visit_type(owner, type); };
  for (lang::AstRecord& record : document.records) {
    for (lang::AstRecordMember& member : record.members) on_type(member.type);
  }
  for (lang::AstPropertyContract& contract : document.property_contracts) on_type(contract.result);
  for (lang::AstConnector& connector : document.connectors) {
    if (auto* scalar =
            std::get_if<lang::connector_quantities::ScalarPhysical>(&connector.quantities)) {
      on_type(scalar->across_type);
      on_type(scalar->through_type);
    }
  }
  for (lang::AstComponentDefinition& component : document.components) {
    owner = component.name;
    definition_types(component, on_type);
  }
  for (lang::AstModelDefinition& model : document.models) {
    owner = model.name;
    definition_types(model, on_type);
  }
}

void visit_document_expressions(lang::AstDocument& document, ExpressionVisitor& visitor) {
  WalkOwner owner;
  auto on_expression = [&](lang::AstExpression& expression) {
    visitor.visit_expression(owner, expression);
  };
  for (lang::AstLet& space : document.spaces) on_expression(space.value);
  for (lang::AstLet& alias : document.dimension_aliases) on_expression(alias.value);
  for (lang::AstPropertyRelease& release : document.property_releases) {
    if (auto* analytic = std::get_if<lang::release_source::Analytic>(&release.source)) {
      on_expression(analytic->value);
    } else {
      lang::AstPropertyTable& table = *std::get<lang::release_source::Table>(release.source).table;
      on_expression(table.axis);
      on_expression(table.value);
      on_expression(table.validity.first);
      on_expression(table.validity.second);
    }
    if (release.validity) on_expression(*release.validity);
    if (release.source_unit) on_expression(*release.source_unit);
    on_expression(release.scale);
  }
  for (lang::AstConnector& connector : document.connectors) {
    if (auto* field =
            std::get_if<lang::connector_quantities::FieldPhysical>(&connector.quantities)) {
      on_expression(*field->trace.dimension);
      on_expression(*field->flux.dimension);
    }
  }
  for (lang::AstComponentDefinition& component : document.components) {
    owner = component.name;
    definition_expressions(component, on_expression);
  }
  for (lang::AstPureOperator& pure_operator : document.operators) {
    owner = pure_operator.name;
    on_expression(pure_operator.body);
  }
  for (lang::AstModelDefinition& model : document.models) {
    owner = model.name;
    definition_expressions(model, on_expression);
  }

  // Array extents are the only expressions inside types the passes read.
  struct ArrayExtents final : TypeSiteVisitor {
    explicit ArrayExtents(ExpressionVisitor& inner) : expressions(inner) {}
    void visit_type(WalkOwner type_owner, lang::AstType& type) override {
      if (auto* array = std::get_if<lang::type_kind::Array>(&type.kind)) {
        expressions.visit_expression(type_owner, array->extent);
      }
    }
    ExpressionVisitor& expressions;
  };
  ArrayExtents extents(visitor);
  visit_document_types(document, extents);
}

void rewrite_document_dimensions(lang::AstDocument& document,
                                 const lang::DimensionMapping& rewriter) {
  auto on_type = [&](lang::AstType& type) { lang::map_type_annotation_dimensions(type, rewriter); };
  auto on_dimension = [&](lang::AstExpression& dimension) {
    dimension = rewriter(std::move(dimension));
  };
  top_level_dimensions(document, on_dimension);
  for (lang::AstRecord& record : document.records) {
    for (lang::AstRecordMember& member : record.members) on_type(member.type);
  }
  for (lang::AstPureOperator& pure_operator : document.operators) {
    for (lang::AstOperatorFormal& formal : pure_operator.formals)
      operator_type(formal.kind, on_type);
    operator_type(pure_operator.result, on_type);
  }
  for (lang::AstPropertyContract& contract : document.property_contracts) {
    for (lang::AstPropertyInput& input : contract.inputs) on_type(input.type);
    on_type(contract.result);
  }
  for (lang::AstConnector& connector : document.connectors) {
    if (auto* scalar =
            std::get_if<lang::connector_quantities::ScalarPhysical>(&connector.quantities)) {
      on_type(scalar->across_type);
      on_type(scalar->through_type);
    }
  }
  auto definition = [&](auto& each) {
    for (lang::AstFormulation& formulation : each.formulations) {
      formulation_dimensions(formulation, on_dimension);
    }
    for (lang::AstSignatureEntry& signature_entry : each.signature) {
      signature_dimensions(signature_entry, on_dimension);
    }
    definition_types(each, on_type);
  };
  for (lang::AstComponentDefinition& component : document.components) definition(component);
  for (lang::AstModelDefinition& model : document.models) definition(model);
}

void visit_nominal_value_sites(lang::AstDocument& document, NominalValueSiteVisitor& visitor) {
  for (lang::AstModelDefinition& model : document.models) definition_value_sites(model, visitor);
  for (lang::AstComponentDefinition& component : document.components) {
    definition_value_sites(component, visitor);
  }
}

void check_local_index_type(const ClosedModelIndexSets& index_sets, std::string_view source_path,
                            WalkOwner owner, lang::AstType& type,
                            std::vector<core::Diagnostic>& diagnostics) {
  const auto* index = std::get_if<lang::type_kind::Index>(&type.kind);
  if (index == nullptr) return;
  auto report = [&](std::string message) {
    diagnostics.push_back(make_diagnostic_formatted("ZT0603", source_path, type.range.start,
                                                    type.range.end, std::move(message)));
  };
  if (owner) {
    if (const auto sets = index_sets.find(*owner); sets != index_sets.end()) {
      if (const auto set = sets->second.find(index->path.text); set != sets->second.end()) {
        const auto value_type = schema::index_set_value_type(set->second);
        if (!value_type) {
          report(std::string(core::value_type_error_text(value_type.error())));
          return;
        }
        const auto bound = lang::bind_nominal_type(type, *value_type);
        if (!bound) report(bound.error().message);
        return;
      }
    }
  }
  report(fmt::format(
      "index type `{}` requires a closed Model-local IndexSet before Parameter validation",
      index->path.text));
}

}  // namespace zentar::compiler
