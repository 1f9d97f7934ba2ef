#include "lang/ast/native_checks.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "lang/ast/native_routines.hpp"
#include "lang/ast/nominal.hpp"

namespace zentar::lang {
namespace {

using IdentitySet = std::unordered_set<const void*>;

std::string_view referenced_kind_name(ReferencedKind kind) {
  switch (kind) {
    case ReferencedKind::Observable:
      return "Observable";
    case ReferencedKind::Field:
      return "Field";
    case ReferencedKind::Parameter:
      return "Parameter";
  }
  return "declaration";
}

class DocumentChecker {
 public:
  explicit DocumentChecker(const NativeModelDocument& document)
      : document_(document), scope_(document) {}

  std::vector<core::Diagnostic> run() {
    check_document_name();
    for (const NativeDeclaration& declaration : document_.declarations) {
      const std::string segment = native_declaration_segment(declaration);
      check_name(declaration, segment);
      register_and_check(declaration, segment);
      check_equation_groups(declaration, segment);
      check_against_document(declaration, segment);
    }
    check_boundary_parents();
    check_parameter_frames();
    check_field_domains();
    check_relation_domains();
    check_port_domains();
    check_references();
    check_connections();
    return std::move(diagnostics_);
  }

 private:
  // A box prints as "box(" and its bounds as decimals: with no axis or a
  // bound that is not finite, the text would not parse back.
  void check_box_bounds(const DomainObject& box, std::string_view segment) {
    if (box.bounds.empty()) {
      return record(segment, "a Cartesian box requires at least one coordinate pair");
    }
    for (const auto& [lower, upper] : box.bounds) {
      for (const double bound : {lower, upper}) {
        if (AstCheck finite = check_finite_f64(bound, "Cartesian coordinate"); !finite) {
          return record(segment, finite.error().message);
        }
      }
    }
  }

  // Why a name that `is_name_identifier` refuses is refused.
  static std::string_view name_fault(std::string_view name) {
    return is_language_identifier(name) ? "is a reserved word of the Zentar Language"
                                        : "is not an Zentar Language identifier";
  }

  void record(std::string_view segment, std::string message) {
    diagnostics_.push_back(document_path_error(document_.name, segment, std::move(message)));
  }
  template <class R>
  void record_failure(std::string_view segment, const R& result) {
    if (!result) record(segment, result.error().message);
  }

  void check_document_name() {
    if (is_name_identifier(document_.name)) return;
    core::Diagnostic diagnostic(
        core::Severity::Error, "ZT0603",
        fmt::format("native model name `{}` {}", document_.name, name_fault(document_.name)));
    diagnostics_.push_back(
        core::diagnostic_with_graph_path(std::move(diagnostic), core::GraphPath{{document_.name}}));
  }

  void check_name(const NativeDeclaration& declaration, std::string_view segment) {
    const std::optional<std::string_view> name = native_declaration_name(declaration);
    if (!name) return;
    if (!is_name_identifier(*name)) {
      record(segment, fmt::format("declaration name `{}` {}", *name, name_fault(*name)));
    }
    const std::string_view kind = native_kind_name(declaration);
    auto [entry, inserted] = names_.try_emplace(std::string(*name), kind);
    if (!inserted) {
      record(segment, fmt::format("duplicate declaration `{}` conflicts with an earlier {}", *name,
                                  entry->second));
      entry->second = kind;
    }
  }

  void register_and_check(const NativeDeclaration& declaration, std::string_view segment) {
    if (const auto* e = std::get_if<native::Enum>(&declaration)) {
      std::vector<NamePath> tags;
      tags.reserve(e->members.size());
      for (const std::string& member : e->members) {
        const std::string_view text = member;
        AstResult<NamePath> tag = checked_name_path(std::span(&text, 1), TextRange{0, 0});
        if (!tag) return record(segment, tag.error().message);
        tags.push_back(std::move(*tag));
      }
      record_failure(segment, new_enum_from_str(e->name, std::move(tags), TextRange{0, 0}, false));
    } else if (const auto* d = std::get_if<native::SpatialDomain>(&declaration)) {
      if (d->domain) {
        spatial_.insert(d->domain->identity.address());
        if (!d->domain->is_boundary) check_box_bounds(*d->domain, segment);
      }
    } else if (const auto* p = std::get_if<native::PhysicalDomain>(&declaration)) {
      physical_.insert(p->identity.address());
      if (!is_name_identifier(p->across_name) || !is_name_identifier(p->through_name) ||
          p->across_name == p->through_name) {
        record(segment,
               "physical quantity names must be distinct valid Zentar Language identifiers");
      }
      if (!p->across_type.is_scalar() || !p->through_type.is_scalar()) {
        record(segment, "scalar physical quantities require scalar mathematical types");
      }
    } else if (const auto* f = std::get_if<native::Field>(&declaration)) {
      values_.insert(f->identity.address());
    } else if (const auto* q = std::get_if<native::Parameter>(&declaration)) {
      values_.insert(q->identity.address());
    } else if (const auto* o = std::get_if<native::Observable>(&declaration)) {
      values_.insert(o->identity.address());
    } else if (const auto* port = std::get_if<native::ConservingPort>(&declaration)) {
      ports_.try_emplace(port->identity.address(), port);
    }
  }

  void check_equations(const std::vector<NativeEquation>& equations, std::string_view segment) {
    if (equations.empty()) return record(segment, "equation group requires at least one equation");
    for (const NativeEquation& equation : equations) {
      if (const std::string* error = equation.lhs.error()) record(segment, *error);
      if (const std::string* error = equation.rhs.error()) record(segment, *error);
    }
  }

  void check_equation_groups(const NativeDeclaration& declaration, std::string_view segment) {
    if (const auto* r = std::get_if<native::Relation>(&declaration)) {
      check_equations(r->equations, segment);
    } else if (const auto* i = std::get_if<native::Initial>(&declaration)) {
      check_equations(i->equations, segment);
    }
  }

  // The value type as the document's scope writes it.
  void check_value_type(const core::ValueType& type, std::string_view segment) {
    if (std::optional<std::string> message = check_registered_enum_type(document_, type)) {
      record(segment, std::move(*message));
    }
    record_failure(segment, value_type_to_ast_type_in_scope(type, scope_, scope_));
  }

  void check_product_factors(const native::FiniteSpace& space, std::string_view segment) {
    for (const core::FiniteBasis* factor : {&space.factors->first, &space.factors->second}) {
      bool found = false;
      for (const NativeDeclaration& declaration : document_.declarations) {
        const auto* atomic = std::get_if<native::FiniteSpace>(&declaration);
        if (atomic != nullptr && !atomic->factors &&
            native_finite_space_basis(*atomic) == *factor) {
          found = true;
          break;
        }
      }
      if (!found) {
        return record(segment,
                      "product factor references an omitted or foreign atomic declaration");
      }
    }
  }

  void check_against_document(const NativeDeclaration& declaration, std::string_view segment) {
    if (const auto* s = std::get_if<native::FiniteSpace>(&declaration)) {
      if (s->factors) return check_product_factors(*s, segment);
      record_failure(segment,
                     new_finite_space_from_str(s->name, s->labels, TextRange{0, 0}, false));
    } else if (const auto* f = std::get_if<native::Field>(&declaration)) {
      check_value_type(f->value_type, segment);
    } else if (const auto* p = std::get_if<native::Parameter>(&declaration)) {
      std::optional<NamePath> frame;
      if (p->frame) frame = name_path_from_segment(p->frame->name, TextRange{0, 0});
      record_failure(segment, project_value_literal(p->value, frame ? &*frame : nullptr,
                                                    TextRange{0, 0}, scope_, scope_, scope_));
      record_failure(segment, check_source_type_limits(p->value.value_type));
    } else if (const auto* o = std::get_if<native::Observable>(&declaration)) {
      if (o->output_support && !spatial_.contains(o->output_support->identity.address())) {
        record(segment, "Observable output support references a foreign or omitted Domain");
      }
      check_value_type(o->value_type, segment);
      if (const std::string* error = o->expression.error()) record(segment, *error);
    }
  }

  void check_boundary_parents() {
    for (const NativeDeclaration& declaration : document_.declarations) {
      const auto* d = std::get_if<native::SpatialDomain>(&declaration);
      if (d == nullptr || !d->domain || !d->domain->is_boundary || !d->domain->parent) continue;
      if (!spatial_.contains(d->domain->parent->identity.address())) {
        record(d->domain->name,
               fmt::format("boundary Domain `{}` references foreign or omitted parent Domain `{}`",
                           d->domain->name, d->domain->parent->name));
      }
    }
  }

  void check_parameter_frames() {
    for (const NativeDeclaration& declaration : document_.declarations) {
      const auto* p = std::get_if<native::Parameter>(&declaration);
      if (p == nullptr || !p->frame) continue;
      if (!spatial_.contains(p->frame->identity.address())) {
        record(p->name, fmt::format("Parameter frame references foreign or omitted Domain `{}`",
                                    p->frame->name));
      }
      const std::uint64_t ambient = domain_ambient_dimension(*p->frame);
      const std::vector<std::uint32_t>& extents = p->value.value_type.extents();
      const std::size_t rank = p->value.value_type.array_rank;
      if (rank > extents.size()) continue;
      for (std::size_t axis = rank; axis < extents.size(); ++axis) {
        if (extents[axis] != ambient) {
          record(p->name, "Parameter spatial axes differ from the frame ambient dimension");
          break;
        }
      }
    }
  }

  void check_field_domains() {
    for (const NativeDeclaration& declaration : document_.declarations) {
      const auto* f = std::get_if<native::Field>(&declaration);
      if (f == nullptr || !f->domain || spatial_.contains(f->domain->identity.address())) continue;
      record(f->name, fmt::format("spatial Field `{}` references foreign or omitted Domain `{}`",
                                  f->name, f->domain->name));
    }
  }

  void check_relation_domains() {
    for (const NativeDeclaration& declaration : document_.declarations) {
      const auto* r = std::get_if<native::Relation>(&declaration);
      if (r == nullptr || !r->domain || spatial_.contains(r->domain->identity.address())) continue;
      record(r->name, fmt::format("spatial Relation `{}` references foreign or omitted Domain `{}`",
                                  r->name, r->domain->name));
    }
  }

  void check_port_domains() {
    for (const NativeDeclaration& declaration : document_.declarations) {
      const auto* port = std::get_if<native::ConservingPort>(&declaration);
      if (port == nullptr || physical_.contains(port->domain.identity.address())) continue;
      record(port->name,
             fmt::format(
                 "conserving Port `{}` references foreign or omitted scalar physical Domain `{}`",
                 port->name, port->domain.name));
    }
  }

  void check_reference_list(const NativeExpression& expression, std::string_view segment) {
    if (!expression.references) return;
    for (const NativeReference& reference : *expression.references) {
      if (const auto* exact = std::get_if<native_reference::ExactValue>(&reference)) {
        record_failure(segment, project_value_literal(exact->value, nullptr, TextRange{0, 0},
                                                      scope_, scope_, scope_));
      } else if (const auto* d = std::get_if<native_reference::Declaration>(&reference)) {
        if (!values_.contains(d->identity.address())) {
          record(segment, fmt::format("declaration `{}` references foreign or omitted {} `{}`",
                                      segment, referenced_kind_name(d->kind), d->name));
        }
      } else if (const auto* p = std::get_if<native_reference::Port>(&reference)) {
        if (!ports_.contains(p->identity.address())) {
          record(segment,
                 fmt::format("declaration `{}` references foreign or omitted conserving Port `{}`",
                             segment, p->name));
        }
      } else if (const auto* domain = std::get_if<native_reference::Domain>(&reference)) {
        if (domain->domain && !spatial_.contains(domain->domain->identity.address())) {
          record(segment, fmt::format("declaration `{}` references foreign or omitted Domain `{}`",
                                      segment, domain->domain->name));
        }
      }
    }
  }

  void check_references() {
    for (const NativeDeclaration& declaration : document_.declarations) {
      const std::vector<NativeEquation>* equations = nullptr;
      if (const auto* o = std::get_if<native::Observable>(&declaration)) {
        check_reference_list(o->expression, o->name);
      } else if (const auto* r = std::get_if<native::Relation>(&declaration)) {
        equations = &r->equations;
      } else if (const auto* i = std::get_if<native::Initial>(&declaration)) {
        equations = &i->equations;
      }
      if (equations == nullptr) continue;
      const std::string segment = native_declaration_segment(declaration);
      for (const NativeEquation& equation : *equations) {
        check_reference_list(equation.lhs, segment);
        check_reference_list(equation.rhs, segment);
      }
    }
  }

  void check_connections() {
    IdentitySet connected;
    for (const NativeDeclaration& declaration : document_.declarations) {
      const auto* connection = std::get_if<native::ConservingConnection>(&declaration);
      if (connection == nullptr) continue;
      const std::string segment = connection_path_segment(*connection);
      if (connection->ports.size() < 2) {
        record(segment, "conserving Connection requires at least two Ports");
      }
      IdentitySet seen;
      const void* physical = nullptr;
      for (const native::ConservingPort& port : connection->ports) {
        const void* identity = port.identity.address();
        if (!seen.insert(identity).second) {
          record(segment, fmt::format("conserving Connection repeats Port `{}`", port.name));
          continue;
        }
        const auto registered = ports_.find(identity);
        if (registered == ports_.end()) {
          record(segment,
                 fmt::format("conserving Connection references foreign or omitted Port `{}`",
                             port.name));
          continue;
        }
        if (!connected.insert(identity).second) {
          record(segment, fmt::format("conserving Port `{}` already belongs to another Connection",
                                      port.name));
        }
        const void* domain = registered->second->domain.identity.address();
        if (physical == nullptr) {
          physical = domain;
        } else if (domain != physical) {
          record(segment,
                 "conserving Connection requires Ports on the exact same draft-local scalar "
                 "physical Domain");
        }
      }
    }
  }

  const NativeModelDocument& document_;
  NativeDocumentScope scope_;
  std::vector<core::Diagnostic> diagnostics_;
  // Name -> kind word of the last declaration with that name.
  std::unordered_map<std::string, std::string_view> names_;
  IdentitySet spatial_;
  IdentitySet physical_;
  IdentitySet values_;  // Fields, Parameters and Observables
  std::unordered_map<const void*, const native::ConservingPort*> ports_;
};

}  // namespace

std::expected<void, std::vector<core::Diagnostic>> check_native_document(
    const NativeModelDocument& document) {
  std::vector<core::Diagnostic> diagnostics = DocumentChecker(document).run();
  if (diagnostics.empty()) return {};
  return std::unexpected(std::move(diagnostics));
}

}  // namespace zentar::lang
