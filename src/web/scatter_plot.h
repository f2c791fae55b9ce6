// A scatter plot of devices on two numeric columns as inline SVG: a
// logarithmic axis where the values span decades, and beside it one list of
// the points that takes the keyboard, instead of a tab stop on every point.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvelt::web {

struct PlotPoint {
  double x = 0, y = 0;
  std::string label;  // plain text
  std::string href;
};

// How an axis is scaled: chosen from its values, or as the reader asked.
enum class AxisScale { kAuto, kLinear, kLog };

struct PlotAxis {
  std::string name;  // plain text
  bool log = false;
  // Asked for log, but some value is zero or less: drawn linear.
  bool logRefused = false;
  double low = 0, high = 1;
  // The filter fields a box dragged across the plot fills; empty when the
  // column takes no range.
  std::string minField, maxField;
};

// A cell's number: the leading decimal of the text ("1.5", "-40", "600"),
// else nothing.
std::optional<double> CellNumber(const std::string& text);
// Automatic: log when every value is above zero and the largest is at least
// 100 times the smallest. Log is only ever drawn when every value is above
// zero.
PlotAxis ChooseAxis(const std::string& name, const std::vector<double>& values,
                    AxisScale scale = AxisScale::kAuto);
// The points are links for the mouse, named in their titles, but out of the
// tab order and hidden from screen readers: PointList names them.
std::string ScatterSvg(const PlotAxis& x, const PlotAxis& y, const std::vector<PlotPoint>& points);
// One tab stop for every point: a listbox the arrow keys walk, filled by
// the page's script from the plot's titles.
std::string PointList(const std::string& name);

}  // namespace orvelt::web
