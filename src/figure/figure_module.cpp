// The figure module's entry points: the C interface of figure_api.h over the
// drawing.  Nothing may leave as an exception: every failure becomes the
// document's message.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "figure/figure_api.h"
#include "figure/figure_drawing.h"

namespace {

char* Copy(const char* message) {
  const std::size_t length = std::strlen(message) + 1;
  char* copy = static_cast<char*>(std::malloc(length));
  if (copy) std::memcpy(copy, message, length);
  return copy;
}

}  // namespace

extern "C" {

int ErrscopeFigureInterface(void) { return ERRSCOPE_FIGURE_INTERFACE; }

int ErrscopeDrawFigure(const ErrscopeFigureRequest* request, ErrscopeFigureDocument* document) {
  if (!document) return 1;
  *document = {};
  try {
    if (!request) throw std::invalid_argument("no request");
    errscope::Document drawn = errscope::DrawDocument(*request);
    document->bytes = drawn->bytes;
    document->size = drawn->size;
    drawn->bytes = nullptr;
    return 0;
  } catch (const std::bad_alloc&) {
    document->message = Copy("out of memory");
  } catch (const std::exception& error) {
    document->message = Copy(error.what());
  } catch (...) {
    document->message = Copy("an unknown failure");
  }
  return 1;
}

void ErrscopeReleaseFigure(ErrscopeFigureDocument* document) {
  if (!document) return;
  std::free(document->bytes);
  std::free(document->message);
  *document = {};
}

}  // extern "C"
