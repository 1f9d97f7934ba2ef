#include "lang/ast/document.hpp"

// Copy, move, destruction and == of the document and of the Component body
// item kind: a large compile, apart from the factories and renderings.

namespace zentar::lang {

AstDocument::AstDocument() = default;
AstDocument::AstDocument(const AstDocument&) = default;
AstDocument::AstDocument(AstDocument&&) noexcept = default;
AstDocument& AstDocument::operator=(const AstDocument&) = default;
AstDocument& AstDocument::operator=(AstDocument&&) noexcept = default;
AstDocument::~AstDocument() = default;
bool operator==(const AstDocument&, const AstDocument&) = default;

}  // namespace zentar::lang

namespace zentar {
template class core::Variant<
    lang::declaration::Domain, lang::declaration::IndexSet, lang::declaration::Let,
    lang::declaration::Coordinate, lang::declaration::Parameter, lang::declaration::Observable,
    lang::declaration::Port, lang::declaration::PortFamily, lang::declaration::Field,
    lang::declaration::Initial, lang::declaration::Clock, lang::declaration::Event,
    lang::declaration::Relation, lang::declaration::RelationFamily, lang::declaration::Connection,
    lang::declaration::BoundaryConnection, lang::declaration::Instance>;
}  // namespace zentar
