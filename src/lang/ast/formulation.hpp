#pragma once
// Authored formulations (form NAME for RELATION, ... { ... }) and top-level
// pure operators. The tree carries both for later stages without
// interpreting them; the only check of its own is the one of operator types.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/debug.hpp"
#include "core/expected.hpp"
#include "core/variant.hpp"
#include "lang/ast/comments.hpp"
#include "lang/ast/component_items.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/type.hpp"

namespace zentar::lang {

// LEFT = RIGHT
using AstExpressionPair = std::pair<AstExpression, AstExpression>;

// excitation INPUT = AMPLITUDE;
struct AstExcitation {
  std::string input;  // an original signal input of the Model
  AstExpression amplitude;
  friend bool operator==(const AstExcitation&, const AstExcitation&) = default;
};

// amplitude FIELD-DECLARATION for UNKNOWN;
struct AstAmplitudeMapping {
  AstFieldDeclaration amplitude;  // never with a clock
  std::string unknown;            // the original unknown it stands for
  friend bool operator==(const AstAmplitudeMapping&, const AstAmplitudeMapping&) = default;
};

// test NAME : DIMENSION for TRIAL [in REGULARITY] [zero_on B, ...];
struct AstTestFunction {
  std::string name;
  std::string trial;
  std::vector<std::string> zero_on;  // essential boundaries
  AstExpression dimension;
  std::optional<std::string> regularity;
  friend bool operator==(const AstTestFunction&, const AstTestFunction&) = default;
};

// gauge FIELD { reference L = R; compatibility L = R; }
struct AstGauge {
  std::string field;
  AstExpressionPair reference;
  AstExpressionPair compatibility;
  friend bool operator==(const AstGauge&, const AstGauge&) = default;
};

namespace formulation_binder {
// A harmonic response request; only the angular frequency of its three
// options is stored, the other two having one admissible value each.
struct Harmonic {
  AstExpression angular_frequency;
  std::vector<AstExcitation> excitations;
  std::vector<AstAmplitudeMapping> amplitudes;  // at least one
  friend bool operator==(const Harmonic&, const Harmonic&) = default;
};
// finite SPACE(FIELD, ...);
struct Finite {
  std::string space;
  std::vector<std::string> fields;  // at least one
  friend bool operator==(const Finite&, const Finite&) = default;
};
struct Weak {
  std::vector<AstTestFunction> tests;  // at least one, source order
  friend bool operator==(const Weak&, const Weak&) = default;
};
// interval NAME(LOWER, UPPER) on PARENT;
struct Interval {
  std::string name;
  std::string lower;
  std::string upper;
  std::string parent;
  friend bool operator==(const Interval&, const Interval&) = default;
};
}  // namespace formulation_binder

// Variant order is fixed.
using AstFormulationBinder = core::Variant<formulation_binder::Harmonic, formulation_binder::Finite,
                                           formulation_binder::Weak, formulation_binder::Interval>;

struct AstFormulation {
  AstComments metadata;
  std::string name;
  AstFormulationBinder binder;
  std::vector<std::string> relations;        // at least one, source order
  std::vector<AstExpressionPair> equations;  // empty for a harmonic request
  std::optional<AstGauge> gauge;             // always empty for a harmonic request
  TextRange range;
  friend bool operator==(const AstFormulation&, const AstFormulation&) = default;
};

// ---- pure operators ---------------------------------------------------------

namespace operator_type {
struct Type {
  AstType type;
  friend bool operator==(const Type&, const Type&) = default;
};
struct Scalar {
  friend bool operator==(const Scalar&, const Scalar&) = default;
};
// spatial[RANK]: the literal as written and its value.
struct Spatial {
  std::string rank_text;
  std::uint64_t rank = 0;
  TextRange rank_range;
  friend bool operator==(const Spatial&, const Spatial&) = default;
};
}  // namespace operator_type

using AstOperatorType =
    core::Variant<operator_type::Type, operator_type::Scalar, operator_type::Spatial>;

// input NAME : TYPE; each formal is its own metadata owner.
struct AstOperatorFormal {
  AstComments metadata;
  std::string name;
  AstOperatorType kind;
  TextRange range;  // `input` to the end of the type
  friend bool operator==(const AstOperatorFormal&, const AstOperatorFormal&) = default;
};

// [public|private] operator NAME(input X : T, ...) : R = BODY;
struct AstPureOperator {
  AstComments metadata;
  std::string name;
  std::vector<AstOperatorFormal> formals;  // at least one, source order
  AstOperatorType result;
  AstExpression body;
  TextRange range;  // from the visibility keyword, or `operator`, to the closing ";"
  bool is_public = false;
  friend bool operator==(const AstPureOperator&, const AstPureOperator&) = default;
};

// Type: rebuilt at its own range; Scalar: passes; Spatial: the rank range,
// then the written rank (an optional plus sign and decimal digits fitting in
// 64 bits), then that it encodes the stored rank.
AstCheck check_operator_type(const AstOperatorType& type);

void debug_write(core::DebugOut& out, const AstExcitation& value);
void debug_write(core::DebugOut& out, const AstAmplitudeMapping& value);
void debug_write(core::DebugOut& out, const AstTestFunction& value);
void debug_write(core::DebugOut& out, const AstGauge& value);
void debug_write(core::DebugOut& out, const formulation_binder::Harmonic& value);
void debug_write(core::DebugOut& out, const formulation_binder::Finite& value);
void debug_write(core::DebugOut& out, const formulation_binder::Weak& value);
void debug_write(core::DebugOut& out, const formulation_binder::Interval& value);
void debug_write(core::DebugOut& out, const AstFormulation& value);
void debug_write(core::DebugOut& out, const operator_type::Type& value);
void debug_write(core::DebugOut& out, const operator_type::Scalar& value);
void debug_write(core::DebugOut& out, const operator_type::Spatial& value);
void debug_write(core::DebugOut& out, const AstOperatorFormal& value);
void debug_write(core::DebugOut& out, const AstPureOperator& value);

// The alternatives' renderings are declared in lang, not beside the types:
// these let the core kit's containers and variants find them by argument.
namespace formulation_binder {
using lang::debug_write;
}  // namespace formulation_binder
namespace operator_type {
using lang::debug_write;
}  // namespace operator_type

}  // namespace zentar::lang

// Copy, move, destruction and == of these kinds are compiled once, in
// formulation.cpp.
namespace zentar {
extern template class core::Variant<
    lang::formulation_binder::Harmonic, lang::formulation_binder::Finite,
    lang::formulation_binder::Weak, lang::formulation_binder::Interval>;
extern template class core::Variant<lang::operator_type::Type, lang::operator_type::Scalar,
                                    lang::operator_type::Spatial>;
}  // namespace zentar
