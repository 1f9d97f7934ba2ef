#pragma once
// Seeing an expression's references from another place: one walk copies an
// expression and offers each name reference to a resolver, which may answer
// with a replacement. A resolver that never answers turns the walk into a
// visit of the references in a fixed order.

#include <cstddef>
#include <optional>
#include <span>

#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"

namespace zentar::lang {

class ReferenceResolver {
 public:
  virtual ~ReferenceResolver() = default;
  // Called once per visited reference, in walk order. No answer keeps the
  // path.
  virtual std::optional<NamePath> resolve_reference(const NamePath& path) = 0;
};

// A new tree equal to `expression` except for the answered references.
// Annotations and ranges are copied; a replacement takes the range of the
// path it replaces, except at a boundary port, which takes the answer
// whole. The members bound by reductions are never offered, nor any path
// starting with them inside the reduction's body.
AstExpression rewrite_expression_references(const AstExpression& expression,
                                            ReferenceResolver& resolver);

// A `Path` node kind for two or more segments, else a `Name` of the text.
AstExpressionKind name_expression_from_path(NamePath path);

// The argument values of a call: positional values, then the values of the
// named arguments, each in order.
class CallArgumentValues {
 public:
  explicit CallArgumentValues(const AstCallArguments& arguments);

  class iterator {
   public:
    using value_type = AstExpression;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const CallArgumentValues* values, std::size_t position)
        : values_(values), position_(position) {}
    const AstExpression& operator*() const { return (*values_)[position_]; }
    const AstExpression* operator->() const { return &(*values_)[position_]; }
    iterator& operator++() {
      ++position_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++position_;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) {
      return a.position_ == b.position_;
    }

   private:
    const CallArgumentValues* values_ = nullptr;
    std::size_t position_ = 0;
  };

  std::size_t size() const { return positional_.size() + named_.size(); }
  // `index` must be below size().
  const AstExpression& operator[](std::size_t index) const;
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }

 private:
  std::span<const AstExpression> positional_;
  std::span<const AstNamedArgument> named_;
};

CallArgumentValues call_argument_iter(const AstCallArguments& arguments);

}  // namespace zentar::lang
