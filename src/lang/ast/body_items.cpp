#include "lang/ast/body_items.hpp"

#include <utility>

#include "core/expected.hpp"
#include "lang/ast/component_items.hpp"
#include "lang/ast/port.hpp"

namespace zentar::lang {
namespace {

std::unexpected<AstConstructionError> fail(std::string_view message) {
  return std::unexpected(construction_error(std::string(message)));
}

AstCheck check_range(TextRange range) {
  ZT_TRY_VOID(check_text_range(range.start, range.end));
  return {};
}

AstCheck check_optional_identifier(const std::optional<std::string>& text, std::string_view role) {
  if (text) ZT_TRY_VOID(check_identifier(*text, role));
  return {};
}

// Both sides, then the condition's own range.
AstCheck check_condition(const AstEquation& equation) {
  ZT_TRY_VOID(validate_ast_expression(equation.lhs, 1));
  ZT_TRY_VOID(validate_ast_expression(equation.rhs, 1));
  return check_range(equation.range);
}

AstCheck check_condition_count(std::size_t count) {
  if (count > kMaxRelationConditions) return fail("relation exceeds the 256-condition limit");
  return {};
}

AstResult<std::vector<AstEquation>> authored_conditions(std::vector<AuthoredCondition> conditions,
                                                        TextRange range) {
  std::vector<AstEquation> equations;
  equations.reserve(conditions.size());
  for (AuthoredCondition& condition : conditions) {
    const AstEquationKind kind = ZT_TRY(condition_kind_from_text(condition.kind));
    auto equation =
        ZT_TRY(new_equation(kind, std::move(condition.lhs), std::move(condition.rhs), range));
    equations.push_back(std::move(equation));
  }
  return equations;
}

}  // namespace

// ---- factories --------------------------------------------------------------

AstResult<AstObservable> new_observable(std::string name, AstType kind,
                                        std::optional<std::string> domain, AstExpression value,
                                        TextRange range) {
  ZT_TRY_VOID(validate_ast_expression(value, 1));
  ZT_TRY_VOID(check_identifier(name, "Observable"));
  ZT_TRY_VOID(check_optional_identifier(domain, "Observable output support"));
  ZT_TRY_VOID(check_range(range));
  return AstObservable{AstComments{},     std::move(name),  std::move(kind),
                       std::move(domain), std::move(value), range};
}

AstResult<AstLet> new_let_alias(std::string name, std::optional<AstType> kind,
                                std::optional<std::string> support,
                                std::optional<std::string> clock, AstExpression value,
                                TextRange range) {
  ZT_TRY_VOID(validate_ast_expression(value, 1));
  ZT_TRY_VOID(check_identifier(name, "let alias"));
  ZT_TRY_VOID(check_optional_identifier(support, "let support assertion"));
  ZT_TRY_VOID(check_optional_identifier(clock, "let activation assertion"));
  ZT_TRY_VOID(check_range(range));
  return AstLet{AstComments{},
                std::move(name),
                std::move(kind),
                std::move(support),
                std::move(clock),
                std::move(value),
                range,
                std::nullopt,
                false};
}

AstResult<AstLet> new_coordinate(std::string name, std::optional<AstType> kind,
                                 std::optional<std::string> support, AstExpression factor,
                                 TextRange range) {
  AstLet coordinate = ZT_TRY(new_let_alias(std::move(name), std::move(kind), std::move(support),
                                           std::nullopt, std::move(factor), range));
  ZT_TRY_VOID(check_coordinate_factor(coordinate));
  return coordinate;
}

AstResult<AstEquation> new_equation(AstEquationKind kind, AstExpression lhs, AstExpression rhs,
                                    TextRange range) {
  AstEquation equation{std::move(lhs), std::move(rhs), range, kind};
  ZT_TRY_VOID(check_condition(equation));
  return equation;
}

AstResult<AstEquation> new_equality(AstExpression lhs, AstExpression rhs, TextRange range) {
  return new_equation(AstEquationKind::Equation, std::move(lhs), std::move(rhs), range);
}

AstResult<AstInitial> new_initial(std::vector<AstEquation> equations, TextRange range) {
  if (equations.empty()) return fail("initial requires at least one equation");
  for (const AstEquation& equation : equations) {
    // The kind is refused before the sides of the same condition are looked at.
    if (equation.kind != AstEquationKind::Equation) {
      return fail("initial blocks admit only equality conditions");
    }
    ZT_TRY_VOID(check_condition(equation));
  }
  ZT_TRY_VOID(check_range(range));
  return AstInitial{AstComments{}, std::move(equations), range};
}

AstResult<AstRelationFamily> new_relation_family(AstRelation relation, AstFamilyBinder binder) {
  ZT_TRY_VOID(check_family_binder(binder));
  ZT_TRY_VOID(check_range(relation.range));
  const auto* body = std::get_if<relation_body::Equations>(&relation.body);
  if (body == nullptr) return fail("Law families require explicit supported elaboration");
  for (const AstEquation& equation : body->equations) ZT_TRY_VOID(check_condition(equation));
  return AstRelationFamily{std::move(relation), std::move(binder)};
}

AstResult<AstRelation> checked_relation(std::string name, std::optional<std::string> clock,
                                        std::optional<std::string> domain,
                                        std::vector<AstEquation> equations, TextRange range) {
  if (equations.empty()) return fail("a Relation requires at least one equation");
  ZT_TRY_VOID(check_optional_identifier(clock, "periodic Clock"));
  ZT_TRY_VOID(check_optional_identifier(domain, "Relation Domain"));
  for (const AstEquation& equation : equations) ZT_TRY_VOID(check_condition(equation));
  ZT_TRY_VOID(check_identifier(name, "Relation"));
  ZT_TRY_VOID(check_range(range));
  std::optional<AstClockReference> reference;
  std::optional<TextRange> clock_range;
  if (clock) {
    reference = AstClockReference{std::move(*clock)};
    clock_range = range;
  }
  return AstRelation{AstComments{},
                     std::move(name),
                     std::move(reference),
                     std::move(domain),
                     relation_body::Equations{std::move(equations)},
                     range,
                     clock_range};
}

AstResult<AstFamilyBinder> checked_boundary_family(std::string member, std::string set,
                                                   TextRange range) {
  ZT_TRY_VOID(check_identifier(member, "boundary family member"));
  ZT_TRY_VOID(check_identifier(set, "boundary family support set"));
  NamePath path = name_path_from_segment(std::move(set), range);
  ZT_TRY_VOID(check_range(range));
  return AstFamilyBinder{std::move(member), std::move(path), range};
}

// ---- source words of the authoring layer -------------------------------------

AstResult<AstCrossingDirection> crossing_direction_from_text(std::string_view text) {
  if (text == "any") return AstCrossingDirection::Any;
  if (text == "rising") return AstCrossingDirection::Rising;
  if (text == "falling") return AstCrossingDirection::Falling;
  return fail("invalid crossing direction");
}

AstResult<AstEquationKind> condition_kind_from_text(std::string_view text) {
  if (text == "equality") return AstEquationKind::Equation;
  if (text == "inequality") return AstEquationKind::Inequality;
  if (text == "complementarity") return AstEquationKind::Complementarity;
  return fail("unknown mathematical condition kind");
}

// ---- authored Component body items -------------------------------------------

AstResult<AstDeclaration> new_authored_observable(std::string name, AstType kind,
                                                  std::optional<std::string> domain,
                                                  AstExpression value, std::uint32_t ordinal) {
  auto observable = ZT_TRY(new_observable(std::move(name), std::move(kind), std::move(domain),
                                          std::move(value), ordinal_range(ordinal)));
  return declaration::Observable{std::move(observable)};
}

AstResult<AstDeclaration> new_authored_alias(std::string name, std::optional<AstType> kind,
                                             std::optional<std::string> support,
                                             std::optional<std::string> clock, AstExpression value,
                                             std::uint32_t ordinal) {
  auto let_alias =
      ZT_TRY(new_let_alias(std::move(name), std::move(kind), std::move(support), std::move(clock),
                           std::move(value), ordinal_range(ordinal)));
  return declaration::Let{std::move(let_alias)};
}

AstResult<AstDeclaration> new_authored_coordinate(std::string name, AstType kind,
                                                  std::string support, AstExpression factor,
                                                  std::uint32_t ordinal) {
  auto coordinate = ZT_TRY(new_coordinate(std::move(name), std::move(kind), std::move(support),
                                          std::move(factor), ordinal_range(ordinal)));
  return declaration::Coordinate{std::move(coordinate)};
}

AstResult<AstDeclaration> new_authored_initial(
    std::vector<std::pair<AstExpression, AstExpression>> equations, std::uint32_t ordinal) {
  if (equations.size() > kMaxInitialEquations) {
    return fail("initial equation count exceeds declaration limit");
  }
  const TextRange range = ordinal_range(ordinal);
  std::vector<AstEquation> conditions;
  conditions.reserve(equations.size());
  for (auto& [lhs, rhs] : equations) {
    auto equality = ZT_TRY(new_equality(std::move(lhs), std::move(rhs), range));
    conditions.push_back(std::move(equality));
  }
  auto initial = ZT_TRY(new_initial(std::move(conditions), range));
  return declaration::Initial{std::move(initial)};
}

AstResult<AstDeclaration> new_authored_relation(std::string name,
                                                std::optional<std::string> support,
                                                std::optional<std::string> clock,
                                                std::vector<AuthoredCondition> conditions,
                                                std::uint32_t ordinal) {
  ZT_TRY_VOID(check_condition_count(conditions.size()));
  const TextRange range = ordinal_range(ordinal);
  std::vector<AstEquation> equations = ZT_TRY(authored_conditions(std::move(conditions), range));
  auto relation = ZT_TRY(checked_relation(std::move(name), std::move(clock), std::move(support),
                                          std::move(equations), range));
  return declaration::Relation{std::move(relation)};
}

AstResult<AstDeclaration> new_authored_boundary_relation(std::string name, std::string member,
                                                         std::string set,
                                                         std::vector<AuthoredCondition> conditions,
                                                         std::uint32_t ordinal) {
  ZT_TRY_VOID(check_condition_count(conditions.size()));
  const TextRange range = ordinal_range(ordinal);
  AstFamilyBinder binder = ZT_TRY(checked_boundary_family(member, std::move(set), range));
  std::vector<AstEquation> equations = ZT_TRY(authored_conditions(std::move(conditions), range));
  AstRelation relation = ZT_TRY(checked_relation(std::move(name), std::nullopt, std::move(member),
                                                 std::move(equations), range));
  auto relation_family = ZT_TRY(new_relation_family(std::move(relation), std::move(binder)));
  return declaration::RelationFamily{std::move(relation_family)};
}

AstResult<AstDeclaration> new_authored_law(std::string name, std::string support,
                                           std::optional<AstExpression> storage, AstExpression flux,
                                           AstExpression source, std::uint32_t ordinal) {
  if (storage) ZT_TRY_VOID(validate_ast_expression(*storage, 1));
  ZT_TRY_VOID(validate_ast_expression(flux, 1));
  ZT_TRY_VOID(validate_ast_expression(source, 1));
  ZT_TRY_VOID(check_identifier(name, "Law"));
  ZT_TRY_VOID(check_identifier(support, "Law support"));
  const TextRange range = ordinal_range(ordinal);
  ZT_TRY_VOID(check_range(range));
  AstLawTerms terms{std::move(storage), std::move(flux), std::move(source)};
  return declaration::Relation{
      AstRelation{AstComments{}, std::move(name), std::nullopt, std::move(support),
                  relation_body::Law{core::Box<AstLawTerms>(std::move(terms))}, range, std::nullopt}};
}

AstResult<AstDeclaration> new_authored_event(std::string name, AstExpression guard,
                                             std::string_view direction, std::int64_t priority,
                                             std::uint32_t ordinal) {
  const AstCrossingDirection crossing = ZT_TRY(crossing_direction_from_text(direction));
  ZT_TRY_VOID(validate_ast_expression(guard, 1));
  ZT_TRY_VOID(check_identifier(name, "event name"));
  const TextRange range = ordinal_range(ordinal);
  ZT_TRY_VOID(check_range(range));
  return declaration::Event{
      AstEvent{AstComments{}, std::move(name), std::move(guard), crossing, priority, range}};
}

}  // namespace zentar::lang
