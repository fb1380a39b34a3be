/*
 * Draws the four panels of a laid-out figure with cairo and returns the finished file as a string.
 * FigureDocument makes the layout, opens a surface to suit the path's extension and calls Draw,
 * which hands each panel to DrawPanel. The drawing code works in pixels on every kind of surface
 * and multiplies its fixed sizes by the layout's scale, passed on as s. cairo records errors in
 * its surface and context instead of throwing, so FigureDocument has to ask for them through
 * Check.
 */
#include "cli/figure.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>

#include "analysis/failure.h"
#include "cli/figure_layout.h"
#include "cli/shown_text.h"

namespace errscope {

namespace {

struct Colour {
  double r, g, b;
};
constexpr Colour Ink{0.1, 0.1, 0.1};
constexpr Colour Grid{0.88, 0.88, 0.88};
constexpr Colour Points{0.122, 0.467, 0.706};      // the data points, and nothing else
constexpr Colour FitColour{0.85, 0.37, 0.01};
constexpr Colour PredictionColour{0.17, 0.63, 0.17};
constexpr Colour ToleranceColour{0.84, 0.15, 0.16};

// Vector surfaces are laid out in pixels at 96 per inch: 0.75 points each.
constexpr double PointsPerPixel = 0.75;

void SetColour(cairo_t* cr, Colour c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// Places a text by its inked box: alignX 0, 0.5 or 1 puts the left edge, middle or right edge at
// x, and alignY does the same from top to bottom. The bearings are subtracted because the ink need
// not begin at the text's origin. Moving the origin to (x, y) before rotating makes the text turn
// about that point.
void Text(cairo_t* cr, const std::string& s, double x, double y, double size, double alignX, double alignY,
          bool bold = false, double angle = 0) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, angle);
  cairo_move_to(cr, -e.x_bearing - e.width * alignX, -e.y_bearing - e.height * alignY);
  cairo_show_text(cr, s.c_str());
  cairo_restore(cr);
}

// "%g" with a true minus sign.
std::string TickLabel(double v) {
  char buffer[32];
  // The magnitude is formatted without its sign, which is put in front below; a negative zero thus
  // gets none.
  std::snprintf(buffer, sizeof buffer, "%g", std::fabs(v));
  return (v < 0 ? "\u2212" : "") + std::string(buffer);
}

// The grid goes first so that the frame and the data lie over it. The label offsets must fit the
// margins LayOutFigure leaves: the y label, for one, is centred 62 units left of the frame in a
// margin of 92.
void DrawAxes(cairo_t* cr, const PanelFrame& f, const PanelContent& c, double s) {
  cairo_set_line_width(cr, 1 * s);
  SetColour(cr, Grid);
  for (double t : f.xTicks) {
    cairo_move_to(cr, f.px(t), f.top);
    cairo_line_to(cr, f.px(t), f.top + f.height);
  }
  for (double t : f.yTicks) {
    cairo_move_to(cr, f.left, f.py(t));
    cairo_line_to(cr, f.left + f.width, f.py(t));
  }
  cairo_stroke(cr);
  SetColour(cr, Ink);
  cairo_rectangle(cr, f.left, f.top, f.width, f.height);
  cairo_stroke(cr);
  const double tickFont = 12 * s;
  for (double t : f.xTicks) Text(cr, TickLabel(t), f.px(t), f.top + f.height + 5 * s, tickFont, 0.5, 0);
  for (double t : f.yTicks) Text(cr, TickLabel(t), f.left - 6 * s, f.py(t), tickFont, 1, 0.5);
  Text(cr, c.xLabel, f.left + f.width / 2, f.top + f.height + 26 * s, 13 * s, 0.5, 0);
  Text(cr, c.yLabel, f.left - 62 * s, f.top + f.height / 2, 13 * s, 0.5, 0.5, false, -M_PI / 2);
  Text(cr, c.title, f.left + f.width / 2, f.top - 10 * s, 13.5 * s, 0.5, 1, true);
}

// A dash of 0 draws a solid line; 7 at scale 1 gives 7 pixels on and 4.2 off. A dash pattern stays
// in the context until it is cleared, so it is reset at the end, or later lines would come out
// dashed.
void Horizontal(cairo_t* cr, const PanelFrame& f, double y, Colour colour, double dash, double s) {
  SetColour(cr, colour);
  cairo_set_line_width(cr, 1.6 * s);
  if (dash > 0) {
    const double pattern[] = {dash * s, dash * 0.6 * s};
    cairo_set_dash(cr, pattern, 2, 0);
  }
  cairo_move_to(cr, f.left, f.py(y));
  cairo_line_to(cr, f.left + f.width, f.py(y));
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
}

// The colours and dashes repeat those DrawPanel passes to Horizontal, so a change to one belongs
// in the other too.
void Legend(cairo_t* cr, const PanelFrame& f, double s) {
  struct Entry {
    const char* label;
    Colour colour;
    double dash;
  } entries[] = {{"bias", Ink, 0},
                 {"bias \u00b1 prediction half-width", PredictionColour, 7},
                 {"bias \u00b1 tolerance half-width", ToleranceColour, 3}};
  const double lineH = 17 * s, boxW = 230 * s, boxH = lineH * 3 + 8 * s;
  const double x0 = f.left + f.width - boxW - 6 * s, y0 = f.top + 6 * s;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, x0, y0, boxW, boxH);
  // Filling with preserve keeps the rectangle's path for the outline stroked below.
  cairo_fill_preserve(cr);
  SetColour(cr, Grid);
  cairo_set_line_width(cr, 1 * s);
  cairo_stroke(cr);
  for (int k = 0; k < 3; ++k) {
    // The middle of row k: at scale 1 the first lies 4 + 17 × 0.5 = 12.5 pixels below the top of
    // the box.
    const double y = y0 + 4 * s + lineH * (k + 0.5);
    SetColour(cr, entries[k].colour);
    cairo_set_line_width(cr, 1.6 * s);
    if (entries[k].dash > 0) {
      const double pattern[] = {entries[k].dash * s, entries[k].dash * 0.6 * s};
      cairo_set_dash(cr, pattern, 2, 0);
    }
    cairo_move_to(cr, x0 + 6 * s, y);
    cairo_line_to(cr, x0 + 34 * s, y);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    SetColour(cr, Ink);
    Text(cr, entries[k].label, x0 + 40 * s, y, 12 * s, 0, 0.5);
  }
}

void DrawPoints(cairo_t* cr, const PanelFrame& f, const PanelContent& c, double s) {
  // Above 20000 points the dots shrink so that they overlap less. The two series must have equal
  // lengths, as y is indexed up to the size of x.
  const double radius = (c.x->size() > 20000 ? 1.2 : 3.2) * s;
  SetColour(cr, Points);
  for (std::size_t i = 0; i < c.x->size(); ++i) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, f.px((*c.x)[i]), f.py((*c.y)[i]), radius, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

void DrawPanel(cairo_t* cr, const PanelFrame& f, const PanelContent& c, double s) {
  DrawAxes(cr, f, c, s);
  cairo_save(cr);
  // The clip confines points and lines to the frame. It is lifted by the restore before the legend
  // is drawn over them.
  cairo_rectangle(cr, f.left, f.top, f.width, f.height);
  cairo_clip(cr);
  // The fitted line goes under the points, while the bias and band lines go over them, where a
  // dense cloud would otherwise hide them.
  if (c.probabilityPlot) {
    SetColour(cr, FitColour);
    cairo_set_line_width(cr, 1.8 * s);
    cairo_move_to(cr, f.px(f.xMin), f.py(c.fit.intercept + c.fit.slope * f.xMin));
    cairo_line_to(cr, f.px(f.xMax), f.py(c.fit.intercept + c.fit.slope * f.xMax));
    cairo_stroke(cr);
    DrawPoints(cr, f, c, s);
  } else {
    DrawPoints(cr, f, c, s);
    const SeriesResult& m = *c.series;
    Horizontal(cr, f, m.bias, Ink, 0, s);
    for (double sign : {-1.0, 1.0}) {
      Horizontal(cr, f, m.bias + sign * m.predictionHalfWidth, PredictionColour, 7, s);
      Horizontal(cr, f, m.bias + sign * m.toleranceHalfWidth, ToleranceColour, 3, s);
    }
  }
  cairo_restore(cr);
  if (!c.probabilityPlot) Legend(cr, f, s);
}

void Draw(cairo_t* cr, const FigureLayout& layout) {
  // An image surface starts out black, so the whole page is painted white first.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  SetColour(cr, Ink);
  Text(cr, layout.title, layout.size.width / 2.0, 14 * layout.scale, 16 * layout.scale, 0.5, 0, true);
  for (std::size_t k = 0; k < 4; ++k) DrawPanel(cr, layout.frames[k], layout.content[k], layout.scale);
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// cairo's stream sink: the bytes go into a string.  A string that cannot grow
// reports the error to cairo, which then stops writing.
cairo_status_t AppendTo(void* document, const unsigned char* data, unsigned int length) {
  // An exception must not pass through cairo's C code, so it becomes a status here, and Check
  // turns that status back into std::bad_alloc.
  try {
    static_cast<std::string*>(document)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
}

void Check(cairo_status_t status, const std::string& path) {
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  if (status != CAIRO_STATUS_SUCCESS)
    throw AnalysisFailure("cannot draw the figure " + path, cairo_status_to_string(status));
}

}  // namespace

std::string FigureDocument(const std::string& path, const AnalysisResult& result, const FigureData& data,
                           FigureSize size) {
  // The layout points into the result it is given, which must outlive it.
  const AnalysisResult shown = WithDocumentTexts(result);
  const FigureLayout layout = LayOutFigure(shown, data, size);
  const std::string ext = std::filesystem::path(path).extension().string();
  const double w = size.width * PointsPerPixel, h = size.height * PointsPerPixel;
  // Declared before the surface and so destroyed after it: a PDF or SVG surface may still write to
  // the string while it is being destroyed, as when a Check throws.
  std::string document;
  Surface surface(ext == ".png"   ? cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height)
                  : ext == ".pdf" ? cairo_pdf_surface_create_for_stream(AppendTo, &document, w, h)
                                  : cairo_svg_surface_create_for_stream(AppendTo, &document, w, h),
                  cairo_surface_destroy);
  Check(cairo_surface_status(surface.get()), path);
  cairo_t* cr = cairo_create(surface.get());
  // PDF and SVG sizes are in points, so the context is scaled to take pixels: a width of 1200
  // pixels becomes 900 points.
  if (ext != ".png") cairo_scale(cr, PointsPerPixel, PointsPerPixel);
  Draw(cr, layout);
  // The status is read while the context still exists, and tested after its release so that a
  // throw from Check does not leak it.
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  Check(drawn, path);
  cairo_surface_flush(surface.get());
  if (ext == ".png") Check(cairo_surface_write_to_png_stream(surface.get(), AppendTo, &document), path);
  // Finishing writes out what remains of a PDF or SVG, so the string is complete only after this
  // call, and errors from it show in the check below.
  cairo_surface_finish(surface.get());
  Check(cairo_surface_status(surface.get()), path);
  return document;
}

}  // namespace errscope
