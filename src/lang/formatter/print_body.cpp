// Body definitions of components and models: one statement or block each,
// at the indentation the definition printer passes down.

#include <string>
#include <type_traits>
#include <variant>

#include "lang/ast/component_items.hpp"
#include "lang/ast/native_routines.hpp"
#include "lang/ast/relation.hpp"
#include "lang/formatter/printers.hpp"

namespace zentar::lang {

namespace {

// The comparison operands of "inequality(LEFT >= RIGHT)" bind more tightly
// than a comparison, so a comparison (or anything weaker) on either side is
// parenthesised instead of reading back as a chain of comparisons.
constexpr std::uint8_t kComparisonOperandMinimum = 8;

struct DefinitionPrinter {
  FormatterState& state;
  std::uint32_t indent;

  void begin() { state.indent(indent); }
  void equation(const AstEquation& e) {
    state.indent(indent + kNestedIndent);
    switch (e.kind) {
      case AstEquationKind::Inequality:
        state.write("inequality(");
        print_expression(state, e.lhs, kComparisonOperandMinimum);
        state.write(" >= ");
        print_expression(state, e.rhs, kComparisonOperandMinimum);
        state.write(')');
        break;
      case AstEquationKind::Complementarity:
        state.write("complementarity(");
        print_expression(state, e.lhs, 0);
        state.write(", ");
        print_expression(state, e.rhs, 0);
        state.write(')');
        break;
      case AstEquationKind::Equation:
      default:
        print_expression(state, e.lhs, 0);
        state.write(" = ");
        print_expression(state, e.rhs, 0);
        break;
    }
    state.write(";\n");
  }

  void close_block() {
    state.indent(indent);
    state.write("}\n");
  }

  void domain(const AstDomain& d) {
    begin();
    std::visit(
        [&](const auto& g) {
          using G = std::decay_t<decltype(g)>;
          if constexpr (std::is_same_v<G, domain_geometry::CoordinateProduct>) {
            print_keyword_name(state, "support", d);
            state.write(": product(");
            print_names(state, g.factors);
            state.write(')');
          } else {
            print_keyword_name(state, "domain", d);
            state.write(" = ");
            if constexpr (std::is_same_v<G, domain_geometry::PhysicalInterface>) {
              state.write("interface(");
              state.write(g.boundaries[0]);
              state.write(", ");
              state.write(g.boundaries[1]);
              state.write(')');
            } else if constexpr (std::is_same_v<G, domain_geometry::CartesianBox>) {
              state.write("box(");
              bool first = true;
              for (const auto& pair : g.bounds) {
                for (const AstCartesianBound* bound : {&pair.first, &pair.second}) {
                  if (!first) state.write(", ");
                  first = false;
                  if (const auto* p = std::get_if<cartesian_bound::Parameter>(bound)) {
                    state.write(p->name);
                  } else {
                    // The shortest positional decimal that reads back as the
                    // same binary64; both zeros are "0".
                    write_number_or_text(std::get<cartesian_bound::Literal>(*bound).value,
                                         state.output);
                  }
                }
              }
              state.write(')');
            } else if constexpr (std::is_same_v<G, domain_geometry::CartesianBoundary>) {
              state.write("boundary(");
              state.write(g.parent);
              state.write(", axis = ");
              state.write(std::to_string(g.axis));
              state.write(", side = ");
              state.write(source_token(g.side));
              state.write(')');
            } else {
              state.write("scalar_physical(across ");
              state.write(g.across);
              state.write(": ");
              print_type(state, g.across_type);
              state.write(", through ");
              state.write(g.through);
              state.write(": ");
              print_type(state, g.through_type);
              state.write(')');
            }
          }
        },
        d.geometry);
    state.write(";\n");
  }

  void index_set(const AstLet& l) {
    begin();
    print_named_definition(state, "indexset", l);
  }

  void let(const AstLet& l) {
    begin();
    print_keyword_name(state, "let", l);
    if (l.kind) {
      state.write(": ");
      print_type(state, *l.kind);
    }
    print_optional_clause(state, "on", l.support);
    print_optional_clause(state, "at", l.clock);
    state.write(" = ");
    print_expression(state, l.value, 0);
    state.write(";\n");
  }

  void coordinate(const AstLet& l) {
    if (!l.kind) state.internal_fault("coordinate dimension");
    if (!l.support) state.internal_fault("coordinate support");
    begin();
    print_keyword_name(state, "coordinate", l);
    state.write(": ");
    if (l.kind) print_type(state, *l.kind);
    state.write(" on ");
    if (l.support) state.write(*l.support);
    state.write(" from ");
    print_expression(state, l.value, 0);
    state.write(";\n");
  }

  void parameter(const AstParameterDeclaration& p) {
    begin();
    print_visibility(state, p.is_public);
    print_parameter_declaration(state, p);
    state.write(";\n");
  }

  // KEYWORD NAME: TYPE [on SUPPORT] = VALUE;
  template <class Node>
  void typed_value(std::string_view keyword, const Node& node,
                   const std::optional<std::string>& support) {
    begin();
    print_keyword_name(state, keyword, node);
    state.write(": ");
    print_type(state, node.kind);
    print_optional_clause(state, "on", support);
    state.write(" = ");
    print_expression(state, node.value, 0);
    state.write(";\n");
  }
  void model_parameter(const AstModelParameter& p) { typed_value("parameter", p, std::nullopt); }
  void observable(const AstObservable& o) { typed_value("observable", o, o.domain); }

  // `is_public` is false for a model port: models have no public items.
  void port(const AstPortDeclaration& p, const AstFamilyBinder* binder, bool is_public) {
    begin();
    print_visibility(state, is_public);
    print_port_declaration(state, p, binder);
    state.write(";\n");
  }

  void field(const AstFieldDeclaration& f) {
    begin();
    print_field_declaration(state, f);
    state.write(";\n");
  }

  void initial(const AstInitial& i) {
    begin();
    state.write("initial {\n");
    for (const AstEquation& e : i.equations) equation(e);
    close_block();
  }

  void clock(const AstClockDomain& c) {
    begin();
    print_keyword_name(state, "clock", c);
    state.write(" = periodic(");
    print_expression(state, c.period, 0);
    state.write(", phase = ");
    print_expression(state, c.phase, 0);
    state.write(");\n");
  }

  void event(const AstEvent& e) {
    begin();
    print_keyword_name(state, "event", e);
    state.write(" = crossing(");
    print_expression(state, e.guard, 0);
    state.write(", direction = ");
    state.write(source_token(e.direction));
    // Priorities are signed: the sign is printed with the digits.
    if (e.priority != 0) {
      state.write(", priority = ");
      state.write(std::to_string(e.priority));
    }
    state.write(");\n");
  }

  void law(const AstRelation& r, const AstLawTerms& terms) {
    if (!r.support) state.internal_fault("Law owns source support");
    begin();
    print_keyword_name(state, "law", r);
    state.write(" on ");
    if (r.support) state.write(*r.support);
    state.write(" {\n");
    const auto term = [&](std::string_view word, const AstExpression& value) {
      state.indent(indent + kNestedIndent);
      state.write(word);
      state.write(' ');
      print_expression(state, value, 0);
      state.write(";\n");
    };
    if (terms.storage) term("storage", *terms.storage);
    term("flux", terms.flux);
    term("source", terms.source);
    close_block();
  }

  void relation(const AstRelation& r, const AstFamilyBinder* binder) {
    const auto* equations = std::get_if<relation_body::Equations>(&r.body);
    if (equations == nullptr) {
      if (binder == nullptr) {
        law(r, *std::get<relation_body::Law>(r.body).terms);
        return;
      }
      state.internal_fault("ordinary Relation body");
    }
    begin();
    print_keyword_name(state, "relation", r);
    if (binder != nullptr) print_index_binder(state, *binder);
    print_optional_clause(state, "on", r.support);
    if (r.clock) print_optional_clause(state, "at", r.clock->name);
    state.write(" {\n");
    if (equations != nullptr) {
      for (const AstEquation& e : equations->equations) equation(e);
    }
    close_block();
  }

  void connection(const AstConnection& c) {
    begin();
    state.write("connect ");
    if (c.kind == AstConnectionKind::SpatialPeriodic) {
      state.write("periodic ");
    } else if (c.binder) {
      print_index_binder(state, *c.binder);
      state.write(' ');
    }
    if (c.kind == AstConnectionKind::Signal && !c.endpoints.empty()) {
      print_expression(state, c.endpoints.front(), 0);
      state.write(" -> ");
      print_expression_list(state, std::span(c.endpoints).subspan(1));
    } else {
      print_expression_list(state, c.endpoints);
    }
    state.write(";\n");
  }

  void boundary_connection(const AstBoundaryConnection& c) {
    begin();
    state.write("connect");
    if (c.kind == AstConnectionKind::SpatialPeriodic) state.write(" periodic");
    if (c.binder) {
      state.write(' ');
      print_index_binder(state, *c.binder);
    }
    state.write(' ');
    print_joined(state, c.endpoints, [&](const AstBoundaryEndpoint& endpoint) {
      state.write(endpoint.port.text);
      if (endpoint.selector) {
        state.write('[');
        state.write(endpoint.selector->member);
        state.write(" = ");
        state.write(endpoint.selector->target);
        state.write(']');
      }
    });
    state.write(";\n");
  }

  void instance(const AstInstance& i) {
    begin();
    print_keyword_name(state, "instance", i);
    if (i.binder) print_index_binder(state, *i.binder);
    state.write(": ");
    state.write(i.target.text);
    state.write('(');
    print_joined(state, i.bindings, [&](const AstNamedArgument& binding) {
      open_owner(state, binding.metadata, binding.range);
      state.write(binding.name);
      state.write(" = ");
      print_expression(state, *binding.value, 0);
      close_owner(state);
    });
    state.write(");\n");
  }
};

template <class D, class... Options>
constexpr bool is_one_of = (std::is_same_v<D, Options> || ...);

// The record that carries an item's comment data: a family repeats a port
// or relation, which owns it.
const AstComments& item_metadata(const AstPortFamily& v) {
  return v.port.metadata;
}
const AstComments& item_metadata(const AstRelationFamily& v) {
  return v.relation.metadata;
}
template <class V>
const AstComments& item_metadata(const V& v) {
  return v.metadata;
}
TextRange item_range(const AstPortFamily& v) {
  return v.port.range;
}
TextRange item_range(const AstRelationFamily& v) {
  return v.relation.range;
}
template <class V>
TextRange item_range(const V& v) {
  return v.range;
}

// One body item of either family; the two families share every payload
// printer and differ only in which kinds exist and in public flags.
template <class D>
void print_body_item(DefinitionPrinter& p, const D& d) {
  const auto& v = d.value;
  open_owner(p.state, item_metadata(v), item_range(v));
  if constexpr (is_one_of<D, declaration::Domain, model_item::Domain>) {
    p.domain(v);
  } else if constexpr (is_one_of<D, declaration::IndexSet, model_item::IndexSet>) {
    p.index_set(v);
  } else if constexpr (is_one_of<D, declaration::Let, model_item::Let>) {
    p.let(v);
  } else if constexpr (is_one_of<D, declaration::Coordinate, model_item::Coordinate>) {
    p.coordinate(v);
  } else if constexpr (std::is_same_v<D, declaration::Parameter>) {
    p.parameter(v);
  } else if constexpr (std::is_same_v<D, model_item::Parameter>) {
    p.model_parameter(v);
  } else if constexpr (is_one_of<D, declaration::Observable, model_item::Observable>) {
    p.observable(v);
  } else if constexpr (std::is_same_v<D, declaration::Port>) {
    p.port(v, nullptr, v.is_public);
  } else if constexpr (std::is_same_v<D, model_item::Port>) {
    p.port(v, nullptr, false);
  } else if constexpr (std::is_same_v<D, declaration::PortFamily>) {
    p.port(v.port, &v.binder, v.port.is_public);
  } else if constexpr (is_one_of<D, declaration::Field, model_item::Field>) {
    p.field(v);
  } else if constexpr (is_one_of<D, declaration::Initial, model_item::Initial>) {
    p.initial(v);
  } else if constexpr (is_one_of<D, declaration::Clock, model_item::Clock>) {
    p.clock(v);
  } else if constexpr (is_one_of<D, declaration::Event, model_item::Event>) {
    p.event(v);
  } else if constexpr (is_one_of<D, declaration::Relation, model_item::Relation>) {
    p.relation(v, nullptr);
  } else if constexpr (is_one_of<D, declaration::RelationFamily, model_item::RelationFamily>) {
    p.relation(v.relation, &v.binder);
  } else if constexpr (is_one_of<D, declaration::Connection, model_item::Connection>) {
    p.connection(v);
  } else if constexpr (is_one_of<D, declaration::BoundaryConnection,
                                 model_item::BoundaryConnection>) {
    p.boundary_connection(v);
  } else {
    static_assert(is_one_of<D, declaration::Instance, model_item::Instance>);
    p.instance(v);
  }
  close_owner(p.state);
}

}  // namespace

void print_component_definition(FormatterState& state, const AstDeclaration& item,
                                std::uint32_t indent) {
  DefinitionPrinter p{state, indent};
  std::visit([&](const auto& d) { print_body_item(p, d); }, item);
}

void print_model_definition(FormatterState& state, const AstModelItem& item, std::uint32_t indent) {
  DefinitionPrinter p{state, indent};
  std::visit([&](const auto& d) { print_body_item(p, d); }, item);
}

}  // namespace zentar::lang
