#pragma once
// The metadata owners of a document (the nodes that carry an AstComments
// record) visited in one fixed order, and the operations built on that
// order: the documentation and notation listings, setting one owner's
// documentation and notation by its range, and the attachment writes of the
// comment and notation passes.
//
// The walk order is: records (each followed by its members), enums, spaces,
// imports, dimension aliases, property contracts, property releases,
// materials (each followed by its bindings), connectors, operators (each
// followed by its formals), components, models. A definition is visited as:
// its signature entries, the definition itself, each formulation followed by
// the amplitudes of a harmonic binder, each body item (an Instance followed
// by its bindings). Every per-owner list one pass builds lines up with the
// owners another pass visits only because they all share this order. The
// document's own record is never an owner.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/expected.hpp"
#include "lang/ast/comments.hpp"
#include "lang/ast/document.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/notation.hpp"

namespace zentar::lang {

// Both borrow from the document they were listed from; `range` is the
// owner's own range (not the one inside its AstComments).
struct DeclarationNotation {
  TextRange range;
  const Notation* notation = nullptr;  // never null
};
struct DeclarationDocumentation {
  TextRange range;
  const AstDocumentation* documentation = nullptr;  // never null
};

// Owners with a notation (or documentation), in walk order.
std::vector<DeclarationNotation> collect_declaration_notations(const AstDocument& document);
std::vector<DeclarationDocumentation> collect_declaration_documentation(
    const AstDocument& document);

// Finds the one owner whose own range is exactly (start, end) and replaces
// its documentation (stored with that range) and notation; an absent value
// clears. Comments and layout entries stay. Refuses zero or several matching
// owners before looking at the documentation's byte length.
AstResult<AstDocument> set_declaration_metadata(AstDocument document, std::uint32_t start,
                                                std::uint32_t end,
                                                std::optional<std::string> documentation,
                                                std::optional<Notation> notation);

// Appends the own range of every owner in walk order, duplicates kept.
void collect_owner_ranges(const AstDocument& document, std::vector<TextRange>& ranges);

// Moves records[k] into owner k's whole AstComments for every owner k and
// removes them from the front of `records`; the records after the last
// owner stay there. Fewer records than owners is a caller fault: a ZT0002
// error, and nothing is changed.
core::Expected<void> write_owner_comments(AstDocument& document, std::vector<AstComments>& records);

using OwnerNotations = std::unordered_map<TextRange, Notation, TextRangeHash>;

// Every owner in walk order takes (and removes from the map) the notation
// keyed by its own range, or loses its notation when there is none; of two
// owners with one range, the first in walk order gets it. Unmatched entries
// stay in the map.
void write_owner_notations(AstDocument& document, OwnerNotations& notations);

}  // namespace zentar::lang
