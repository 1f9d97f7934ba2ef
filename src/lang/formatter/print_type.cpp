// Types, operand types of pure operators, port types, field declarations,
// index binders and the signatures of components and models.

#include <string>
#include <type_traits>
#include <variant>

#include "lang/ast/component_items.hpp"
#include "lang/formatter/printers.hpp"
#include "lang/lexer/token.hpp"

namespace zentar::lang {

namespace {

// The array extent binds at least as tightly as "+", so that a comparison,
// "and", "or", "not" or a conditional in it is parenthesised and cannot be
// taken for the closing ">".
constexpr std::uint8_t kArrayExtentMinimum = 9;

struct TypePrinter {
  FormatterState& state;

  void operator()(const type_kind::Named& k) {
    // `(integer)` is the named type `integer`; bare, it would be the scalar.
    const bool parenthesised = is_type_form_word(k.path.text);
    if (parenthesised) state.write('(');
    state.write(k.path.text);
    if (parenthesised) state.write(')');
  }
  void operator()(const type_kind::Coordinates& k) {
    state.write("coordinates<");
    print_type(state, *k.element);
    state.write(", ");
    print_basis(state, k.basis);
    state.write('>');
  }
  void operator()(const type_kind::Map& k) {
    state.write("map<");
    print_type(state, *k.element);
    state.write(", ");
    print_basis(state, k.source);
    state.write(", ");
    print_basis(state, k.target);
    state.write('>');
  }
  void operator()(const type_kind::Counts& k) {
    state.write("counts<");
    state.write(k.path.text);
    state.write('>');
  }
  void operator()(const type_kind::Index& k) {
    state.write("index<");
    state.write(k.path.text);
    state.write('>');
  }
  void operator()(const type_kind::Scalar& k) {
    switch (k.domain) {
      case core::ScalarDomain::Boolean:
        state.write("bool");
        return;
      case core::ScalarDomain::Integer:
        state.write("integer");
        return;
      case core::ScalarDomain::Complex:
        state.write("complex<");
        print_expression(state, k.dimension, 0);
        state.write('>');
        return;
      default:
        // A real scalar is written as its dimension alone.
        print_expression(state, k.dimension, 0);
        return;
    }
  }
  void operator()(const type_kind::Vector& k) {
    state.write("vector<");
    print_type(state, *k.element);
    state.write(", ");
    state.write(std::to_string(k.extent));
    state.write('>');
  }
  void operator()(const type_kind::Tensor& k) {
    state.write("tensor<");
    print_type(state, *k.element);
    for (const std::uint32_t extent : k.extents) {
      state.write(", ");
      state.write(std::to_string(extent));
    }
    state.write('>');
  }
  void operator()(const type_kind::Array& k) {
    state.write("array<");
    print_type(state, *k.element);
    state.write(", ");
    print_expression(state, k.extent, kArrayExtentMinimum);
    state.write('>');
  }
};

std::optional<std::string> clock_name(const std::optional<AstClockReference>& clock) {
  if (!clock) return std::nullopt;
  return clock->name;
}

struct SignatureEntryPrinter {
  FormatterState& state;

  void operator()(const signature_entry::Parameter& e) {
    print_parameter_declaration(state, e.value);
  }
  void operator()(const signature_entry::Support& e) {
    const AstSupportSlot& slot = e.value;
    print_keyword_name(state, "support", slot);
    state.write(": ");
    std::visit(
        [&](const auto& contract) {
          using C = std::decay_t<decltype(contract)>;
          if constexpr (std::is_same_v<C, support_contract::Interval>) {
            state.write("interval(");
            print_expression(state, contract.value, 0);
            state.write(')');
          } else if constexpr (std::is_same_v<C, support_contract::Volume>) {
            state.write("volume(ambient_dimension = ");
            state.write(std::to_string(contract.ambient_dimension));
            state.write(')');
          } else if constexpr (std::is_same_v<C, support_contract::Boundary>) {
            state.write("boundary(parent = ");
            state.write(contract.parent);
            state.write(')');
          } else {
            state.write("complete_exterior(parent = ");
            state.write(contract.parent);
            state.write(')');
          }
        },
        slot.contract);
  }
  void operator()(const signature_entry::Field& e) { print_field_declaration(state, e.value); }
  void operator()(const signature_entry::Clock& e) {
    print_keyword_name(state, "clock", e);
    state.write(": periodic");
  }
  void operator()(const signature_entry::Property& e) {
    print_keyword_name(state, "property", e);
    state.write(": ");
    state.write(e.contract.text);
  }
  // The grammar reads the regularity of an input or output where it reads
  // that of a field, so it is printed there too rather than lost.
  void operator()(const signature_entry::Input& e) {
    state.write("input ");
    print_field_tail(state, e.value, true);
  }
  void operator()(const signature_entry::Output& e) {
    state.write("output ");
    print_field_tail(state, e.value, true);
  }
  void operator()(const signature_entry::Port& e) {
    print_port_declaration(state, e.value, nullptr);
  }
  void operator()(const signature_entry::PortFamily& e) {
    print_port_declaration(state, e.value.port, &e.value.binder);
  }
};

// The record that carries the comment data of an entry and its range.
struct EntryOwner {
  const AstComments* metadata;
  TextRange range;
};

EntryOwner entry_owner(const AstSignatureEntry& entry) {
  return std::visit(
      [](const auto& e) -> EntryOwner {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, signature_entry::Clock> ||
                      std::is_same_v<E, signature_entry::Property>) {
          return EntryOwner{&e.metadata, e.range};
        } else if constexpr (std::is_same_v<E, signature_entry::PortFamily>) {
          return EntryOwner{&e.value.port.metadata, e.value.port.range};
        } else {
          return EntryOwner{&e.value.metadata, e.value.range};
        }
      },
      entry);
}

}  // namespace

void print_type(FormatterState& state, const AstType& type) {
  std::visit(TypePrinter{state}, type.kind);
}

void print_basis(FormatterState& state, const AstNominalReference& basis) {
  if (!basis.dual) {
    state.write(basis.path.text);
    return;
  }
  state.write("dual<");
  state.write(basis.path.text);
  state.write('>');
}

void print_operand_type(FormatterState& state, const AstOperatorType& type) {
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, operator_type::Type>) {
          print_type(state, k.type);
        } else if constexpr (std::is_same_v<K, operator_type::Scalar>) {
          state.write("scalar");
        } else {
          state.write("spatial[");
          state.write(std::to_string(k.rank));
          state.write(']');
        }
      },
      type);
}

void print_port_type(FormatterState& state, const AstPortInterface& port) {
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, port_interface::Signal>) {
          state.write(k.direction == AstSignalDirection::Input ? "signal input "
                                                               : "signal output ");
          print_type(state, k.type);
          print_optional_clause(state, "on", k.support);
          print_optional_clause(state, "at", k.clock);
        } else if constexpr (std::is_same_v<K, port_interface::ScalarPhysical>) {
          state.write(k.domain);
        } else if constexpr (std::is_same_v<K, port_interface::Connector>) {
          state.write(k.connector.text);
        } else {
          state.write(k.connector.text);
          state.write(" over ");
          state.write(k.boundary_support);
        }
      },
      port);
}

void print_regularity(FormatterState& state, SpatialRegularity regularity) {
  if (regularity == SpatialRegularity::Unspecified) return;
  state.write(" in ");
  state.write(source_token(regularity));
}

void print_parameter_declaration(FormatterState& state, const AstParameterDeclaration& parameter) {
  print_keyword_name(state, "parameter", parameter);
  state.write(": ");
  print_type(state, parameter.kind);
  if (parameter.value) {
    state.write(" = ");
    print_expression(state, *parameter.value, 0);
  }
}

void print_port_declaration(FormatterState& state, const AstPortDeclaration& port,
                            const AstFamilyBinder* binder) {
  print_keyword_name(state, "port", port);
  if (binder != nullptr) print_index_binder(state, *binder);
  state.write(": ");
  print_port_type(state, port.interface);
}

void print_field_tail(FormatterState& state, const AstFieldDeclaration& field, bool with_clock) {
  print_declared_name(state, field.name, field.metadata.notation);
  state.write(": ");
  print_type(state, field.kind);
  print_optional_clause(state, "on", field.support);
  print_regularity(state, field.spatial_regularity);
  if (with_clock) print_optional_clause(state, "at", clock_name(field.clock));
}

void print_field_declaration(FormatterState& state, const AstFieldDeclaration& field) {
  state.write(source_token(field.role));
  state.write(' ');
  print_field_tail(state, field, true);
}

void print_index_binder(FormatterState& state, const AstFamilyBinder& binder) {
  state.write('[');
  state.write(binder.member);
  state.write(" in ");
  state.write(binder.set.text);
  state.write(']');
}

void print_signature(FormatterState& state, std::span<const AstSignatureEntry> entries) {
  state.write('(');
  if (!entries.empty()) state.write('\n');
  for (const AstSignatureEntry& entry : entries) {
    const EntryOwner owner = entry_owner(entry);
    open_owner(state, *owner.metadata, owner.range);
    // Always two blanks, whatever the indentation of the body.
    state.write("  ");
    std::visit(SignatureEntryPrinter{state}, entry);
    state.write(",\n");
    close_owner(state);
  }
  state.write(')');
}

}  // namespace zentar::lang
