#include "schema/kernel/pure_operator/encoding.hpp"

#include <type_traits>
#include <variant>

#include "core/sha256.hpp"

namespace zentar::schema {
namespace {

// Node tags of the encoding; they differ from the declared kind order.
enum class NodeTag : std::uint8_t {
  Rational = 0,
  FormalComponent = 1,
  KroneckerDelta = 2,
  Neg = 3,
  Add = 4,
  Mul = 5,
  Boolean = 6,
  Compare = 7,
  Not = 8,
  And = 9,
  Or = 10,
  Select = 11,
  UnaryMath = 12,
  Require = 13,
  Differentiated = 14,
  BoundInput = 15,
};

// Function codes: Sqrt and Sin are swapped relative to the declared order.
std::uint8_t unary_math_code(UnaryMathFunction function) {
  switch (function) {
    case UnaryMathFunction::Sin:
      return 1;
    case UnaryMathFunction::Sqrt:
      return 0;
    default:
      return static_cast<std::uint8_t>(function);
  }
}

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}

  void u8(std::uint8_t value) { out_.push_back(value); }
  void u16(std::uint16_t value) { big_endian(value, 2); }
  void u32(std::uint32_t value) { big_endian(value, 4); }
  void i32(std::int32_t value) { big_endian(static_cast<std::uint32_t>(value), 4); }
  void u64(std::uint64_t value) { big_endian(value, 8); }
  void i64(std::int64_t value) { big_endian(static_cast<std::uint64_t>(value), 8); }
  void tag(NodeTag t) { u8(static_cast<std::uint8_t>(t)); }

  // Seven numerator/denominator pairs in the order M, L, T, I, Θ, N, J.
  void dimension(const core::DimExponents& dim) {
    for (const core::DimRatio& r : dim.values) {
      i32(r.num);
      i32(r.den);
    }
  }

  void value_class(const PureValueClass& cls) {
    if (!cls.spatial_rank) {
      u8(0x00);  // a class without rank writes no extent
    } else {
      u8(0x01);
      u16(*cls.spatial_rank);
      if (!cls.spatial_extent) {
        u8(0x00);
      } else {
        u8(0x01);
        u32(*cls.spatial_extent);
      }
    }
    // The builder admits only an open, Real or Complex domain, the three the
    // encoding has codes for.
    std::uint8_t domain = 0x00;
    if (cls.scalar_domain == core::ScalarDomain::Real) domain = 0x01;
    if (cls.scalar_domain == core::ScalarDomain::Complex) domain = 0x02;
    u8(domain);
    if (!cls.dimension) {
      u8(0x00);
    } else {
      u8(0x01);
      dimension(*cls.dimension);
    }
  }

  void axis(const CalculusAxis& a) {
    if (const auto* fixed = std::get_if<FixedAxis>(&a)) {
      u8(0x01);
      u32(fixed->index);
    } else {
      u8(0x00);
      u16(std::get<ResultAxis>(a).axis);
    }
  }

  void node(const CalculusNode& n) {
    std::visit([this](const auto& v) { node_fields(v); }, n);
  }

 private:
  void big_endian(std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
      out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }

  void node_fields(const calculus::Rational& n) {
    tag(NodeTag::Rational);
    i64(n.value.numerator);
    u64(n.value.denominator);
    dimension(n.dimension);
  }
  void node_fields(const calculus::FormalComponent& n) {
    tag(NodeTag::FormalComponent);
    u16(n.formal);
    // A formal's rank is 16-bit, so the axis count fits its 32-bit field.
    u32(static_cast<std::uint32_t>(n.axes.size()));
    for (const CalculusAxis& a : n.axes) axis(a);
  }
  void node_fields(const calculus::KroneckerDelta& n) {
    tag(NodeTag::KroneckerDelta);
    axis(n.first);
    axis(n.second);
  }
  void node_fields(const calculus::Neg& n) {
    tag(NodeTag::Neg);
    u32(n.operand);
  }
  void node_fields(const calculus::Add& n) {
    tag(NodeTag::Add);
    u32(n.left);
    u32(n.right);
  }
  void node_fields(const calculus::Mul& n) {
    tag(NodeTag::Mul);
    u32(n.left);
    u32(n.right);
  }
  void node_fields(const calculus::Boolean& n) {
    tag(NodeTag::Boolean);
    u8(n.value ? 1 : 0);
  }
  void node_fields(const calculus::Compare& n) {
    tag(NodeTag::Compare);
    u8(static_cast<std::uint8_t>(n.comparison));
    u32(n.left);
    u32(n.right);
  }
  void node_fields(const calculus::Not& n) {
    tag(NodeTag::Not);
    u32(n.operand);
  }
  void node_fields(const calculus::And& n) {
    tag(NodeTag::And);
    u32(n.left);
    u32(n.right);
  }
  void node_fields(const calculus::Or& n) {
    tag(NodeTag::Or);
    u32(n.left);
    u32(n.right);
  }
  void node_fields(const calculus::Select& n) {
    tag(NodeTag::Select);
    u32(n.condition);
    u32(n.then_value);
    u32(n.else_value);
  }
  void node_fields(const calculus::UnaryMath& n) {
    tag(NodeTag::UnaryMath);
    u8(unary_math_code(n.function));
    u32(n.operand);
  }
  void node_fields(const calculus::Require& n) {
    tag(NodeTag::Require);
    u32(n.condition);
    u32(n.value);
  }
  void node_fields(const calculus::Differentiated& n) {
    tag(NodeTag::Differentiated);
    u32(n.value);
    u32(n.source);
    u32(n.wrt);
  }
  void node_fields(const calculus::BoundInput& n) {
    tag(NodeTag::BoundInput);
    u32(n.operand);
  }

  std::vector<std::uint8_t>& out_;
};

}  // namespace

std::vector<std::uint8_t> encode_pure_operator_parts(std::span<const PureValueClass> formals,
                                                     const PureValueClass& result,
                                                     std::span<const CalculusNode> nodes,
                                                     CalculusNodeId root) {
  std::vector<std::uint8_t> out;
  // Definitions are bounded (64 formals, 4096 nodes), so the buffer is small;
  // the estimate only avoids regrowth for typical ones.
  out.reserve(kPureOperatorDefinitionDomainTag.size() + 16 + 64 * formals.size() +
              24 * nodes.size());
  for (const char c : kPureOperatorDefinitionDomainTag) out.push_back(static_cast<std::uint8_t>(c));
  out.push_back(0x00);
  Writer w(out);
  // Counts fit their 32-bit fields by the definition limits.
  w.u32(static_cast<std::uint32_t>(formals.size()));
  for (const PureValueClass& formal : formals) w.value_class(formal);
  w.value_class(result);
  w.u32(static_cast<std::uint32_t>(nodes.size()));
  for (const CalculusNode& node : nodes) w.node(node);
  w.u32(root);
  return out;
}

std::vector<std::uint8_t> encode_pure_operator_definition(
    const PureOperatorDefinition& definition) {
  return encode_pure_operator_parts(definition.formals(), definition.result(), definition.nodes(),
                                    definition.root());
}

core::Expected<PureOperatorDigest> pure_operator_definition_digest(
    const PureOperatorDefinition& definition) {
  if (definition.digest_) return *definition.digest_;
  return core::sha256(encode_pure_operator_definition(definition));
}

std::string fmt_definition_digest(const PureOperatorDigest& digest) {
  return core::hex_lower(digest);
}

}  // namespace zentar::schema
