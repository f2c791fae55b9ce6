// The routes a load balancer and monitoring ask: /healthz (the process
// answers), /readyz (the data set is open and answering) and /metrics.
#pragma once

#include <string>

namespace orvelt::web {

class WebServer;

inline constexpr char kHealthzPath[] = "/healthz";
inline constexpr char kReadyzPath[] = "/readyz";
inline constexpr char kMetricsPath[] = "/metrics";

void RegisterOpsRoutes(WebServer& server);

}  // namespace orvelt::web
