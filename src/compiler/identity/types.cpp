#include "compiler/identity/types.hpp"

#include <limits>
#include <variant>

#include "compiler/identity/expressions.hpp"
#include "compiler/identity/primitives.hpp"
#include "lang/ast/type.hpp"

namespace zentar::compiler {

namespace {

// One byte per level: the written form's position plus one.
enum class TypeKindCode : std::uint8_t {
  Named = 1,
  Coordinates = 2,
  Map = 3,
  Counts = 4,
  Index = 5,
  Scalar = 6,
  Vector = 7,
  Tensor = 8,
  Array = 9,
};

class TypeWriter {
 public:
  TypeWriter(CanonicalSourceBuffer& buffer, SourceIdentityEncoder& encoder, std::uint64_t depth)
      : buffer_(buffer), encoder_(encoder), depth_(depth) {}

  EncodeResult write(const lang::type_kind::Named& named) {
    ZT_TRY_VOID(kind(TypeKindCode::Named));
    return encode_type_path(buffer_, encoder_, named.path);
  }
  EncodeResult write(const lang::type_kind::Coordinates& coordinates) {
    ZT_TRY_VOID(kind(TypeKindCode::Coordinates));
    ZT_TRY_VOID(element(*coordinates.element));
    return basis(coordinates.basis);
  }
  EncodeResult write(const lang::type_kind::Map& map) {
    ZT_TRY_VOID(kind(TypeKindCode::Map));
    ZT_TRY_VOID(element(*map.element));
    ZT_TRY_VOID(basis(map.source));
    return basis(map.target);
  }
  EncodeResult write(const lang::type_kind::Counts& counts) {
    ZT_TRY_VOID(kind(TypeKindCode::Counts));
    return encode_type_path(buffer_, encoder_, counts.path);
  }
  EncodeResult write(const lang::type_kind::Index& index) {
    ZT_TRY_VOID(kind(TypeKindCode::Index));
    return encode_type_path(buffer_, encoder_, index.path);
  }
  EncodeResult write(const lang::type_kind::Scalar& scalar) {
    ZT_TRY_VOID(kind(TypeKindCode::Scalar));
    ZT_TRY_VOID(append_canonical_u8(buffer_, static_cast<std::uint8_t>(scalar.domain)));
    return expression(scalar.dimension);
  }
  EncodeResult write(const lang::type_kind::Vector& vector) {
    ZT_TRY_VOID(kind(TypeKindCode::Vector));
    ZT_TRY_VOID(append_canonical_u32(buffer_, vector.extent));
    return element(*vector.element);
  }
  EncodeResult write(const lang::type_kind::Tensor& tensor) {
    ZT_TRY_VOID(kind(TypeKindCode::Tensor));
    const std::uint32_t count =
        ZT_TRY(canonical_u32_length(tensor.extents.size(), "tensor extents"));
    ZT_TRY_VOID(append_canonical_u32(buffer_, count));
    for (const std::uint32_t extent : tensor.extents) {
      ZT_TRY_VOID(append_canonical_u32(buffer_, extent));
    }
    return element(*tensor.element);
  }
  EncodeResult write(const lang::type_kind::Array& array) {
    ZT_TRY_VOID(kind(TypeKindCode::Array));
    ZT_TRY_VOID(element(*array.element));
    return expression(array.extent);
  }

 private:
  EncodeResult kind(TypeKindCode code) {
    return append_canonical_u8(buffer_, static_cast<std::uint8_t>(code));
  }

  core::Expected<std::uint64_t> next_depth() const {
    if (depth_ == std::numeric_limits<std::uint64_t>::max()) {
      return std::unexpected(source_identity_error("expression depth overflows usize"));
    }
    return depth_ + 1;
  }

  EncodeResult element(const lang::AstType& type) {
    const std::uint64_t next = ZT_TRY(next_depth());
    return encode_source_type(buffer_, type, encoder_, next);
  }

  EncodeResult expression(const lang::AstExpression& value) {
    const std::uint64_t next = ZT_TRY(next_depth());
    return expression_source_identity(buffer_, value, encoder_, next);
  }

  EncodeResult basis(const lang::AstNominalReference& reference) {
    ZT_TRY_VOID(append_canonical_u8(buffer_, reference.dual ? 1 : 0));
    return encode_type_path(buffer_, encoder_, reference.path);
  }

  CanonicalSourceBuffer& buffer_;
  SourceIdentityEncoder& encoder_;
  std::uint64_t depth_;
};

}  // namespace

EncodeResult encode_source_type(CanonicalSourceBuffer& buffer, const lang::AstType& type,
                                SourceIdentityEncoder& encoder, std::uint64_t depth) {
  ZT_TRY_VOID(enter_expression_node(encoder, depth));
  TypeWriter writer(buffer, encoder, depth);
  return std::visit([&](const auto& kind) { return writer.write(kind); }, type.kind);
}

}  // namespace zentar::compiler
