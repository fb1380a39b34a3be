#pragma once
// Preconditions that only a programming error can break.  Outside input never
// reaches them (the dialogue and the command line refuse such input first),
// so a broken one is a fault of the program: it is reported with its place in
// the source and the program stops at once, in every build, rather than
// computing a number from arguments the formula was never meant for.
#include <cstdio>
#include <cstdlib>

namespace errscope::detail {
[[noreturn]] inline void ContractBroken(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "errscope: internal error: %s:%d: expected %s\n", file, line, condition);
  std::abort();
}
}  // namespace errscope::detail

#define ERRSCOPE_EXPECTS(condition) \
  ((condition) ? static_cast<void>(0) : ::errscope::detail::ContractBroken(#condition, __FILE__, __LINE__))
