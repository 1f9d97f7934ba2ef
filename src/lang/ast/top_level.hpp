#pragma once
// The enumeration, record and property declarations a document holds at top
// level. Their validated factories and rules live with the document
// factories; the parser fills the same records from source text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/box.hpp"
#include "core/debug.hpp"
#include "core/variant.hpp"
#include "lang/ast/comments.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/type.hpp"

namespace zentar::lang {

struct AstEnum {
  AstComments metadata;
  std::string name;
  // One-segment paths, never "_", distinct by text; a tag's index is its
  // ordinal.
  std::vector<NamePath> tags;
  TextRange range;
  bool is_public = false;
  friend bool operator==(const AstEnum&, const AstEnum&) = default;
};

struct AstRecordMember {
  AstComments metadata;
  std::string name;  // never "_"
  AstType type;
  TextRange range;
  friend bool operator==(const AstRecordMember&, const AstRecordMember&) = default;
};

struct AstRecord {
  AstComments metadata;
  std::string name;
  std::vector<AstRecordMember> members;  // names distinct
  TextRange range;
  bool is_public = false;
  friend bool operator==(const AstRecord&, const AstRecord&) = default;
};

// A contract without inputs is constant and may only be ValueOnly.
enum class DerivativeProfile : std::uint8_t {
  ValueOnly = 0,
  FirstPartials = 1,
  FirstOpenIntervals = 2,
};

std::string_view debug_name(DerivativeProfile value);
// "value_only", "first_partials", "first_open_intervals".
std::string_view source_token(DerivativeProfile value);

// Printed after the keyword "input".
struct AstPropertyInput {
  std::string name;
  AstType type;
  friend bool operator==(const AstPropertyInput&, const AstPropertyInput&) = default;
};

struct AstPropertyContract {
  AstComments metadata;
  std::string name;
  AstType result;
  std::vector<AstPropertyInput> inputs;  // names distinct; may be empty
  DerivativeProfile derivatives = DerivativeProfile::ValueOnly;
  std::optional<NamePath> branch;
  TextRange range;
  bool is_public = false;
  friend bool operator==(const AstPropertyContract&, const AstPropertyContract&) = default;
};

// The data of a tabulated release. Interpolation, preprocessing, missing
// values and derivative policies are fixed, so none is stored.
struct AstPropertyTable {
  NamePath asset;          // the exact table data asset, after "data"
  std::string axis_name;   // after "axis"
  AstExpression axis;      // the input axis declaration
  std::string value_name;  // after "value"
  AstExpression value;     // the result column declaration
  // Lower and upper end of the validity interval of the table input.
  std::pair<AstExpression, AstExpression> validity;
  TextRange range;
  friend bool operator==(const AstPropertyTable&, const AstPropertyTable&) = default;
};

namespace release_source {
struct Analytic {
  AstExpression value;
  friend bool operator==(const Analytic&, const Analytic&) = default;
};
struct Table {
  core::Box<AstPropertyTable> table;
  friend bool operator==(const Table&, const Table&) = default;
};
}  // namespace release_source

using ReleaseSource = core::Variant<release_source::Analytic, release_source::Table>;

struct AstPropertyRelease {
  AstComments metadata;
  std::string name;
  NamePath contract;  // the implemented contract
  ReleaseSource source;
  // Validity condition of an analytic release; empty means unconditional.
  std::optional<AstExpression> validity;
  std::optional<NamePath> branch;  // factories always fill it
  // The unit the source values are written in; factories always fill it.
  std::optional<AstExpression> source_unit;
  AstExpression scale;  // coherent-SI scale of the source unit
  NamePath citation;
  NamePath license;
  TextRange range;
  bool is_public = false;
  friend bool operator==(const AstPropertyRelease&, const AstPropertyRelease&) = default;
};

// `property NAME = RELEASE;` inside a material. Names need not be distinct
// at this level.
struct AstMaterialBinding {
  AstComments metadata;
  std::string name;
  NamePath release;
  TextRange range;
  friend bool operator==(const AstMaterialBinding&, const AstMaterialBinding&) = default;
};

struct AstMaterial {
  AstComments metadata;
  std::string name;
  std::vector<AstMaterialBinding> bindings;  // at least one
  TextRange range;
  bool is_public = false;
  friend bool operator==(const AstMaterial&, const AstMaterial&) = default;
};

void debug_write(core::DebugOut& out, const AstEnum& value);
void debug_write(core::DebugOut& out, const AstRecordMember& value);
void debug_write(core::DebugOut& out, const AstRecord& value);
void debug_write(core::DebugOut& out, const AstPropertyInput& value);
void debug_write(core::DebugOut& out, const AstPropertyContract& value);
void debug_write(core::DebugOut& out, const AstPropertyTable& value);
void debug_write(core::DebugOut& out, const release_source::Analytic& value);
void debug_write(core::DebugOut& out, const release_source::Table& value);
void debug_write(core::DebugOut& out, const AstPropertyRelease& value);
void debug_write(core::DebugOut& out, const AstMaterialBinding& value);
void debug_write(core::DebugOut& out, const AstMaterial& value);

// The alternatives' renderings are declared in lang, not beside the types:
// these let the core kit's containers and variants find them by argument.
namespace release_source {
using lang::debug_write;
}  // namespace release_source

}  // namespace zentar::lang

// Copy, move, destruction and == of these kinds are compiled once, in
// top_level.cpp.
namespace zentar {
extern template class core::Variant<lang::release_source::Analytic, lang::release_source::Table>;
}  // namespace zentar
