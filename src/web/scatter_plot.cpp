/*
 * Draws two numeric columns as an SVG scatter plot held in one string. Cell text becomes numbers
 * in CellNumber, ChooseAxis picks the range and scale from them, and ScatterSvg places ticks, axes
 * and points through the same Position mapping. The plot rectangle and axis ranges also go into
 * data attributes, so the page's script can work from the numbers the drawing used. Nothing after
 * ChooseAxis checks a range again: an axis must arrive with high above low, and with low above
 * zero when it is logarithmic.
 */
#include "web/scatter_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "web/escape.h"

namespace orvelt::web {

namespace {

// The svg tag in ScatterSvg spells out 640 and 400 again, so a change here has to be made there
// too.
constexpr double kWidth = 640, kHeight = 400;
// The margins hold the tick labels and axis names; they leave a plot area of 550 by 330.
constexpr double kLeft = 70, kRight = 20, kTop = 20, kBottom = 50;
constexpr double kDecades = 100;  // a span this wide reads better on a log axis

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// Six significant digits round away the error that repeated adding leaves in a tick:
// 0.30000000000000004 prints as 0.3. A million prints as 1e+06.
std::string TickText(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// The share of the axis that lies below v: 0 at low, 1 at high. On a log axis from 1 to 1000 the
// value 10 gives 1/3. Equal ends would divide by zero, which is why ChooseAxis spreads them.
double Position(const PlotAxis& a, double v) {
  if (a.log) return (std::log10(v) - std::log10(a.low)) / (std::log10(a.high) - std::log10(a.low));
  return (v - a.low) / (a.high - a.low);
}

// Decades on a log axis; 1, 2 or 5 times a power of ten on a linear one,
// about five of them.
std::vector<double> Ticks(const PlotAxis& a) {
  std::vector<double> ticks;
  if (a.log) {
    for (double p = std::floor(std::log10(a.low)); p <= std::ceil(std::log10(a.high)); ++p) {
      const double v = std::pow(10.0, p);
      // The slack keeps a tick at either end when log10 and pow miss the exact decade by a
      // rounding error.
      if (v >= a.low * 0.999 && v <= a.high * 1.001) ticks.push_back(v);
    }
    return ticks;
  }
  // For 0 to 37, raw is 7.4 and power is 1; 1, 2 and 5 fall short, so the step is 10 and the ticks
  // are 0, 10, 20 and 30.
  const double raw = (a.high - a.low) / 5;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw) {
      step = m * power;
      break;
    }
  }
  // Starts at the first multiple of the step not below low. The tiny allowance keeps a last tick
  // that should equal high but overshoots it through rounding.
  for (double v = std::ceil(a.low / step) * step; v <= a.high + step * 1e-9; v += step)
    ticks.push_back(v);
  return ticks;
}

// 2 to 9 times each decade, unlabelled, so that a log axis reads as one.
std::vector<double> MinorTicks(const PlotAxis& a) {
  std::vector<double> ticks;
  if (!a.log) return ticks;
  for (double p = std::floor(std::log10(a.low)); p < std::ceil(std::log10(a.high)); ++p) {
    for (int m = 2; m <= 9; ++m) {
      const double v = m * std::pow(10.0, p);
      // Strictly inside the range, so no minor line falls on the plot's edge. An axis from 1 to
      // 100 gets 2 to 9 and 20 to 90.
      if (v > a.low && v < a.high) ticks.push_back(v);
    }
  }
  return ticks;
}

// What the page's script needs to turn a dragged box into values.
std::string AxisData(const char* name, const PlotAxis& a) {
  char text[96];
  // Seventeen significant digits carry a double through text unchanged, so the script starts from
  // exactly the range drawn here.
  std::snprintf(text, sizeof text, "%.17g %.17g %s", a.low, a.high, a.log ? "log" : "linear");
  std::string data = std::string(" data-") + name + "=\"" + text + "\"";
  if (!a.minField.empty())
    data += std::string(" data-") + name + "-min=\"" + EscapeAttribute(a.minField) + "\"";
  if (!a.maxField.empty())
    data += std::string(" data-") + name + "-max=\"" + EscapeAttribute(a.maxField) + "\"";
  return data;
}

}  // namespace

std::optional<double> CellNumber(const std::string& text) {
  const char* start = text.c_str();
  while (*start == ' ') ++start;
  if (*start == '\0') return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(start, &end);
  // No leading number leaves end at start. strtod also reads "inf" and "nan" as numbers, and
  // neither has a place on an axis.
  if (end == start || !std::isfinite(v)) return std::nullopt;
  return v;
}

// No values give the default linear axis from 0 to 1. On automatic, 2 to 150 stays linear at a
// ratio of 75, while 2 to 200 reaches 100 and becomes a log axis from 1 to 1000. The filter field
// names are left for the caller to set.
PlotAxis ChooseAxis(const std::string& name, const std::vector<double>& values, AxisScale scale) {
  PlotAxis a;
  a.name = name;
  if (values.empty()) return a;
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  a.low = *lo;
  a.high = *hi;
  const bool positive = a.low > 0;
  a.log = scale == AxisScale::kLog
              ? positive
              : scale == AxisScale::kAuto && positive && a.high / a.low >= kDecades;
  a.logRefused = scale == AxisScale::kLog && !positive;
  if (a.log) {
    a.low = std::pow(10.0, std::floor(std::log10(a.low)));
    a.high = std::pow(10.0, std::ceil(std::log10(a.high)));
    // Happens when the values are all the same power of ten: 100 alone would give 100 to 100, so
    // the axis runs to 1000.
    if (a.high == a.low) a.high *= 10;
  } else if (a.high == a.low) {
    a.low -= 1;
    a.high += 1;
  }
  return a;
}

std::string ScatterSvg(const PlotAxis& x, const PlotAxis& y, const std::vector<PlotPoint>& points) {
  const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
  auto px = [&](double v) { return kLeft + Position(x, v) * plotW; };
  // SVG counts y downwards, so the share is turned round to put larger values higher.
  auto py = [&](double v) { return kTop + (1 - Position(y, v)) * plotH; };
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 640 400\" width=\"640\" "
      "height=\"400\" "
      "aria-hidden=\"true\" focusable=\"false\" data-plot=\"" +
      Number(kLeft) + " " + Number(kTop) + " " + Number(plotW) + " " + Number(plotH) + "\"" +
      AxisData("x", x) + AxisData("y", y) + ">\n";
  // Later shapes paint over earlier ones: minor lines come first, and the points last, so that
  // their circles lie on top of the grid.
  for (double t : MinorTicks(x)) {
    svg += "<line class=\"tick minor\" x1=\"" + Number(px(t)) + "\" y1=\"" + Number(kTop) +
           "\" x2=\"" + Number(px(t)) + "\" y2=\"" + Number(kTop + plotH) + "\"/>\n";
  }
  for (double t : MinorTicks(y)) {
    svg += "<line class=\"tick minor\" x1=\"" + Number(kLeft) + "\" y1=\"" + Number(py(t)) +
           "\" x2=\"" + Number(kLeft + plotW) + "\" y2=\"" + Number(py(t)) + "\"/>\n";
  }
  for (double t : Ticks(x)) {
    svg += "<line class=\"tick\" x1=\"" + Number(px(t)) + "\" y1=\"" + Number(kTop) + "\" x2=\"" +
           Number(px(t)) + "\" y2=\"" + Number(kTop + plotH) + "\"/><text x=\"" + Number(px(t)) +
           "\" y=\"" + Number(kTop + plotH + 16) + "\" text-anchor=\"middle\">" + TickText(t) +
           "</text>\n";
  }
  for (double t : Ticks(y)) {
    svg += "<line class=\"tick\" x1=\"" + Number(kLeft) + "\" y1=\"" + Number(py(t)) + "\" x2=\"" +
           Number(kLeft + plotW) + "\" y2=\"" + Number(py(t)) + "\"/><text x=\"" +
           Number(kLeft - 6) + "\" y=\"" + Number(py(t) + 4) + "\" text-anchor=\"end\">" +
           TickText(t) + "</text>\n";
  }
  svg += "<line class=\"axis\" x1=\"" + Number(kLeft) + "\" y1=\"" + Number(kTop + plotH) +
         "\" x2=\"" + Number(kLeft + plotW) + "\" y2=\"" + Number(kTop + plotH) + "\"/>\n";
  svg += "<line class=\"axis\" x1=\"" + Number(kLeft) + "\" y1=\"" + Number(kTop) + "\" x2=\"" +
         Number(kLeft) + "\" y2=\"" + Number(kTop + plotH) + "\"/>\n";
  svg += "<text x=\"" + Number(kLeft + plotW / 2) + "\" y=\"" + Number(kHeight - 8) +
         "\" text-anchor=\"middle\">" + EscapeHtml(x.name + (x.log ? " (log)" : "")) + "</text>\n";
  svg += "<text transform=\"translate(14 " + Number(kTop + plotH / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">" + EscapeHtml(y.name + (y.log ? " (log)" : "")) +
         "</text>\n";
  // Links for the mouse, out of the tab order: the list beside the plot is
  // the one tab stop.
  for (const PlotPoint& p : points) {
    svg += "<a href=\"" + EscapeAttribute(p.href) + "\" tabindex=\"-1\"><circle cx=\"" +
           Number(px(p.x)) + "\" cy=\"" + Number(py(p.y)) + "\" r=\"4\"><title>" +
           EscapeHtml(p.label) + "</title></circle></a>\n";
  }
  svg += "</svg>\n";
  return svg;
}

// The id is fixed, so a page can hold one such list.
std::string PointList(const std::string& name) {
  // Empty and hidden until the script fills it: a few options at a time
  // around the one marked, each saying its place among all the points, so
  // that thousands of points cost no layout.
  return "<ul class=\"points\" id=\"points\" role=\"listbox\" tabindex=\"0\" aria-label=\"" +
         EscapeAttribute(name) + "\" hidden></ul>\n";
}

}  // namespace orvelt::web
