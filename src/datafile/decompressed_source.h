#pragma once
// Compressed data read as the text they hold, through zlib (gzip) and libzstd
// (zstd).  Several members or frames one after the other read as one text, as
// gzip -d and zstd -d read them.  Data that end before their stream does, are
// damaged (a check value that does not match included), or are followed by
// anything but another member or frame are raised as DataFileErrors naming
// the byte of the file where that was found: never a text silently shorter.
#include <memory>

#include "datafile/byte_source.h"

namespace errscope {

std::unique_ptr<ByteSource> GzipText(std::unique_ptr<ByteSource> compressed);
std::unique_ptr<ByteSource> ZstdText(std::unique_ptr<ByteSource> compressed);

}  // namespace errscope
