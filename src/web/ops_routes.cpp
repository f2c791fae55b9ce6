#include "web/ops_routes.h"

#include <chrono>

#include "web/metrics.h"
#include "web/server.h"

namespace orvelt::web {

namespace {

constexpr char kTextType[] = "text/plain; charset=utf-8";

double Now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// None of these takes an engine: a probe must answer while every engine is
// busy, and must not wait behind the requests it is meant to judge.
void RegisterOpsRoutes(WebServer& server) {
  const double startedAt = Now();
  // Their errors keep the page form, as any path outside /api/.
  Router& routes = server.Routes();
  routes.Get(RouteKind::Page, kHealthzPath,
             [](const Call& call) { call.response.set_content("ok\n", kTextType); });
  routes.Get(RouteKind::Page, kReadyzPath, [&server](const Call& call) {
    const PoolStatus status = server.Engines().Status();
    if (status.ready) {
      call.response.set_content("ready\n", kTextType);
    } else {
      call.response.status = 503;
      call.response.set_content(status.reloading ? "not ready: reloading the data set\n"
                                                 : "not ready: the data set is not open\n",
                                kTextType);
    }
  });
  routes.Get(RouteKind::Page, kMetricsPath, [&server, startedAt](const Call& call) {
    const EnginePool& engines = server.Engines();
    const EnginePool::Load load = engines.Current();
    const PoolStatus status = engines.Status();
    ServingState state;
    state.ready = status.ready;
    state.reloadsSucceeded = status.reloads;
    state.reloadsFailed = status.reloadsRefused;
    state.engines = load.engines;
    state.busy = load.busy;
    state.waiting = load.waiting;
    state.edition = engines.Edition();
    state.loadedAt = engines.LoadedAt();
    state.rejected = server.Rejected();
    state.startedAt = startedAt;
    call.response.set_content(server.RequestMetrics().Render(state), kMetricsType);
  });
}

}  // namespace orvelt::web
