/*
 * Parses a small subset of SVG (circle, rect and path elements) into a list and paints it with
 * cairo at a chosen size and colour. The constructor reads the elements and runs each path once
 * against a scratch surface, so malformed data throws there. draw() then replays the stored list,
 * calling zrAppendSvgPath() for paths, which takes its numbers from PathReader and turns
 * elliptical arcs into cairo arcs through arcTo().
 */
#include "app/ui/widgets/zr_glyph_paths.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>

namespace sorvani::app {

namespace {

enum class Paint { none, color, white, black };

// The caller says what a missing attribute means: black for fill, none for stroke, as in SVG.
Paint paintOf(const std::string& v, Paint absent) {
  if (v.empty()) return absent;
  if (v == "none") return Paint::none;
  if (v == "COLOR") return Paint::color;
  if (v == "white" || v == "#fff" || v == "#ffffff" || v == "#FFFFFF") return Paint::white;
  if (v == "black" || v == "#000" || v == "#000000") return Paint::black;
  throw std::invalid_argument("glyph: unsupported paint " + v);
}

// Reads numbers and flags of SVG path data: "6.4.8" is 6.4 then .8, "-1-2" is -1 then -2.
class PathReader {
 public:
  // Holds a reference, so the string must outlive the reader.
  explicit PathReader(const std::string& d) : d_(d) {}
  void skip() {
    while (i_ < d_.size() && (std::isspace(static_cast<unsigned char>(d_[i_])) || d_[i_] == ',')) ++i_;
  }
  bool atEnd() {
    skip();
    return i_ >= d_.size();
  }
  // e and E belong to exponents; no path command uses those letters.
  bool atCommand() {
    skip();
    return i_ < d_.size() && std::isalpha(static_cast<unsigned char>(d_[i_])) && d_[i_] != 'e' && d_[i_] != 'E';
  }
  // Does no bounds check: call it only after atCommand() returned true, which also skipped the
  // separators.
  char command() { return d_[i_++]; }
  double number() {
    skip();
    std::size_t start = i_;
    if (i_ < d_.size() && (d_[i_] == '-' || d_[i_] == '+')) ++i_;
    bool dot = false, digits = false;
    while (i_ < d_.size()) {
      char c = d_[i_];
      if (std::isdigit(static_cast<unsigned char>(c))) {
        digits = true;
        ++i_;
      } else if (c == '.' && !dot) {
        dot = true;
        ++i_;
      } else {
        break;
      }
    }
    // An exponent counts only if digits follow; otherwise the position goes back to the e. "1e-3"
    // is read whole, while "2em" gives 2 and leaves "em".
    if (digits && i_ < d_.size() && (d_[i_] == 'e' || d_[i_] == 'E')) {
      std::size_t save = i_++;
      if (i_ < d_.size() && (d_[i_] == '-' || d_[i_] == '+')) ++i_;
      if (i_ < d_.size() && std::isdigit(static_cast<unsigned char>(d_[i_]))) {
        while (i_ < d_.size() && std::isdigit(static_cast<unsigned char>(d_[i_]))) ++i_;
      } else {
        i_ = save;
      }
    }
    if (!digits) throw std::invalid_argument("glyph: bad number in path data at " + std::to_string(start));
    return std::strtod(d_.substr(start, i_ - start).c_str(), nullptr);
  }
  // Takes exactly one character, because flags may be written without separators: "01.5.5" is flag
  // 0, flag 1, then .5 and .5.
  bool flag() {
    skip();
    if (i_ < d_.size() && (d_[i_] == '0' || d_[i_] == '1')) return d_[i_++] == '1';
    throw std::invalid_argument("glyph: bad arc flag in path data");
  }

 private:
  const std::string& d_;
  std::size_t i_ = 0;
};

// An elliptical arc from the current point, by the endpoint parameters of SVG.
void arcTo(cairo_t* cr, double x1, double y1, double rx, double ry, double angleDeg, bool large, bool sweep, double x2,
           double y2) {
  // SVG leaves out an arc whose ends coincide, and draws a straight line when a radius is zero;
  // handling both here also keeps zero radii out of the divisions below.
  if (x1 == x2 && y1 == y2) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0 || ry == 0) {
    cairo_line_to(cr, x2, y2);
    return;
  }
  double phi = angleDeg * M_PI / 180;
  double c = std::cos(phi), s = std::sin(phi);
  double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
  double x1p = c * dx + s * dy, y1p = -s * dx + c * dy;
  double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  // Radii too short to span the chord are enlarged just enough. From (0,0) to (10,0) with both
  // radii 1, lambda is 25 and the radii become 5.
  if (lambda > 1) {
    double k = std::sqrt(lambda);
    rx *= k;
    ry *= k;
  }
  double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  // After the enlargement num is zero but for rounding, which can push it below; the clamp keeps
  // sqrt from returning NaN.
  double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
  // Two ellipses fit the ends and radii; the sign picks the centre that suits the two flags.
  if (large == sweep) coef = -coef;
  double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
  double cx = c * cxp - s * cyp + (x1 + x2) / 2, cy = s * cxp + c * cyp + (y1 + y2) / 2;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  double t1 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
  double dt = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  // atan2 gives the short way round, so a turn against the wanted direction is replaced by its
  // complement: -90 degrees with sweep set becomes 270.
  if (!sweep && dt > 0) dt -= 2 * M_PI;
  if (sweep && dt < 0) dt += 2 * M_PI;
  // The arc is a unit circle under a temporary matrix. Putting the matrix back before any stroke
  // keeps the pen round, and cairo keeps the path points already placed.
  cairo_matrix_t saved;
  cairo_get_matrix(cr, &saved);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, phi);
  cairo_scale(cr, rx, ry);
  if (sweep) cairo_arc(cr, 0, 0, 1, t1, t1 + dt);
  else cairo_arc_negative(cr, 0, 0, 1, t1, t1 + dt);
  cairo_set_matrix(cr, &saved);
}

// Looks for each =, then back to the preceding space for the name and forward to the closing quote
// for the value. Going on after that quote means an = inside a value is not mistaken for another
// attribute. Of two equal names the last wins.
std::map<std::string, std::string> attributesOf(const std::string& text) {
  std::map<std::string, std::string> out;
  std::size_t i = 0;
  while (true) {
    auto eq = text.find('=', i);
    if (eq == std::string::npos) break;
    std::size_t nameStart = text.find_last_of(" \t\n\r", eq);
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    std::string name = text.substr(nameStart, eq - nameStart);
    if (eq + 1 >= text.size() || text[eq + 1] != '"') throw std::invalid_argument("glyph: unquoted attribute");
    auto close = text.find('"', eq + 2);
    if (close == std::string::npos) throw std::invalid_argument("glyph: unterminated attribute");
    out[name] = text.substr(eq + 2, close - eq - 2);
    i = close + 1;
  }
  return out;
}

// Only the leading number counts, so "2px" gives 2; text with no number at its start throws.
double numberAttr(const std::map<std::string, std::string>& a, const char* name, double absent) {
  auto it = a.find(name);
  if (it == a.end()) return absent;
  char* end = nullptr;
  double v = std::strtod(it->second.c_str(), &end);
  if (end == it->second.c_str()) throw std::invalid_argument(std::string("glyph: bad number in ") + name);
  return v;
}

std::string textAttr(const std::map<std::string, std::string>& a, const char* name) {
  auto it = a.find(name);
  return it == a.end() ? std::string() : it->second;
}

}  // namespace

struct ZrGlyphPaths::Element {
  enum class Kind { circle, rect, path } kind;
  double x = 0, y = 0, w = 0, h = 0, r = 0;  // circle: x, y, r; rect: x, y, w, h, r (rx)
  std::string d;
  Paint fill = Paint::black, stroke = Paint::none;
  double strokeWidth = 1;
  cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
  cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
};

// Appends to cairo's current path and neither clears, fills nor strokes it. Bad data throws
// midway, leaving the segments before it in the path.
void zrAppendSvgPath(cairo_t* cr, const std::string& d) {
  PathReader in(d);
  double cx = 0, cy = 0;  // current point
  double sx = 0, sy = 0;  // start of the sub-path
  double qx = 0, qy = 0;  // last control point of a cubic, for S
  char last = 0;
  while (!in.atEnd()) {
    char cmd;
    if (in.atCommand()) {
      cmd = in.command();
    } else if (last && last != 'Z' && last != 'z') {
      // A repeated command; after a moveto the pairs are linetos.
      cmd = last == 'M' ? 'L' : last == 'm' ? 'l' : last;
    } else {
      // Reached when the data starts with a number, or when a number follows Z, which takes no
      // arguments to repeat.
      throw std::invalid_argument("glyph: path data without a command");
    }
    bool rel = std::islower(static_cast<unsigned char>(cmd));
    // Fixed for the whole command, so all points of a relative curve count from where the curve
    // began.
    double ox = rel ? cx : 0, oy = rel ? cy : 0;
    switch (std::toupper(static_cast<unsigned char>(cmd))) {
      case 'M': {
        double x = in.number() + ox, y = in.number() + oy;
        cairo_move_to(cr, x, y);
        cx = sx = x;
        cy = sy = y;
        qx = cx, qy = cy;
        break;
      }
      case 'L': {
        double x = in.number() + ox, y = in.number() + oy;
        cairo_line_to(cr, x, y);
        cx = x, cy = y;
        qx = cx, qy = cy;
        break;
      }
      case 'H': {
        cx = in.number() + ox;
        cairo_line_to(cr, cx, cy);
        qx = cx, qy = cy;
        break;
      }
      case 'V': {
        cy = in.number() + oy;
        cairo_line_to(cr, cx, cy);
        qx = cx, qy = cy;
        break;
      }
      case 'C': {
        double x1 = in.number() + ox, y1 = in.number() + oy;
        double x2 = in.number() + ox, y2 = in.number() + oy;
        double x = in.number() + ox, y = in.number() + oy;
        cairo_curve_to(cr, x1, y1, x2, y2, x, y);
        qx = x2, qy = y2;
        cx = x, cy = y;
        break;
      }
      case 'S': {
        // The first control point mirrors the previous curve's second one.
        bool afterCurve = last && std::string("CcSs").find(last) != std::string::npos;
        // With the current point at 10 and the last control point at 8, the mirrored one is at 12.
        // After anything but a curve it is the current point.
        double x1 = afterCurve ? 2 * cx - qx : cx, y1 = afterCurve ? 2 * cy - qy : cy;
        double x2 = in.number() + ox, y2 = in.number() + oy;
        double x = in.number() + ox, y = in.number() + oy;
        cairo_curve_to(cr, x1, y1, x2, y2, x, y);
        qx = x2, qy = y2;
        cx = x, cy = y;
        break;
      }
      case 'A': {
        // Radii and angle are the same in the relative form; only the end point is offset.
        double rx = in.number(), ry = in.number(), angle = in.number();
        bool large = in.flag(), sweep = in.flag();
        double x = in.number() + ox, y = in.number() + oy;
        arcTo(cr, cx, cy, rx, ry, angle, large, sweep, x, y);
        cx = x, cy = y;
        qx = cx, qy = cy;
        break;
      }
      case 'Z': {
        cairo_close_path(cr);
        // The current point returns to the start of the sub-path, so in "M5 5l3 0zm1 0" the last
        // move goes to (6,5).
        cx = sx, cy = sy;
        qx = cx, qy = cy;
        break;
      }
      default: throw std::invalid_argument(std::string("glyph: unsupported path command ") + cmd);
    }
    last = cmd;
  }
}

ZrGlyphPaths::ZrGlyphPaths(const std::string& body) {
  std::size_t i = 0;
  while ((i = body.find('<', i)) != std::string::npos) {
    auto end = body.find("/>", i);
    if (end == std::string::npos) throw std::invalid_argument("glyph: element not closed with />");
    std::string text = body.substr(i + 1, end - i - 1);
    i = end + 2;
    auto nameEnd = text.find_first_of(" \t\n\r");
    std::string name = text.substr(0, nameEnd);
    auto a = attributesOf(nameEnd == std::string::npos ? std::string() : text.substr(nameEnd));
    Element e;
    if (name == "circle") {
      e.kind = Element::Kind::circle;
      e.x = numberAttr(a, "cx", 0);
      e.y = numberAttr(a, "cy", 0);
      e.r = numberAttr(a, "r", 0);
    } else if (name == "rect") {
      e.kind = Element::Kind::rect;
      e.x = numberAttr(a, "x", 0);
      e.y = numberAttr(a, "y", 0);
      e.w = numberAttr(a, "width", 0);
      e.h = numberAttr(a, "height", 0);
      e.r = numberAttr(a, "rx", 0);
    } else if (name == "path") {
      e.kind = Element::Kind::path;
      e.d = textAttr(a, "d");
    } else {
      throw std::invalid_argument("glyph: unsupported element " + name);
    }
    e.fill = paintOf(textAttr(a, "fill"), Paint::black);
    e.stroke = paintOf(textAttr(a, "stroke"), Paint::none);
    e.strokeWidth = numberAttr(a, "stroke-width", 1);
    auto cap = textAttr(a, "stroke-linecap");
    // Unknown cap and join values fall back to SVG's defaults instead of throwing.
    e.cap = cap == "round" ? CAIRO_LINE_CAP_ROUND : cap == "square" ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT;
    auto join = textAttr(a, "stroke-linejoin");
    e.join = join == "round" ? CAIRO_LINE_JOIN_ROUND : join == "bevel" ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER;
    elements_.push_back(std::move(e));
  }
  // Every path parses now, not in the middle of a paint.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(s);
  for (const auto& e : elements_) {
    if (e.kind == Element::Kind::path) zrAppendSvgPath(cr, e.d);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

// Defaulted here because Element has to be complete for them.
ZrGlyphPaths::~ZrGlyphPaths() = default;
ZrGlyphPaths::ZrGlyphPaths(ZrGlyphPaths&&) noexcept = default;
ZrGlyphPaths& ZrGlyphPaths::operator=(ZrGlyphPaths&&) noexcept = default;

void ZrGlyphPaths::draw(cairo_t* cr, double size, std::uint32_t argb) const {
  double alpha = ((argb >> 24) & 0xFF) / 255.0;
  double r = ((argb >> 16) & 0xFF) / 255.0, g = ((argb >> 8) & 0xFF) / 255.0, b = (argb & 0xFF) / 255.0;
  cairo_save(cr);
  bool group = alpha < 1;
  // Opaque painting into a group, faded once at the end, keeps overlaps even. At an alpha of 0.5,
  // a stroke laid straight over a fill would reach 0.75 where they overlap.
  if (group) cairo_push_group(cr);
  // Shapes are in a 24 by 24 grid; at size 48 a stroke width of 1 comes out as 2.
  cairo_scale(cr, size / 24.0, size / 24.0);
  auto source = [&](Paint p) {
    switch (p) {
      case Paint::color: cairo_set_source_rgb(cr, r, g, b); break;
      case Paint::white: cairo_set_source_rgb(cr, 1, 1, 1); break;
      default: cairo_set_source_rgb(cr, 0, 0, 0);
    }
  };
  cairo_set_miter_limit(cr, 4);  // SVG's default
  for (const auto& e : elements_) {
    cairo_new_path(cr);
    switch (e.kind) {
      case Element::Kind::circle:
        cairo_new_sub_path(cr);
        cairo_arc(cr, e.x, e.y, e.r, 0, 2 * M_PI);
        cairo_close_path(cr);
        break;
      case Element::Kind::rect: {
        // The corner radius cannot exceed half a side: 10 by 4 with rx 3 uses 2.
        double rr = std::min({e.r, e.w / 2, e.h / 2});
        if (rr <= 0) {
          cairo_rectangle(cr, e.x, e.y, e.w, e.h);
        } else {
          cairo_new_sub_path(cr);
          cairo_arc(cr, e.x + e.w - rr, e.y + rr, rr, -M_PI / 2, 0);
          cairo_arc(cr, e.x + e.w - rr, e.y + e.h - rr, rr, 0, M_PI / 2);
          cairo_arc(cr, e.x + rr, e.y + e.h - rr, rr, M_PI / 2, M_PI);
          cairo_arc(cr, e.x + rr, e.y + rr, rr, M_PI, 3 * M_PI / 2);
          cairo_close_path(cr);
        }
        break;
      }
      case Element::Kind::path: zrAppendSvgPath(cr, e.d); break;
    }
    if (e.fill != Paint::none) {
      source(e.fill);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      // A plain fill would consume the path that the stroke still needs.
      if (e.stroke != Paint::none) cairo_fill_preserve(cr);
      else cairo_fill(cr);
    }
    if (e.stroke != Paint::none) {
      source(e.stroke);
      cairo_set_line_width(cr, e.strokeWidth);
      cairo_set_line_cap(cr, e.cap);
      cairo_set_line_join(cr, e.join);
      cairo_stroke(cr);
    }
    cairo_new_path(cr);
  }
  if (group) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
}

}  // namespace sorvani::app
