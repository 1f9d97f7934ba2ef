#pragma once
// Small routines the compiler runs over syntax-tree values and diagnostics:
// digest text, the enum answer of a declaration's own scope, the mapping of
// the dimension expressions inside a type annotation, a few searches by name
// or key, and the labelling of a diagnostic's message.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/ulid.hpp"
#include "lang/ast/declaration_scope.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/type.hpp"

namespace zentar::lang {

// Two lowercase hexadecimal digits per byte, high nibble first.
std::string lowercase_hex(std::span<const std::uint8_t> bytes);

// The declared name of an enumeration in the scope of one declaration whose
// type annotation is `annotation`: the annotation's path when it is written
// as a Named type resolved to that very enumeration, else nothing.
std::optional<NamePath> enum_name_for_identity(const AstType& annotation,
                                               const core::Ulid& identity, NominalKind kind);

// The scope of one declaration around its type annotation, which must
// outlive the scope.
class AnnotationDeclarationScope final : public NominalDeclarationScope {
 public:
  explicit AnnotationDeclarationScope(const AstType& annotation) : annotation_(annotation) {}
  std::optional<NamePath> nominal_name(const core::Ulid& identity,
                                       NominalKind kind) const override {
    return enum_name_for_identity(annotation_, identity, kind);
  }

 private:
  const AstType& annotation_;
};

// Offers the dimension expressions of an unresolved annotation to `mapping`,
// through its wrappers: a Scalar's dimension is replaced by the result; a
// Named leaf is offered as a name or path expression and takes the type made
// from the result only when the result differs. Resolved annotations, Counts,
// Index and array extents are never offered.
using DimensionMapping = std::function<AstExpression(AstExpression)>;
void map_type_annotation_dimensions(AstType& annotation, const DimensionMapping& mapping);

// ---- searches -------------------------------------------------------------------

// Walks the binders from the most recent backwards; each binder of another
// name adds one to `skipped`. True at the first binder named `name`.
bool lookup_bound_name(std::span<const std::string> binders, std::string_view name,
                       std::uint64_t& skipped);

// True when every expression is an exact decimal literal: a Number, or a Neg
// around a Number.
bool all_exact_literals(std::span<const AstExpression> expressions);

// The payload of the first entry holding the alternative `Named` whose
// `name` equals `name`.
template <class Named, class... Alternatives>
const Named* member_by_name(std::span<const std::variant<Alternatives...>> entries,
                            std::string_view name) {
  for (const auto& entry : entries) {
    const Named* named = std::get_if<Named>(&entry);
    if (named != nullptr && named->name == name) return named;
  }
  return nullptr;
}

using Key32 = std::array<std::uint8_t, 32>;

// True at the first candidate key that `known` contains or that some entry
// lists. `Known` is any set or map of Key32 with `contains`.
template <class Known>
bool any_known_key(std::span<const Key32> candidates, const Known& known,
                   std::span<const std::vector<Key32>> entries) {
  for (const Key32& key : candidates) {
    if (known.contains(key)) return true;
    for (const std::vector<Key32>& listed : entries) {
      if (std::find(listed.begin(), listed.end(), key) != listed.end()) return true;
    }
  }
  return false;
}

using NameListPair = std::pair<std::vector<std::string>, std::vector<std::string>>;

// Both first lists equal and both second lists equal, name by name in order.
bool name_lists_equal(const NameListPair& record, const NameListPair& query);
// Two absent pairs are equal; an absent and a present pair are not.
bool name_lists_equal(const std::optional<NameListPair>& record,
                      const std::optional<NameListPair>& query);

// One local module of a package analysis under its key text "<module:NAME>",
// with shared references to the parts the analysis keeps for it.
template <class Source, class First, class Second, class Last>
struct LocalModuleKey {
  std::string key;
  std::shared_ptr<Source> source;
  std::shared_ptr<First> first;
  std::shared_ptr<Second> second;
  std::optional<Last> last;  // always empty: the analysis fills it later
};

// The records that carry their source and whose last slot is still empty,
// in record order. A record provides `name` (text), `source`, `first`
// and `second` (shared pointers) and `last` (optional); the package
// analysis owns the record type and the meaning of the last slot.
template <class Record>
auto local_module_keys(std::span<const Record> records) {
  using Source = typename decltype(Record::source)::element_type;
  using First = typename decltype(Record::first)::element_type;
  using Second = typename decltype(Record::second)::element_type;
  using Last = typename decltype(Record::last)::value_type;
  std::vector<LocalModuleKey<Source, First, Second, Last>> keys;
  for (const Record& record : records) {
    if (record.source == nullptr || record.last.has_value()) continue;
    keys.push_back({"<module:" + std::string(record.name) + ">", record.source, record.first,
                    record.second, std::nullopt});
  }
  return keys;
}

// ---- diagnostics ----------------------------------------------------------------

// The message becomes label + ": " + message; everything else is kept.
core::Diagnostic prefix_diagnostic_message(core::Diagnostic diagnostic, std::string label);

}  // namespace zentar::lang
