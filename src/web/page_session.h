// What the pages share inside the web module: the session over one opened
// database, the page frame and the small text helpers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "query/query_database.h"
#include "web/bom_uploads.h"
#include "web/pages.h"

namespace orvelt::web {

// A database text as the screens show it, in UTF-8, trimmed.
std::string Shown(const CountedString& text);
// First value of a parameter, else empty.
std::string Param(const Params& params, const std::string& name);
std::vector<std::string> AllParams(const Params& params, const std::string& name);
// A whole decimal number in [low, high], else nothing.
std::optional<int> IntParam(const Params& params, const std::string& name, int low, int high);

// The whole page around a main part; title and query are plain text.
std::string Frame(const std::string& title, const std::string& main, const std::string& query = {});
PageResponse HtmlPage(const std::string& title, const std::string& main,
                      const std::string& query = {}, int status = 200);
PageResponse ErrorPage(int status, const std::string& message);

// The device page's address; via: the competitor's number it was reached by.
std::string DeviceHref(int table, int row, const std::string& via = {});

// The upload page again (413) when its file is over the body limit.
PageResponse BomTooLargePage(std::size_t limitBytes);

class PageSession {
 public:
  // uploads: where bills of materials are kept for their downloads; without
  // it a report cannot be downloaded later.
  explicit PageSession(query::QueryDatabase& db, BomUploads* uploads = nullptr)
      : db_(db), uploads_(uploads) {}

  PageResponse Home();
  PageResponse Families();
  PageResponse Search(const Params& params);
  PageResponse Device(const Params& params);
  // format: empty for the page, csv or xlsx for every matching row.
  PageResponse TableView(const Params& params, const std::string& format = {});
  PageResponse Compare(const Params& params);
  PageResponse BomForm();
  PageResponse BomReport(const PageRequest& request);
  PageResponse InfoIndex();
  PageResponse Info(const Params& params);
  PageResponse Offices(const Params& params);
  PageResponse SplashPng();

 private:
  // Runs a step over the engine; a damaged file becomes a 500 page.
  std::optional<PageResponse> Failed(bool ran);
  // The device page of a row of the current table.
  std::string DeviceMain(int row, const CountedString& via, std::string& title);
  // What replaces, resembles and outdoes the device: its page's lower part.
  std::string DeviceRelations(int table, int row, const std::string& number);
  int TableCount();
  // No device answers: the closest numbers instead.
  PageResponse NotFound(const std::string& number, std::string main);

  query::QueryDatabase& db_;
  BomUploads* uploads_;
};

}  // namespace orvelt::web
