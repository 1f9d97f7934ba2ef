#include "lang/ast/compile_time.hpp"

namespace zentar::lang {

ZT_DEBUG_RECORD(AstLet, metadata, name, kind, support, clock, value, range, clock_range, is_public)
ZT_DEBUG_RECORD(AstModelParameter, metadata, name, kind, value, range)

}  // namespace zentar::lang
