#include "lang/ast/native_bridge.hpp"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lang/ast/body_items.hpp"
#include "lang/ast/decimal.hpp"
#include "lang/ast/native_expression.hpp"
#include "lang/ast/nominal.hpp"
#include "lang/ast/value_projection.hpp"

namespace zentar::lang {
namespace {

std::unexpected<core::Diagnostic> internal(std::string_view what) {
  return std::unexpected(core::new_error_diagnostic("ZT0002", what));
}

// Unwraps a factory result; a refusal on a checked document is a fault of
// the checks or the factory, reported as `what`.
template <class R>
core::Expected<typename std::decay_t<R>::value_type> expect(R&& result, std::string_view what) {
  if (!result) return internal(what);
  return std::move(*result);
}

class Bridge {
 public:
  explicit Bridge(const NativeModelDocument& document) : document_(document), scope_(document) {}

  core::Expected<AstModuleState> run() {
    body_.reserve(document_.declarations.size());
    for (const NativeDeclaration& declaration : document_.declarations) {
      ZT_TRY_VOID(convert(declaration));
    }
    const TextRange model_range = next(core::GraphPath{{document_.name}});
    AstModelDefinition model;
    model.name = document_.name;
    model.body = std::move(body_);
    model.range = model_range;
    model.is_public = true;
    std::vector<AstModelDefinition> models;
    models.push_back(std::move(model));
    AstDocument tree =
        ZT_TRY(expect(new_document_from_definitions(std::move(enums_), {}, {}, std::move(models)),
                      "native model document"));
    tree.spaces = std::move(spaces_);

    AstModuleState state;
    state.document = std::make_shared<const AstDocument>(std::move(tree));
    state.names = std::make_shared<const NameRegistry>(std::move(names_));
    state.source_map = std::make_shared<const ModuleSourceMap>(std::move(table_.paths));
    return state;
  }

 private:
  TextRange next(const core::GraphPath& path) {
    return assign_synthetic_range(table_.next, path, table_.paths);
  }

  core::Expected<AstType> type_of(const core::ValueType& type) {
    return bridge_draft_value_type(type, path_, table_, scope_, scope_);
  }

  core::Expected<AstExpression> expression_of(const NativeExpression& expression,
                                              std::string_view what) {
    return expect(checked_ast_from_native(expression, path_, table_, scope_), what);
  }

  core::Expected<std::vector<AstEquation>> equations_of(
      const std::vector<NativeEquation>& equations) {
    std::vector<AstEquation> converted;
    converted.reserve(equations.size());
    for (const NativeEquation& equation : equations) {
      AstExpression lhs = ZT_TRY(expression_of(equation.lhs, "validated native expression scope"));
      AstExpression rhs = ZT_TRY(expression_of(equation.rhs, "validated native expression scope"));
      converted.push_back(
          AstEquation{std::move(lhs), std::move(rhs), range_, AstEquationKind::Equation});
    }
    return converted;
  }

  void register_name(const std::string& name, const NominalIdentity& identity, NominalKind kind) {
    names_.entries[name] = NameEntry{identity, static_cast<std::uint8_t>(kind)};
  }

  core::Expected<void> convert(const NativeDeclaration& declaration) {
    const bool named = native_declaration_name(declaration).has_value();
    if (!named && !std::holds_alternative<native::Initial>(declaration) &&
        !std::holds_alternative<native::ConservingConnection>(declaration)) {
      return internal("internal error: entered unreachable code: named declaration");
    }
    path_ = core::GraphPath{{document_.name, native_declaration_segment(declaration)}};
    range_ = next(path_);
    return std::visit([this](const auto& d) { return convert_kind(d); }, declaration);
  }

  core::Expected<void> convert_kind(const native::Enum& e) {
    std::vector<NamePath> tags;
    tags.reserve(e.members.size());
    for (const std::string& member : e.members) {
      const std::string_view text = member;
      auto tag = ZT_TRY(expect(checked_name_path(std::span(&text, 1), range_), "checked enum tag"));
      tags.push_back(std::move(tag));
    }
    auto checked_enum = ZT_TRY(
        expect(new_enum(e.name, std::move(tags), range_, false), "checked enum declaration"));
    enums_.push_back(std::move(checked_enum));
    register_name(e.name, e.identity, NominalKind::Enum);
    return {};
  }

  core::Expected<void> convert_kind(const native::FiniteSpace& s) {
    std::optional<AstResult<AstLet>> space;
    if (!s.factors) {
      space = new_finite_space(s.name, s.labels, range_, false);
    } else {
      std::vector<NamePath> factors;
      for (const core::FiniteBasis* factor : {&s.factors->first, &s.factors->second}) {
        if (factor->second) return internal("atomic factor");
        std::optional<NamePath> name =
            nominal_declaration_name(document_, factor->space.ulid, NominalKind::FiniteSpace);
        if (!name) return internal("validated factor scope");
        factors.push_back(std::move(*name));
      }
      space =
          new_finite_product(s.name, std::move(factors[0]), std::move(factors[1]), range_, false);
    }
    auto checked_space = ZT_TRY(expect(std::move(*space), "checked finite space"));
    spaces_.push_back(std::move(checked_space));
    register_name(s.name, s.identity, NominalKind::FiniteSpace);
    return {};
  }

  core::Expected<void> convert_kind(const native::IndexSet& i) {
    register_name(i.name, i.identity, NominalKind::IndexSet);
    DecimalLiteral extent =
        ZT_TRY(expect(parse_exact_decimal(std::to_string(i.extent)), "bounded extent"));
    AstLet set = ZT_TRY(expect(
        new_index_set(i.name, make_expression(expr::Number{std::move(extent)}, range_), range_),
        "checked index set"));
    body_.emplace_back(model_item::IndexSet{std::move(set)});
    return {};
  }

  core::Expected<void> convert_kind(const native::SpatialDomain& d) {
    const DomainObject& domain = *d.domain;
    AstDomainGeometry geometry;
    if (!domain.is_boundary) {
      domain_geometry::CartesianBox box;
      box.bounds.reserve(domain.bounds.size());
      for (const auto& [lower, upper] : domain.bounds) {
        box.bounds.emplace_back(cartesian_bound::Literal{lower, TextRange{0, 0}},
                                cartesian_bound::Literal{upper, TextRange{0, 0}});
      }
      geometry = std::move(box);
    } else {
      if (!domain.parent) return internal("boundary Domain without its parent");
      geometry = domain_geometry::CartesianBoundary{domain.parent->name, domain.axis, domain.side};
    }
    body_.emplace_back(model_item::Domain{AstDomain{{}, domain.name, std::move(geometry), range_}});
    return {};
  }

  core::Expected<void> convert_kind(const native::PhysicalDomain& p) {
    AstType across = ZT_TRY(type_of(p.across_type));
    AstType through = ZT_TRY(type_of(p.through_type));
    body_.emplace_back(model_item::Domain{
        AstDomain{{},
                  p.name,
                  domain_geometry::ScalarPhysical{p.across_name, std::move(across), p.through_name,
                                                  std::move(through)},
                  range_}});
    return {};
  }

  core::Expected<void> convert_kind(const native::Field& f) {
    AstFieldDeclaration field;
    field.name = f.name;
    if (f.domain) field.support = f.domain->name;
    field.role = f.role;
    field.spatial_regularity = f.spatial_regularity;
    field.kind = ZT_TRY(type_of(f.value_type));
    field.range = range_;
    body_.emplace_back(model_item::Field{std::move(field)});
    return {};
  }

  core::Expected<void> convert_kind(const native::Parameter& p) {
    AstType kind = ZT_TRY(type_of(p.value.value_type));
    std::optional<NamePath> frame;
    if (p.frame) frame = name_path_from_segment(p.frame->name, range_);
    AstExpression value = ZT_TRY(expect(
        project_value_literal(p.value, frame ? &*frame : nullptr, range_, scope_, scope_, scope_),
        "validated native Parameter projection"));
    body_.emplace_back(model_item::Parameter{
        AstModelParameter{{}, p.name, std::move(kind), std::move(value), range_}});
    return {};
  }

  core::Expected<void> convert_kind(const native::Observable& o) {
    AstType kind = ZT_TRY(type_of(o.value_type));
    AstExpression value =
        ZT_TRY(expression_of(o.expression, "validated native Observable expression"));
    std::optional<std::string> support;
    if (o.output_support) support = o.output_support->name;
    AstObservable observable = ZT_TRY(expect(
        new_observable(o.name, std::move(kind), std::move(support), std::move(value), range_),
        "validated native Observable projection"));
    body_.emplace_back(model_item::Observable{std::move(observable)});
    return {};
  }

  core::Expected<void> convert_kind(const native::ConservingPort& port) {
    AstPortDeclaration declaration;
    declaration.name = port.name;
    declaration.interface = port_interface::ScalarPhysical{port.domain.name};
    declaration.range = range_;
    body_.emplace_back(model_item::Port{std::move(declaration)});
    return {};
  }

  core::Expected<void> convert_kind(const native::Relation& r) {
    AstRelation relation;
    relation.name = r.name;
    if (r.domain) relation.support = r.domain->name;
    auto equations = ZT_TRY(equations_of(r.equations));
    relation.body = relation_body::Equations{std::move(equations)};
    relation.range = range_;
    body_.emplace_back(model_item::Relation{std::move(relation)});
    return {};
  }

  core::Expected<void> convert_kind(const native::Initial& i) {
    auto equations = ZT_TRY(equations_of(i.equations));
    body_.emplace_back(model_item::Initial{AstInitial{{}, std::move(equations), range_}});
    return {};
  }

  core::Expected<void> convert_kind(const native::ConservingConnection& c) {
    AstConnection connection;
    connection.endpoints.reserve(c.ports.size());
    for (const native::ConservingPort& port : c.ports) {
      connection.endpoints.push_back(make_expression(expr::Name{port.name}, range_));
    }
    connection.range = range_;
    connection.kind = AstConnectionKind::Conserving;
    body_.emplace_back(model_item::Connection{std::move(connection)});
    return {};
  }

  const NativeModelDocument& document_;
  NativeDocumentScope scope_;
  SyntheticSourceMap table_;
  NameRegistry names_;
  std::vector<AstModelItem> body_;
  std::vector<AstEnum> enums_;
  std::vector<AstLet> spaces_;
  // The declaration being converted.
  core::GraphPath path_;
  TextRange range_;
};

}  // namespace

core::Expected<AstModuleState> bridge_native_document(NativeModelDocument document) {
  return Bridge(document).run();
}

}  // namespace zentar::lang
