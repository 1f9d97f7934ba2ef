#pragma once
// The one structural check of compressed-row storage. Sparse storage built
// by an assembler and a system captured for the solvers validate the same
// invariants through it; each keeps its own failure code and wording, which
// the caller chooses with the wording argument.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/expected.hpp"

namespace zentar::solver {

// The pattern of a CSR matrix as borrowed arrays; the values are counted,
// not read.
struct CsrPattern {
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::span<const std::size_t> row_offsets;
  std::span<const std::size_t> column_indices;
  std::size_t value_count = 0;
};

enum class CsrWording : std::uint8_t {
  // ZT0806, one message per fault: sparse storage as an assembler builds it.
  Storage,
  // ZT0807, the captured-system messages: the extents share one message, and
  // the offsets must not decrease before any row is read.
  Capture,
};

// Positive counts, a representable offset table, offsets, columns and
// values of agreeing lengths, offsets from zero to the entry count; under
// Capture also nondecreasing offsets. Reads no row.
core::Expected<void> check_csr_extents(const CsrPattern& pattern, CsrWording wording);

// Row by row: a valid offset range, then each column in range and strictly
// greater than the one before. Requires check_csr_extents to have passed.
core::Expected<void> check_csr_rows(const CsrPattern& pattern, CsrWording wording);

// check_csr_extents, then check_csr_rows.
core::Expected<void> check_csr_structure(const CsrPattern& pattern, CsrWording wording);

}  // namespace zentar::solver
