// Formulations: the named forms that close a component or model body.

#include <type_traits>
#include <variant>

#include "lang/formatter/printers.hpp"

namespace zentar::lang {

namespace {

void print_pair(FormatterState& state, const AstExpressionPair& pair) {
  print_expression(state, pair.first, 0);
  state.write(" = ");
  print_expression(state, pair.second, 0);
  state.write(";\n");
}

struct BinderPrinter {
  FormatterState& state;
  std::uint32_t indent;  // of the binder's lines

  void operator()(const formulation_binder::Harmonic& h) {
    state.indent(indent);
    state.write("harmonic(angular_frequency = ");
    print_expression(state, h.angular_frequency, 0);
    // The convention and the normalization have one admissible value each.
    state.write(", convention = negative_exponential, normalization = peak);\n");
    for (const AstExcitation& excitation : h.excitations) {
      state.indent(indent);
      state.write("excitation ");
      state.write(excitation.input);
      state.write(" = ");
      print_expression(state, excitation.amplitude, 0);
      state.write(";\n");
    }
    for (const AstAmplitudeMapping& mapping : h.amplitudes) {
      const AstFieldDeclaration& amplitude = mapping.amplitude;
      open_owner(state, amplitude.metadata, amplitude.range);
      state.indent(indent);
      state.write("amplitude ");
      // Amplitudes have no temporal activation.
      print_field_tail(state, amplitude, false);
      state.write(" for ");
      state.write(mapping.unknown);
      state.write(";\n");
      close_owner(state);
    }
  }
  void operator()(const formulation_binder::Finite& f) {
    state.indent(indent);
    state.write("finite ");
    state.write(f.space);
    state.write('(');
    print_names(state, f.fields);
    state.write(");\n");
  }
  void operator()(const formulation_binder::Weak& w) {
    for (const AstTestFunction& test : w.tests) {
      state.indent(indent);
      state.write("test ");
      state.write(test.name);
      state.write(": ");
      print_expression(state, test.dimension, 0);
      state.write(" for ");
      state.write(test.trial);
      if (test.regularity) {
        state.write(" in ");
        state.write(*test.regularity);
      }
      if (!test.zero_on.empty()) {
        state.write(" zero_on ");
        print_names(state, test.zero_on);
      }
      state.write(";\n");
    }
  }
  void operator()(const formulation_binder::Interval& i) {
    state.indent(indent);
    state.write("interval ");
    state.write(i.name);
    state.write('(');
    state.write(i.lower);
    state.write(", ");
    state.write(i.upper);
    state.write(") on ");
    state.write(i.parent);
    state.write(";\n");
  }
};

}  // namespace

void print_formulation(FormatterState& state, const AstFormulation& formulation,
                       std::uint32_t indent) {
  open_owner(state, formulation.metadata, formulation.range);
  state.indent(indent);
  print_keyword_name(state, "form", formulation);
  state.write(" for ");
  print_names(state, formulation.relations);
  state.write(" {\n");
  const std::uint32_t inner = indent + kNestedIndent;
  std::visit(BinderPrinter{state, inner}, formulation.binder);
  if (formulation.gauge) {
    state.indent(inner);
    state.write("gauge ");
    state.write(formulation.gauge->field);
    state.write(" {\n");
    state.indent(inner + kNestedIndent);
    state.write("reference ");
    print_pair(state, formulation.gauge->reference);
    state.indent(inner + kNestedIndent);
    state.write("compatibility ");
    print_pair(state, formulation.gauge->compatibility);
    state.indent(inner);
    state.write("}\n");
  }
  for (const AstExpressionPair& equation : formulation.equations) {
    state.indent(inner);
    print_pair(state, equation);
  }
  state.indent(indent);
  state.write("}\n");
  close_owner(state);
}

}  // namespace zentar::lang
