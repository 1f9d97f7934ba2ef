#pragma once
// Grammar rules of the top-level declarations other than imports, components
// and models: records, enums, dimension aliases, finite spaces, property
// contracts and releases, material compositions, Connectors and pure
// operators. Each is entered with the cursor on its keyword and receives the
// declaration start (the start of the visibility keyword when one was
// written, else of the keyword) and the public flag. It consumes the whole
// declaration and returns the node, or records an error and returns nothing,
// leaving the cursor where the error arose; recovery belongs to the
// top-level loop.

#include <cstdint>
#include <optional>
#include <variant>

#include "lang/ast/compile_time.hpp"
#include "lang/ast/formulation.hpp"
#include "lang/ast/port.hpp"
#include "lang/ast/top_level.hpp"
#include "lang/parser/parser.hpp"

namespace zentar::lang {

// record NAME { MEMBER: TYPE, ... }
std::optional<AstRecord> parse_record_declaration(Parser& parser, std::uint32_t start,
                                                  bool is_public);
// enum NAME { VARIANT, ... }
std::optional<AstEnum> parse_enum_declaration(Parser& parser, std::uint32_t start, bool is_public);
// dimension NAME = DIMENSION;
std::optional<AstLet> parse_dimension_alias(Parser& parser, std::uint32_t start, bool is_public);
// space NAME = orthonormal(LABEL, ...); | space NAME = product(A, B);
std::optional<AstLet> parse_finite_space(Parser& parser, std::uint32_t start, bool is_public);

// A property contract or a property release, told apart after "property".
using ParsedPropertyDeclaration = std::variant<AstPropertyContract, AstPropertyRelease>;
std::optional<ParsedPropertyDeclaration> parse_property_declaration(Parser& parser,
                                                                    std::uint32_t start,
                                                                    bool is_public);
std::optional<AstPropertyContract> parse_property_contract(Parser& parser, std::uint32_t start,
                                                           bool is_public);
std::optional<AstPropertyRelease> parse_property_release(Parser& parser, std::uint32_t start,
                                                         bool is_public);
// material NAME ...
std::optional<AstMaterial> parse_material_composition(Parser& parser, std::uint32_t start,
                                                      bool is_public);

// connector NAME { across ...; through ...; } or a field-physical contract.
std::optional<AstConnector> parse_connector_declaration(Parser& parser, std::uint32_t start,
                                                        bool is_public);
// scalar | spatial_vector | [EXTENT, ...]; "[]" is scalar.
std::optional<ConnectorShape> parse_value_shape(Parser& parser);
// operator NAME(input X: CLASS, ...) : CLASS = EXPRESSION;
std::optional<AstPureOperator> parse_pure_operator(Parser& parser, std::uint32_t start,
                                                   bool is_public);

}  // namespace zentar::lang
