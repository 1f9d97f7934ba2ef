#pragma once
// Helpers of the node-definition wire tests: reading a record from JSON
// text, writing one to text, and the canonical texts of small value types.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "../../sem/program_fixture.hpp"
#include "artifact/model/graph_records.hpp"
#include "core/diagnostic.hpp"
#include "core/ulid.hpp"
#include "json/reader.hpp"

namespace zentar::artifact::testing {

using sem::testing::u;

// `read` applied to the parsed text; a syntax error is the reader's error.
template <class F>
auto read_text(std::string_view text, F&& read) {
  auto root = json::parse_json(text);
  EXPECT_TRUE(root.has_value()) << text;
  using R = decltype(read(*root));
  if (!root) return R(std::unexpected(root.error()));
  return read(*root);
}

// The text `write(out, value)` appends to an empty buffer.
template <class F, class T>
std::string written(F&& write, const T& value) {
  std::string out;
  (void)write(out, value);
  return out;
}

inline std::string ulid_of(std::uint64_t n) {
  return core::ulid_text(u(n));
}

inline WireId wire_id(WireIdKind kind, std::uint64_t n) {
  return WireId{kind, ulid_of(n)};
}

// The JSON text of a WireId of ULID n.
inline std::string id_text(std::string_view kind, std::uint64_t n) {
  return R"({"kind":")" + std::string(kind) + R"(","ulid":")" + ulid_of(n) + R"("})";
}

inline constexpr std::string_view kDimensionless = "[[0,1],[0,1],[0,1],[0,1],[0,1],[0,1],[0,1]]";
inline constexpr std::string_view kLength = "[[0,1],[1,1],[0,1],[0,1],[0,1],[0,1],[0,1]]";

// A scalar of `domain` ("real", "integer", ...) with ordinary components.
inline std::string scalar_type_text(std::string_view domain = "real",
                                    std::string_view dimension = kDimensionless) {
  return R"({"domain":")" + std::string(domain) + R"(","dimension":)" + std::string(dimension) +
         R"(,"shape":[],"frame":"invariant","array_rank":0,"basis":{"kind":"ordinary"}})";
}

// A wire failure as the tests compare it: code and message; a wire failure
// never carries details.
inline std::string failure(const core::Diagnostic& d) {
  EXPECT_EQ(d.details, nullptr) << d.message;
  return std::string(d.code.text()) + " " + d.message;
}

}  // namespace zentar::artifact::testing
