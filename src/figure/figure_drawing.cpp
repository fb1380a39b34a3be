#include "figure/figure_drawing.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "figure/figure_style.h"

namespace errscope {

namespace {

constexpr const char* FontFamily = "DejaVu Sans";

// Vector surfaces are laid out in pixels at 96 per inch: 0.75 points each.
constexpr double PointsPerPixel = 0.75;

void SetColour(cairo_t* cr, Colour c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void SetFont(cairo_t* cr, double size, bool bold) {
  cairo_select_font_face(cr, FontFamily, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// Boxes are given by their top left corner, but cairo places text by its baseline, hence the
// ascent. A vertical line starts at the bottom of its box and reads upwards: after the quarter
// turn the ascent points left, so the baseline lies one ascent right of the box's left edge.
void DrawText(cairo_t* cr, const TextItem& t) {
  SetFont(cr, t.size, t.bold);
  cairo_save(cr);
  if (t.vertical) {
    cairo_translate(cr, t.box.left + t.ascent, t.box.bottom());
    cairo_rotate(cr, -M_PI / 2);
    cairo_move_to(cr, 0, 0);
  } else {
    cairo_move_to(cr, t.box.left, t.box.top + t.ascent);
  }
  cairo_show_text(cr, t.text.c_str());
  cairo_restore(cr);
}

// A first dash of 0 means a solid line, for which a dash pattern set earlier has to be cleared.
void SetLine(cairo_t* cr, LineStyle style, double scale) {
  const LineLook look = LookOf(style);
  SetColour(cr, look.colour);
  cairo_set_line_width(cr, look.width * scale);
  if (look.dashes[0] > 0) {
    double dashes[4];
    for (int k = 0; k < 4; ++k) dashes[k] = look.dashes[k] * scale;
    cairo_set_dash(cr, dashes, 4, 0);
  } else {
    cairo_set_dash(cr, nullptr, 0, 0);
  }
}

// The part of the segment a–b inside the box (Liang and Barsky's clipping),
// so that no coordinate far outside the plot reaches cairo's fixed point.
bool ClipSegment(Point& a, Point& b, const Box& box) {
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.left, box.right() - a.x, a.y - box.top, box.bottom() - a.y};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    // A negative p enters through this edge and raises t0, a positive one leaves and lowers t1.
    // From (0, 5) to (20, 5) in a box of x 5 to 15 and y 0 to 10, the left edge gives -5 / -20 =
    // 0.25 and the right 15 / 20 = 0.75, which leaves x from 5 to 15.
    if (p[k] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // Both ends are worked out before a is overwritten, because the end is measured from a too.
  const Point start{a.x + t0 * dx, a.y + t0 * dy}, end{a.x + t1 * dx, a.y + t1 * dy};
  a = start, b = end;
  return true;
}

// The line's path, clipped to the plot.  A straight line is one segment; a
// line in percent of the standard is a curve, drawn through 400 points and
// broken where x crosses 0.
void AddLinePath(cairo_t* cr, const PanelFrame& f, const PanelLine& line) {
  const int pieces = line.percentOfX ? 400 : 1;
  const auto at = [&](int k) {
    const double px = f.plot.left + f.plot.width * k / pieces;
    return Point{px, f.py(line.at(f.dataX(px)))};
  };
  Point previous = at(0);
  bool joined = false;
  for (int k = 1; k <= pieces; ++k) {
    const Point next = at(k);
    Point a = previous, b = next;
    // On the two sides of 0 an intercept divided by x has opposite signs, so joining the samples
    // would draw a steep line that is not part of the curve.
    const bool crossesZero = line.percentOfX && (f.dataX(previous.x) < 0) != (f.dataX(next.x) < 0);
    if (!crossesZero && std::isfinite(a.y) && std::isfinite(b.y) && ClipSegment(a, b, f.plot)) {
      if (!joined) cairo_move_to(cr, a.x, a.y);
      cairo_line_to(cr, b.x, b.y);
      // An end that clipping left alone is where the next piece begins, so the subpath, and a dash
      // pattern with it, runs on. After a cut or a gap the next visible piece starts with its own
      // move.
      joined = b.x == next.x && b.y == next.y;
    } else {
      joined = false;
    }
    previous = next;
  }
}

// Over shaded bins each line is drawn on a white halo, so that it shows on
// the darkest squares.
void DrawLine(cairo_t* cr, const PanelFrame& f, const PanelLine& line, double scale, bool halo) {
  if (halo) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, (LookOf(line.style).width + 2.4) * scale);
    cairo_set_dash(cr, nullptr, 0, 0);
    AddLinePath(cr, f, line);
    cairo_stroke(cr);
  }
  SetLine(cr, line.style, scale);
  // The path is built again because cairo_stroke cleared it after the halo.
  AddLinePath(cr, f, line);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
}

void AddMarker(cairo_t* cr, double x, double y, double radius) {
  // Without a new subpath cairo_arc would add a line from the current point, such as the end of
  // the last marker, to this circle.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
}

// The mountain plot's curve through the ranks shown, clipped to the plot.
void DrawMountain(cairo_t* cr, const Panel& p, const FigureLayout& layout, const FigureData& data) {
  const PanelFrame& f = p.frame;
  bool first = true;
  for (std::size_t i : layout.ranks) {
    const Point q = data.rank(p.source, i);
    if (first)
      cairo_move_to(cr, f.px(q.x), f.py(q.y));
    else
      cairo_line_to(cr, f.px(q.x), f.py(q.y));
    first = false;
  }
  SetLine(cr, LineStyle::Mountain, layout.lineScale);
  cairo_stroke(cr);
}

void DrawPoints(cairo_t* cr, const Panel& p, const FigureLayout& layout, const FigureData& data) {
  const PanelFrame& f = p.frame;
  const double r = layout.markerRadius;
  if (p.source == PointSource::Mountain) {
    DrawMountain(cr, p, layout, data);
    return;
  }
  if (data.ranked(p.source)) {
    for (std::size_t i : layout.ranks) {
      const Point q = data.rank(p.source, i);
      AddMarker(cr, f.px(q.x), f.py(q.y), r);
    }
  } else {
    for (std::size_t i = 0; i < data.n; ++i) {
      const Point q = data.observation(p.source, i);
      AddMarker(cr, f.px(q.x), f.py(q.y), r);
    }
  }
  SetColour(cr, PointColour);
  cairo_fill(cr);
}

// Shades follow the logarithm of the count: 1 gives level 1, the most gives BinLevels, and with a
// most of 100 a count of 10 lies halfway. Level 0 is an empty square, which DrawBins leaves
// unpainted. A most of 1 is handled apart because its logarithm, 0, would be the divisor.
int LevelOf(std::uint32_t count, std::uint32_t most) {
  if (count == 0) return 0;
  if (most <= 1) return BinLevels;
  const double t = std::log(static_cast<double>(count)) / std::log(static_cast<double>(most));
  return 1 + static_cast<int>(std::lround(t * (BinLevels - 1)));
}

// Each shade's squares in one path, filled once.
void DrawBins(cairo_t* cr, const Panel& p) {
  const Bins& b = p.bins;
  for (int level = 1; level <= BinLevels; ++level) {
    bool any = false;
    for (int row = 0; row < b.rows; ++row)
      for (int column = 0; column < b.columns; ++column) {
        const std::uint32_t count = b.counts[static_cast<std::size_t>(row) * static_cast<std::size_t>(b.columns) +
                                             static_cast<std::size_t>(column)];
        if (LevelOf(count, b.most) != level) continue;
        const Box c = b.cell(p.frame.plot, column, row);
        cairo_rectangle(cr, c.left, c.top, c.width, c.height);
        any = true;
      }
    if (!any) continue;
    SetColour(cr, BinColour(level));
    cairo_fill(cr);
  }
}

void DrawGrid(cairo_t* cr, const Panel& p, double scale) {
  const PanelFrame& f = p.frame;
  cairo_set_line_width(cr, 1 * scale);
  SetColour(cr, GridColour);
  for (double t : p.xTicks) {
    cairo_move_to(cr, f.px(t), f.plot.top);
    cairo_line_to(cr, f.px(t), f.plot.bottom());
  }
  for (double t : p.yTicks) {
    cairo_move_to(cr, f.plot.left, f.py(t));
    cairo_line_to(cr, f.plot.right(), f.py(t));
  }
  cairo_stroke(cr);
}

// The order decides what covers what: grid, data, lines, frame, labels. The cairo clip holds only
// for the points or bins, since markers near the edge reach over it; the lines are cut by
// ClipSegment, and the labels must be drawn without the clip.
void DrawPlotPanel(cairo_t* cr, const Panel& p, const FigureLayout& layout, const FigureData& data) {
  const PanelFrame& f = p.frame;
  const double s = layout.lineScale;
  DrawGrid(cr, p, s);
  cairo_save(cr);
  cairo_rectangle(cr, f.plot.left, f.plot.top, f.plot.width, f.plot.height);
  cairo_clip(cr);
  if (p.bins.columns > 0)
    DrawBins(cr, p);
  else
    DrawPoints(cr, p, layout, data);
  cairo_restore(cr);
  for (const PanelLine& line : p.lines) DrawLine(cr, f, line, s, p.bins.columns > 0);
  SetColour(cr, InkColour);
  cairo_set_line_width(cr, 1 * s);
  cairo_rectangle(cr, f.plot.left, f.plot.top, f.plot.width, f.plot.height);
  cairo_stroke(cr);
  for (const TextItem& t : p.labels) DrawText(cr, t);
}

void DrawKey(cairo_t* cr, const Panel& p, const FigureLayout& layout) {
  const double s = layout.lineScale;
  for (const KeyEntry& e : p.key) {
    const Box& b = e.sampleBox;
    const double y = b.top + b.height / 2;
    switch (e.sample) {
      case KeyEntry::Sample::Point:
        AddMarker(cr, b.left + b.width / 2, y, layout.markerRadius);
        SetColour(cr, PointColour);
        cairo_fill(cr);
        break;
      case KeyEntry::Sample::Bins:
        // Three squares at levels 2, 5 and 8 sample the scale. Each is at most width / 3.5 wide
        // and they start width / 3 apart, which leaves a gap.
        for (int k = 0; k < 3; ++k) {
          const double side = std::min(b.height * 0.8, b.width / 3.5);
          cairo_rectangle(cr, b.left + k * (b.width / 3), y - side / 2, side, side);
          SetColour(cr, BinColour(2 + 3 * k));
          cairo_fill(cr);
        }
        break;
      case KeyEntry::Sample::Line:
        SetLine(cr, e.style, s);
        cairo_move_to(cr, b.left, y);
        cairo_line_to(cr, b.right(), y);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        break;
    }
    SetColour(cr, InkColour);
    for (const TextItem& t : e.text) DrawText(cr, t);
  }
}

// The document's bytes, grown as cairo writes them.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  DocumentBytes& d = *static_cast<DocumentBytes*>(closure);
  if (d.size + length > d.capacity) {
    const std::size_t capacity = std::max<std::size_t>(d.capacity * 2, d.size + length + 65536);
    auto* grown = static_cast<unsigned char*>(std::realloc(d.bytes, capacity));
    if (!grown) return CAIRO_STATUS_NO_MEMORY;
    d.bytes = grown, d.capacity = capacity;
  }
  std::memcpy(d.bytes + d.size, data, length);
  d.size += length;
  return CAIRO_STATUS_SUCCESS;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// cairo's objects keep their first error and ignore later drawing, so one check after a run of
// calls is enough.
void Check(cairo_status_t status) {
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(std::string("cairo: ") + cairo_status_to_string(status));
}

// The image surface is sized in pixels, the vector ones in points: 1200 pixels become 900 points.
// A vector surface may write to sink until it is finished, so sink must outlive it.
Surface SurfaceFor(const ErrscopeFigureRequest& r, DocumentBytes& sink) {
  const double w = r.width * PointsPerPixel, h = r.height * PointsPerPixel;
  switch (r.format) {
    case ErrscopeFigurePdf: return {cairo_pdf_surface_create_for_stream(Append, &sink, w, h), cairo_surface_destroy};
    case ErrscopeFigurePng:
      return {cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.width, r.height), cairo_surface_destroy};
    case ErrscopeFigureSvg: break;
  }
  return {cairo_svg_surface_create_for_stream(Append, &sink, w, h), cairo_surface_destroy};
}

}  // namespace

// Extents taken at size 1000 are divided by 1000 to give values per pixel of font size. The larger
// of regular and bold is kept, so a line's height does not depend on its weight. surface_ must
// stay declared before cr_, which is created from it.
CairoTextMeasure::CairoTextMeasure()
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)), cr_(cairo_create(surface_)) {
  SetTextOptions(cr_);
  SetFont(cr_, 1000, false);
  cairo_font_extents_t regular, bold;
  cairo_font_extents(cr_, &regular);
  SetFont(cr_, 1000, true);
  cairo_font_extents(cr_, &bold);
  ascent_ = std::max(regular.ascent, bold.ascent) / 1000;
  descent_ = std::max(regular.descent, bold.descent) / 1000;
  Check(cairo_status(cr_));
}

CairoTextMeasure::~CairoTextMeasure() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

double CairoTextMeasure::width(std::string_view text, double size, bool bold) const {
  // This changes the font of the object's one context although the method is const, so two threads
  // must not measure with the same object at once.
  SetFont(cr_, size, bold);
  const std::string line(text);
  cairo_text_extents_t e;
  cairo_text_extents(cr_, line.c_str(), &e);
  return e.x_advance;
}

void SetTextOptions(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

void DrawLayout(cairo_t* cr, const FigureLayout& layout, const FigureData& data) {
  SetTextOptions(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  SetColour(cr, InkColour);
  for (const TextItem& t : layout.title) DrawText(cr, t);
  for (const Panel& p : layout.panels) {
    SetColour(cr, InkColour);
    for (const TextItem& t : p.title) DrawText(cr, t);
    if (p.kind == PanelKind::Key)
      DrawKey(cr, p, layout);
    else
      DrawPlotPanel(cr, p, layout, data);
  }
}

// Names, title, level and verdicts are not checked, since the layout takes null ones as empty. The
// minimum of 3 observations also keeps the layout's n - 1 from wrapping.
const char* RequestFault(const ErrscopeFigureRequest& r) {
  if (r.format != ErrscopeFigureSvg && r.format != ErrscopeFigurePdf && r.format != ErrscopeFigurePng)
    return "the figure's format is not SVG, PDF or PNG";
  if (r.width < ERRSCOPE_FIGURE_SMALLEST_WIDTH || r.height < ERRSCOPE_FIGURE_SMALLEST_HEIGHT ||
      r.width > ERRSCOPE_FIGURE_LARGEST_SIDE || r.height > ERRSCOPE_FIGURE_LARGEST_SIDE)
    return "the figure's size is outside the sizes it is laid out for";
  if (r.valueBytes != 4 && r.valueBytes != 8) return "the figure's values are neither float nor double";
  if (r.n < 3) return "the figure needs at least 3 observations";
  if (!r.standard || !r.tested || !r.scores || !r.absolute.sorted || !r.percent.sorted)
    return "the figure's data are missing";
  return nullptr;
}

Document DrawDocument(const ErrscopeFigureRequest& r) {
  if (const char* fault = RequestFault(r)) throw std::invalid_argument(fault);
  const CairoTextMeasure measure;
  const FigureLayout layout = LayOutFigure(r, measure);
  const FigureData data(r);
  // Declared outside the surface's block, because destroying a vector surface can still call
  // Append, even while an exception unwinds.
  Document document(new DocumentBytes);
  {
    Surface surface = SurfaceFor(r, *document);
    Check(cairo_surface_status(surface.get()));
    {
      Context cr(cairo_create(surface.get()), cairo_destroy);
      if (r.format != ErrscopeFigurePng) cairo_scale(cr.get(), PointsPerPixel, PointsPerPixel);
      DrawLayout(cr.get(), layout, data);
      Check(cairo_status(cr.get()));
    }
    if (r.format == ErrscopeFigurePng) Check(cairo_surface_write_to_png_stream(surface.get(), Append, document.get()));
    // Finishing sends the rest of a vector document through Append, so only after it are the bytes
    // complete and a failed write known.
    cairo_surface_finish(surface.get());
    Check(cairo_surface_status(surface.get()));
  }
  return document;
}

}  // namespace errscope
