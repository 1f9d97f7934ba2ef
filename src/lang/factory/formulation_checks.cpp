#include "lang/factory/formulation_checks.hpp"

#include <set>
#include <string_view>

#include "core/expected.hpp"

namespace zentar::lang {
namespace {

std::unexpected<AstConstructionError> fail(std::string_view message) {
  return std::unexpected(construction_error(std::string(message)));
}

AstCheck check_equations(const AstFormulationBinder& variant,
                         const std::vector<AstExpressionPair>& equations) {
  if (std::holds_alternative<formulation_binder::Harmonic>(variant)) {
    if (!equations.empty()) return fail("harmonic requests derive their amplitude equations");
    return {};
  }
  if (equations.empty()) return fail("Formulation requires an equality");
  for (const auto& [left, right] : equations) {
    ZT_TRY_VOID(validate_ast_expression(left));
    ZT_TRY_VOID(validate_ast_expression(right));
  }
  return {};
}

AstCheck check_harmonic(const formulation_binder::Harmonic& harmonic) {
  ZT_TRY_VOID(validate_ast_expression(harmonic.angular_frequency));
  for (const AstExcitation& excitation : harmonic.excitations) {
    ZT_TRY_VOID(check_identifier(excitation.input, "harmonic input"));
    ZT_TRY_VOID(validate_ast_expression(excitation.amplitude));
  }
  if (harmonic.amplitudes.empty()) return fail("harmonic request requires amplitude mappings");
  for (const AstAmplitudeMapping& mapping : harmonic.amplitudes) {
    ZT_TRY_VOID(check_identifier(mapping.unknown, "original harmonic unknown"));
    const AstFieldDeclaration& amplitude = mapping.amplitude;
    ZT_TRY_VOID(check_identifier(amplitude.name, "harmonic amplitude"));
    ZT_TRY_VOID(check_text_range(amplitude.range.start, amplitude.range.end));
    // Amplitudes are algebraic unknowns of the frequency domain.
    if (amplitude.role != FieldRole::Variable || amplitude.clock) {
      return fail("harmonic amplitude has no evolution role or clock");
    }
  }
  return {};
}

AstCheck check_finite(const formulation_binder::Finite& finite) {
  ZT_TRY_VOID(check_identifier(finite.space, "finite coordinate space"));
  if (finite.fields.empty()) return fail("finite Formulation requires a trial Field");
  for (const std::string& field : finite.fields) {
    ZT_TRY_VOID(check_identifier(field, "finite trial Field"));
  }
  std::set<std::string_view> seen{finite.space};
  for (const std::string& field : finite.fields) {
    if (!seen.insert(field).second) return fail("finite binders must be distinct");
  }
  return {};
}

AstCheck check_weak(const formulation_binder::Weak& weak) {
  if (weak.tests.empty()) return fail("weak Formulation requires a test");
  for (const AstTestFunction& test : weak.tests) {
    ZT_TRY_VOID(validate_ast_expression(test.dimension));
    ZT_TRY_VOID(check_identifier(test.name, "test function"));
    ZT_TRY_VOID(check_identifier(test.trial, "trial Field"));
    if (test.regularity) ZT_TRY_VOID(check_identifier(*test.regularity, "test regularity"));
    for (const std::string& boundary : test.zero_on) {
      ZT_TRY_VOID(check_identifier(boundary, "test boundary"));
    }
  }
  return {};
}

AstCheck check_interval(const formulation_binder::Interval& interval) {
  for (const std::string* name :
       {&interval.name, &interval.lower, &interval.upper, &interval.parent}) {
    ZT_TRY_VOID(check_identifier(*name, "interval binder"));
  }
  // The parent names an existing Domain; only the three binders are new names.
  if (interval.name == interval.lower || interval.name == interval.upper ||
      interval.lower == interval.upper) {
    return fail("interval binders must be distinct");
  }
  return {};
}

AstCheck check_variant(const AstFormulationBinder& variant) {
  return std::visit(
      [](const auto& data) -> AstCheck {
        using T = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<T, formulation_binder::Harmonic>) {
          return check_harmonic(data);
        } else if constexpr (std::is_same_v<T, formulation_binder::Finite>) {
          return check_finite(data);
        } else if constexpr (std::is_same_v<T, formulation_binder::Weak>) {
          return check_weak(data);
        } else {
          return check_interval(data);
        }
      },
      variant);
}

}  // namespace

AstResult<AstFormulation> build_formulation(FormulationHead head,
                                            std::vector<AstExpressionPair> equations,
                                            TextRange range) {
  ZT_TRY_VOID(check_equations(head.variant, equations));
  ZT_TRY_VOID(check_identifier(head.name, "Formulation"));
  if (head.relations.empty()) return fail("Formulation requires a Relation");
  for (const std::string& relation : head.relations) {
    ZT_TRY_VOID(check_identifier(relation, "Formulation Relation"));
  }
  ZT_TRY_VOID(check_variant(head.variant));
  ZT_TRY_VOID(check_text_range(range.start, range.end));
  return AstFormulation{AstComments{},
                        std::move(head.name),
                        std::move(head.variant),
                        std::move(head.relations),
                        std::move(equations),
                        std::nullopt,
                        range};
}

}  // namespace zentar::lang
