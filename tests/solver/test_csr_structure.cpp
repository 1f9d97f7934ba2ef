#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "core/diagnostic.hpp"
#include "solver/csr_structure.hpp"

namespace zentar::solver {
namespace {

struct Pattern {
  std::size_t rows;
  std::size_t columns;
  std::vector<std::size_t> offsets;
  std::vector<std::size_t> indices;
  std::size_t values;
};

std::string check(const Pattern& p, CsrWording wording) {
  const auto result =
      check_csr_structure(CsrPattern{p.rows, p.columns, p.offsets, p.indices, p.values}, wording);
  return result ? "ok" : core::display_diagnostic(result.error());
}

// One routine, two wordings: storage names each fault (ZT0806), capture
// folds the extents into one message (ZT0807) and refuses decreasing offsets
// before it reads any row.
TEST(CsrStructure, EachWordingKeepsItsCodeMessagesAndOrder) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  const std::string shape =
      "error[ZT0807]: canonical CSR offsets, columns, values, and RHS have inconsistent shape";
  struct Case {
    const char* name;
    Pattern pattern;
    std::string storage;
    std::string capture;
  };
  const std::vector<Case> cases = {
      {"valid rectangle", {2, 3, {0, 2, 3}, {0, 2, 1}, 3}, "ok", "ok"},
      {"no rows",
       {0, 1, {0}, {}, 0},
       "error[ZT0806]: CSR storage requires positive row and column counts",
       "error[ZT0807]: canonical CSR requires a nonempty square matrix"},
      {"offset table overflows",
       {kMax, 1, {0}, {}, 0},
       "error[ZT0806]: CSR row count overflows its offset table",
       "error[ZT0807]: canonical CSR row-offset extent overflowed"},
      {"short offset table",
       {2, 2, {0, 1}, {0}, 1},
       "error[ZT0806]: CSR with 2 rows requires 3 row offsets, found 2",
       shape},
      {"columns and values differ",
       {1, 1, {0, 1}, {0}, 2},
       "error[ZT0806]: CSR column/value lengths differ: 1 versus 2",
       shape},
      {"offsets end short",
       {1, 2, {0, 1}, {0, 1}, 2},
       "error[ZT0806]: CSR row offsets must start at zero and end at the nonzero count",
       shape},
      // Row 0 repeats a column and row 1 has a decreasing offset: storage
      // meets row 0 first, capture refuses the offsets before any row.
      {"repeat before a decreasing offset",
       {3, 3, {0, 2, 1, 3}, {1, 1, 2}, 3},
       "error[ZT0806]: CSR row 0 columns must be strictly increasing",
       shape},
      {"decreasing offset",
       {3, 3, {0, 2, 1, 3}, {0, 1, 2}, 3},
       "error[ZT0806]: CSR row 1 has invalid offset range 2..1",
       shape},
      {"column out of range",
       {2, 2, {0, 1, 2}, {0, 2}, 2},
       "error[ZT0806]: CSR row 1 contains column 2 outside 0..2",
       "error[ZT0807]: canonical CSR row 1 columns must be in range and strictly ordered"},
      {"columns out of order",
       {1, 3, {0, 2}, {2, 1}, 2},
       "error[ZT0806]: CSR row 0 columns must be strictly increasing",
       "error[ZT0807]: canonical CSR row 0 columns must be in range and strictly ordered"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check(c.pattern, CsrWording::Storage), c.storage) << c.name;
    EXPECT_EQ(check(c.pattern, CsrWording::Capture), c.capture) << c.name;
  }
}

}  // namespace
}  // namespace zentar::solver
