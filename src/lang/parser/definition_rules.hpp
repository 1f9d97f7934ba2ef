#pragma once
// Grammar rules of definitions: model declarations, signatures with their
// support contracts, the body declarations that model and component bodies
// share (Domains, ClockDomains, events, index sets, Parameters, Observables,
// coordinates, aliases, Fields), Ports, Connections, instances and the
// component body item dispatcher. Every rule returns nothing after exactly
// one recorded syntax error (except two endpoint-count messages of
// parse_connection, which are recorded while the Connection is still
// returned); recovery belongs to the body and top-level loops.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "lang/ast/compile_time.hpp"
#include "lang/ast/component_items.hpp"
#include "lang/ast/document.hpp"
#include "lang/ast/formulation.hpp"
#include "lang/ast/port.hpp"
#include "lang/ast/relation.hpp"
#include "lang/parser/parser.hpp"

namespace zentar::lang {

// Body items are several hundred bytes each and slow to move, so a body
// starts with room for a typical count instead of regrowing from one.
inline constexpr std::size_t kReservedBodyItems = 8;

// ---- signatures -------------------------------------------------------------

// "(" entry, ... ")" after a definition name; "()" is an empty list and a
// comma after the last entry is accepted.
std::optional<std::vector<AstSignatureEntry>> parse_signature(Parser& parser);

// input NAME: VALUE-CLASS, one formal of a pure operator.
std::optional<AstOperatorFormal> parse_operator_formal(Parser& parser);

// ---- model declarations -----------------------------------------------------

// model NAME (SIGNATURE) { DECLARATION... FORM... }. `start` is the start of
// the visibility keyword, else of "model". Once the "{" is read the model is
// always returned; errors inside the body cost only the item they are in.
std::optional<AstModelDefinition> parse_model_declaration(Parser& parser, std::uint32_t start,
                                                          bool is_public);

// ---- body declarations shared by models and components ----------------------

// support NAME: product(F1, F2, ...);
std::optional<AstDomain> parse_product_support(Parser& parser);
// domain NAME = box(...) | boundary(...) | interface(...) | scalar_physical(...);
std::optional<AstDomain> parse_domain_declaration(Parser& parser);
// A name, or a numeric literal with an optional leading "-".
std::optional<AstCartesianBound> parse_box_bound(Parser& parser);
// clock NAME = periodic(PERIOD [, phase = PHASE]);
std::optional<AstClockDomain> parse_clock_declaration(Parser& parser);
// One expression in which a bare number is a quantity literal; the parser's
// context flag is restored whatever the outcome.
std::optional<AstExpression> parse_literal_context_expression(Parser& parser);
// event NAME = crossing(GUARD, direction = D [, priority = P]);
std::optional<AstEvent> parse_event_declaration(Parser& parser);
// indexset NAME = range(EXTENT);  the value is the call range(EXTENT).
std::optional<AstLet> parse_index_set(Parser& parser);
// parameter NAME: TYPE = VALUE;  (a model body Parameter, value required)
std::optional<AstModelParameter> parse_parameter_declaration(Parser& parser);
// observable NAME: TYPE [on SUPPORT] = VALUE;
std::optional<AstObservable> parse_observable_declaration(Parser& parser);
// coordinate NAME: TYPE on SUPPORT from FACTOR;
std::optional<AstLet> parse_coordinate_declaration(Parser& parser);
// let NAME [: TYPE] [on SUPPORT] [at CLOCK] = VALUE;
std::optional<AstLet> parse_let_declaration(Parser& parser);

// ---- Fields -------------------------------------------------------------------

// variable|state NAME: TYPE [on S] [in REGULARITY] [at CLOCK]; in body mode.
// Outside body mode (a signature entry) "input" and "output" are accepted
// too, both with role Variable, and no ";" is read.
std::optional<AstFieldDeclaration> parse_field_item(Parser& parser, bool body_mode);
// The Field form after its keyword, which the caller has taken at `start`.
std::optional<AstFieldDeclaration> parse_field_declaration(Parser& parser, std::uint32_t start,
                                                           FieldRole role, bool closing_semicolon);

// ---- Parameters, Ports, Connections, instances --------------------------------

// parameter NAME: TYPE [= DEFAULT] [;], public when read as a signature entry.
std::optional<AstParameterDeclaration> parse_component_parameter(Parser& parser,
                                                                 std::uint32_t start,
                                                                 bool signature_entry,
                                                                 bool closing_semicolon);
// port NAME: signal ... | DOMAIN | CONNECTOR over BOUNDARY;  in a model body.
std::optional<AstPortDeclaration> parse_model_port(Parser& parser);

// A component Port, or a Port family when a boundary family binder is written.
using ParsedComponentPort = std::variant<AstPortDeclaration, AstPortFamily>;
std::optional<ParsedComponentPort> parse_component_port(Parser& parser, std::uint32_t start,
                                                        bool signature_entry,
                                                        bool closing_semicolon);
// signal input|output TYPE [on SUPPORT] [at CLOCK]. The clock name's range,
// when one is written, goes to `clock_range`.
std::optional<port_interface::Signal> parse_signal_contract(Parser& parser,
                                                            std::optional<TextRange>& clock_range);

// An ordinary or a boundary Connection.
using ParsedConnection = std::variant<AstConnection, AstBoundaryConnection>;
// connect [periodic] [[MEMBER in SET]] A (-> B | , B ...);  `in_component`
// refuses the spatial-periodic form.
std::optional<ParsedConnection> parse_connection(Parser& parser, bool in_component);

// instance NAME [[MEMBER in SET]]: TARGET(NAME = VALUE, ...);
std::optional<AstInstance> parse_instance(Parser& parser);

// "[" MEMBER in SET-PATH "]"
std::optional<AstFamilyBinder> parse_index_family_binder(Parser& parser);

// ---- component declarations ---------------------------------------------------

// component NAME (SIGNATURE) { DECLARATION... FORM... }. `start` is the start
// of the visibility keyword, else of "component". Once the "{" is read the
// component is always returned; body declarations are private, and one
// written with "public" is reported and dropped.
std::optional<AstComponentDefinition> parse_component_declaration(Parser& parser,
                                                                  std::uint32_t start,
                                                                  bool is_public);

// One component body item, dispatched on its keyword. No recovery: the
// component body loop skips the rest of a failed item.
std::optional<AstDeclaration> parse_component_item(Parser& parser);

}  // namespace zentar::lang
