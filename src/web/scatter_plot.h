// A scatter plot of devices on two numeric columns as inline SVG: a
// logarithmic axis where the values span decades, a link on every point.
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

struct PlotAxis {
  std::string name;  // plain text
  bool log = false;
  double low = 0, high = 1;
};

// A cell's number: the leading decimal of the text ("1.5", "-40", "600"),
// else nothing.
std::optional<double> CellNumber(const std::string& text);
// Log when every value is above zero and the largest is at least 100 times
// the smallest.
PlotAxis ChooseAxis(const std::string& name, const std::vector<double>& values);
std::string ScatterSvg(const PlotAxis& x, const PlotAxis& y, const std::vector<PlotPoint>& points);

}  // namespace orvelt::web
