#pragma once
// The figure drawn with cairo: a layout rendered onto any cairo context, the
// text measured with the same font and options, and the whole document
// (SVG, PDF or PNG) built in memory.
#include <cairo.h>

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "figure/figure_api.h"
#include "figure/figure_data.h"
#include "figure/figure_layout.h"
#include "figure/text_fit.h"

namespace errscope {

// Text measured as the drawing sets it: DejaVu Sans, metrics unhinted, so
// that widths are the same on every surface and at every size.
class CairoTextMeasure : public TextMeasure {
 public:
  CairoTextMeasure();
  ~CairoTextMeasure() override;
  CairoTextMeasure(const CairoTextMeasure&) = delete;
  CairoTextMeasure& operator=(const CairoTextMeasure&) = delete;
  double width(std::string_view text, double size, bool bold) const override;
  double ascent(double size) const override { return ascent_ * size; }
  double descent(double size) const override { return descent_ * size; }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
  double ascent_ = 0, descent_ = 0;  // per pixel of font size
};

// Sets the font options the measure assumes.
void SetTextOptions(cairo_t* cr);

void DrawLayout(cairo_t* cr, const FigureLayout& layout, const FigureData& data);

// A document's bytes, allocated with malloc so that they can leave the module.
struct DocumentBytes {
  unsigned char* bytes = nullptr;
  std::size_t size = 0, capacity = 0;
};
struct FreeBytes {
  void operator()(DocumentBytes* d) const {
    std::free(d->bytes);
    delete d;
  }
};
using Document = std::unique_ptr<DocumentBytes, FreeBytes>;

// The whole figure of a request in its format.  A std::invalid_argument for
// a request the module cannot draw, a std::runtime_error when cairo fails.
Document DrawDocument(const ErrscopeFigureRequest& request);

// Why the module refuses a request, or nullptr.
const char* RequestFault(const ErrscopeFigureRequest& request);

}  // namespace errscope
