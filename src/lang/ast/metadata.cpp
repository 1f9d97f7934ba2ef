#include "lang/ast/metadata.hpp"

#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/diagnostic.hpp"

namespace zentar::lang {

namespace {

// The one traversal of the metadata owners. `Visit` is called as
// visit(owner range, owner AstComments&) for each owner in walk order; over
// a const document it receives const records. Every operation of this file
// goes through it, so they cannot disagree on the order.
template <class Visit>
class OwnerWalk {
 public:
  explicit OwnerWalk(Visit& visit) : visit_(visit) {}

  template <class Document>
  void document(Document& d) {
    for (auto& record : d.records) {
      owner(record);
      for (auto& member : record.members) owner(member);
    }
    for (auto& e : d.enums) owner(e);  // its tags are not owners
    for (auto& space : d.spaces) owner(space);
    for (auto& import : d.imports) owner(import);
    for (auto& alias : d.dimension_aliases) owner(alias);
    for (auto& contract : d.property_contracts) owner(contract);
    for (auto& release : d.property_releases) owner(release);
    for (auto& material : d.materials) {
      owner(material);
      for (auto& binding : material.bindings) owner(binding);
    }
    for (auto& connector : d.connectors) owner(connector);
    for (auto& op : d.operators) {
      owner(op);
      for (auto& formal : op.formals) owner(formal);
    }
    for (auto& component : d.components) definition(component);
    for (auto& model : d.models) definition(model);
  }

 private:
  template <class Node>
  void owner(Node& node) {
    using Plain = std::remove_const_t<Node>;
    // A family owns no record of its own: the port or relation it repeats does.
    if constexpr (std::is_same_v<Plain, AstPortFamily>) {
      owner(node.port);
    } else if constexpr (std::is_same_v<Plain, AstRelationFamily>) {
      owner(node.relation);
    } else {
      visit_(node.range, node.metadata);
    }
  }

  // A signature entry or body item: most kinds wrap their payload record in
  // `value`; the signature's Clock and Property kinds are records themselves.
  template <class Variant>
  void item(Variant& variant) {
    std::visit(
        [this](auto& alternative) {
          if constexpr (requires { alternative.value; }) {
            owner(alternative.value);
            using Payload = std::remove_cvref_t<decltype(alternative.value)>;
            if constexpr (std::is_same_v<Payload, AstInstance>) {
              for (auto& binding : alternative.value.bindings) owner(binding);
            }
          } else {
            owner(alternative);
          }
        },
        variant);
  }

  template <class Definition>
  void definition(Definition& d) {
    for (auto& entry : d.signature) item(entry);
    owner(d);
    for (auto& formulation : d.formulations) {
      owner(formulation);
      // Only a harmonic binder holds entries with records of their own.
      if (auto* harmonic = std::get_if<formulation_binder::Harmonic>(&formulation.binder)) {
        for (auto& mapping : harmonic->amplitudes) owner(mapping.amplitude);
      }
    }
    for (auto& body_item : d.body) item(body_item);
  }

  Visit& visit_;
};

template <class Document, class Visit>
void walk_owners(Document& document, Visit visit) {
  OwnerWalk<Visit>(visit).document(document);
}

std::size_t count_owners(const AstDocument& document) {
  std::size_t count = 0;
  walk_owners(document, [&](TextRange, const AstComments&) { ++count; });
  return count;
}

}  // namespace

std::vector<DeclarationNotation> collect_declaration_notations(const AstDocument& document) {
  std::vector<DeclarationNotation> listed;
  walk_owners(document, [&](TextRange range, const AstComments& metadata) {
    if (metadata.notation) listed.push_back(DeclarationNotation{range, &*metadata.notation});
  });
  return listed;
}

std::vector<DeclarationDocumentation> collect_declaration_documentation(
    const AstDocument& document) {
  std::vector<DeclarationDocumentation> listed;
  walk_owners(document, [&](TextRange range, const AstComments& metadata) {
    if (metadata.documentation) {
      listed.push_back(DeclarationDocumentation{range, &*metadata.documentation});
    }
  });
  return listed;
}

AstResult<AstDocument> set_declaration_metadata(AstDocument document, std::uint32_t start,
                                                std::uint32_t end,
                                                std::optional<std::string> documentation,
                                                std::optional<Notation> notation) {
  const TextRange wanted{start, end};
  std::size_t matches = 0;
  AstComments* target = nullptr;
  walk_owners(document, [&](TextRange range, AstComments& metadata) {
    if (range != wanted) return;
    ++matches;
    target = &metadata;
  });
  if (matches != 1) {
    return std::unexpected(construction_error("metadata needs one exact declaration owner"));
  }
  if (documentation && documentation->size() > kMaxDocumentationBytes) {
    return std::unexpected(construction_error("documentation exceeds 16384 bytes"));
  }
  // The walk changes no list, so the record found above is still in place.
  if (documentation) {
    target->documentation = AstDocumentation{std::move(*documentation), wanted};
  } else {
    target->documentation.reset();
  }
  target->notation = std::move(notation);
  return document;
}

void collect_owner_ranges(const AstDocument& document, std::vector<TextRange>& ranges) {
  walk_owners(document, [&](TextRange range, const AstComments&) { ranges.push_back(range); });
}

core::Expected<void> write_owner_comments(AstDocument& document,
                                          std::vector<AstComments>& records) {
  const std::size_t owners = count_owners(document);
  if (records.size() < owners) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0002", "comment attachment has fewer comment records than metadata owners"));
  }
  std::size_t next = 0;
  walk_owners(document, [&](TextRange, AstComments& metadata) {
    metadata = std::move(records[next]);
    ++next;
  });
  records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(next));
  return {};
}

void write_owner_notations(AstDocument& document, OwnerNotations& notations) {
  walk_owners(document, [&](TextRange range, AstComments& metadata) {
    auto found = notations.find(range);
    if (found == notations.end()) {
      metadata.notation.reset();
      return;
    }
    metadata.notation = std::move(found->second);
    notations.erase(found);
  });
}

}  // namespace zentar::lang
