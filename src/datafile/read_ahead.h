#pragma once
// A source read ahead on a thread of its own: while the caller parses what it
// has, the thread decompresses (or takes from a pipe) the next chunks, up to
// a few MiB ahead.  The bytes, and a failure at its place among them, reach
// the caller in order, so what the caller reads is what the source alone
// gives.  Where no thread can start, the caller reads the source itself.
#include <memory>

#include "datafile/byte_source.h"

namespace errscope {

std::unique_ptr<ByteSource> ReadAhead(std::unique_ptr<ByteSource> source);

}  // namespace errscope
