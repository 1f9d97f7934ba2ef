#include "schema/kernel/typing/expression_type.hpp"

#include <fmt/format.h>

#include <type_traits>

#include "schema/kernel/typing/structural_text.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::schema {
namespace {

template <class D>
void append_domain_pair(const std::array<D, 2>& pair, std::string& out) {
  out += "[";
  structural::append_domain(pair[0], out);
  out += ", ";
  structural::append_domain(pair[1], out);
  out += "]";
}

}  // namespace

bool is_plain_boolean(const core::ValueType& type) {
  return core::value_types_equal(type, core::plain_boolean_type());
}

bool is_checked_value_type(const core::ValueType& type) {
  if (type.scalar_domain != core::ScalarDomain::Enum) return true;
  const auto* enumeration = std::get_if<core::meaning::Enum>(&type.meaning);
  return enumeration != nullptr && enumeration->members >= 1 &&
         enumeration->members <= kMaxEnumMembers && type.dimension.is_dimensionless() &&
         type.shape.extents.empty() && type.array_rank == 0 &&
         type.frame == core::ValueFrame::Invariant;
}

template <class D>
const D& support_anchor(const ExpressionSupport<D>& support) {
  return std::visit(
      [](const auto& s) -> const D& {
        if constexpr (std::is_same_v<std::decay_t<decltype(s)>, support::Interface<D>>) {
          return s.connection;
        } else {
          return s.domain;
        }
      },
      support.value);
}

template <class D>
std::uint64_t support_dimension(const ExpressionSupport<D>& support) {
  return std::visit(
      [](const auto& s) -> std::uint64_t {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, support::Coordinates<D>>) {
          // Saturates: axis counts are small, and a saturated sum can match
          // no real binding count.
          std::uint64_t sum = 0;
          for (const CoordinateFactor<D>& factor : s.factors) {
            if (__builtin_add_overflow(sum, factor.axes, &sum)) return UINT64_MAX;
          }
          return sum;
        } else if constexpr (std::is_same_v<S, support::Volume<D>>) {
          return s.dimensions;
        } else {
          return s.dimensions == 0 ? 0 : s.dimensions - 1;
        }
      },
      support.value);
}

template <class D>
SupportResult<D> additive_support(std::optional<ExpressionSupport<D>> left,
                                  std::optional<ExpressionSupport<D>> right) {
  if (!left) return right;
  if (!right || *left == *right) return left;
  return std::unexpected(
      KernelTypingError<D>::incompatible_support(std::move(*left), std::move(*right)));
}

template <class D>
SupportResult<D> multiplicative_support(std::optional<ExpressionSupport<D>> left,
                                        std::optional<ExpressionSupport<D>> right) {
  if (!left) return right;
  if (!right || *left == *right) return left;
  const auto boundary_of = [](const ExpressionSupport<D>& b, const ExpressionSupport<D>& v) {
    const auto* boundary = std::get_if<support::Boundary<D>>(&b.value);
    const auto* volume = std::get_if<support::Volume<D>>(&v.value);
    return boundary && volume && boundary->parent == volume->domain &&
           boundary->dimensions == volume->dimensions;
  };
  if (boundary_of(*left, *right)) return left;
  if (boundary_of(*right, *left)) return right;
  return std::unexpected(
      KernelTypingError<D>::incompatible_support(std::move(*left), std::move(*right)));
}

template <class D>
TypingResult<D> type_additive(ExpressionType<D> left, ExpressionType<D> right) {
  const core::ValueType& l = left.value_type;
  const core::ValueType& r = right.value_type;
  if (l.dimension != r.dimension || l.shape.extents != r.shape.extents || l.frame != r.frame ||
      l.array_rank != r.array_rank) {
    return std::unexpected(
        KernelTypingError<D>::additive_type_mismatch(std::move(left), std::move(right)));
  }
  auto common = core::common_value_type(l, r);
  if (!common) return std::unexpected(KernelTypingErrorKind::ScalarDomainMismatch);
  auto support = ZT_TRY(additive_support(std::move(left.support), std::move(right.support)));
  return ExpressionType<D>{std::move(*common), std::move(support)};
}

template <class D>
TypingResult<D> check_boolean_operands(ExpressionType<D> left, ExpressionType<D> right) {
  for (const ExpressionType<D>* operand : {&left, &right}) {
    const core::ValueType& type = operand->value_type;
    if (!is_checked_value_type(type) ||
        (type.scalar_domain == core::ScalarDomain::Boolean && !is_plain_boolean(type))) {
      return std::unexpected(KernelTypingErrorKind::ScalarDomainMismatch);
    }
  }
  return type_additive(std::move(left), std::move(right));
}

template <class D>
void render_expression_support(const ExpressionSupport<D>& support, std::string& out) {
  std::visit(
      [&out](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, support::Coordinates<D>>) {
          out += "Coordinates { domain: ";
          structural::append_domain(s.domain, out);
          out += ", factors: [";
          for (std::size_t i = 0; i < s.factors.size(); ++i) {
            if (i != 0) out += ", ";
            out += "(";
            structural::append_domain(s.factors[i].domain, out);
            out += ", ";
            structural::append_dim_exponents(s.factors[i].unit, out);
            out += fmt::format(", {})", s.factors[i].axes);
          }
          out += "]";
        } else if constexpr (std::is_same_v<S, support::Volume<D>>) {
          out += "Volume { domain: ";
          structural::append_domain(s.domain, out);
        } else if constexpr (std::is_same_v<S, support::Boundary<D>>) {
          out += "Boundary { domain: ";
          structural::append_domain(s.domain, out);
          out += ", parent: ";
          structural::append_domain(s.parent, out);
        } else if constexpr (std::is_same_v<S, support::PhysicalInterface<D>>) {
          out += "PhysicalInterface { domain: ";
          structural::append_domain(s.domain, out);
          out += ", boundaries: ";
          append_domain_pair(s.boundaries, out);
          out += ", parents: ";
          append_domain_pair(s.parents, out);
        } else {
          out += "Interface { connection: ";
          structural::append_domain(s.connection, out);
        }
        if constexpr (!std::is_same_v<S, support::Coordinates<D>>) {
          out += fmt::format(", dimensions: {}", s.dimensions);
        }
        out += " }";
      },
      support.value);
}

template <class D>
std::string render_expression_support(const ExpressionSupport<D>& support) {
  std::string out;
  render_expression_support(support, out);
  return out;
}

template <class D>
void render_optional_support(const std::optional<ExpressionSupport<D>>& support, std::string& out) {
  if (!support) {
    out += "None";
    return;
  }
  out += "Some(";
  render_expression_support(*support, out);
  out += ")";
}

template <class D>
void render_expression_type(const ExpressionType<D>& type, std::string& out) {
  out += "ExpressionType { value_type: ";
  structural::append_value_type(type.value_type, out);
  out += ", support: ";
  render_optional_support(type.support, out);
  out += " }";
}

template <class D>
std::string render_expression_type(const ExpressionType<D>& type) {
  std::string out;
  render_expression_type(type, out);
  return out;
}

#define ZT_INSTANTIATE_EXPRESSION_TYPE(D)                                                \
  template const D& support_anchor(const ExpressionSupport<D>&);                         \
  template std::uint64_t support_dimension(const ExpressionSupport<D>&);                 \
  template SupportResult<D> additive_support(std::optional<ExpressionSupport<D>>,        \
                                             std::optional<ExpressionSupport<D>>);       \
  template SupportResult<D> multiplicative_support(std::optional<ExpressionSupport<D>>,  \
                                                   std::optional<ExpressionSupport<D>>); \
  template TypingResult<D> type_additive(ExpressionType<D>, ExpressionType<D>);          \
  template TypingResult<D> check_boolean_operands(ExpressionType<D>, ExpressionType<D>); \
  template void render_expression_type(const ExpressionType<D>&, std::string&);          \
  template std::string render_expression_type(const ExpressionType<D>&);                 \
  template void render_expression_support(const ExpressionSupport<D>&, std::string&);    \
  template std::string render_expression_support(const ExpressionSupport<D>&);           \
  template void render_optional_support(const std::optional<ExpressionSupport<D>>&, std::string&);

ZT_INSTANTIATE_EXPRESSION_TYPE(UnnamedDomain)
ZT_INSTANTIATE_EXPRESSION_TYPE(core::RawId)
ZT_INSTANTIATE_EXPRESSION_TYPE(NamedDomain)

#undef ZT_INSTANTIATE_EXPRESSION_TYPE

}  // namespace zentar::schema
