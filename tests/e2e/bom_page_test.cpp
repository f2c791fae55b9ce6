// The bill-of-materials page over HTTP on a live server: a file near the
// body limit comes back whole in its download (the download names the kept
// upload, it does not send it again), and a file over the limit gets the
// upload page back with words beside its file field, not JSON.
#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>
#include <string>

#include "command_run.h"
#include "screens_e2e_support.h"
#include "web_server_support.h"

namespace orvelt::e2e {
namespace {

constexpr std::size_t kBodyLimit = 8 * 1024 * 1024;

class BomPageServed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!SampleDatabaseBuilt()) return;
    served_ = new ServedProgram();
  }
  static void TearDownTestSuite() {
    delete served_;
    served_ = nullptr;
  }
  void SetUp() override {
    if (served_ == nullptr) GTEST_SKIP() << "the sample database is not built";
    ASSERT_GT(served_->Port(), 0) << served_->Said();
  }
  static httplib::Client Client() {
    httplib::Client client("127.0.0.1", served_->Port());
    client.set_read_timeout(60, 0);
    client.set_write_timeout(60, 0);
    return client;
  }
  static ServedProgram* served_;
};

ServedProgram* BomPageServed::served_ = nullptr;

TEST_F(BomPageServed, AFileNearTheLimitDownloadsWhole) {
  // Windows-1252, semicolons, many wide columns (a field takes 255 characters).
  std::string notes;
  for (int i = 0; i < 10; ++i) notes += ";" + std::string(250, static_cast<char>('a' + i));
  std::string file = "Menge;Teilenummer;Beschreibung;N1;N2;N3;N4;N5;N6;N7;N8;N9;N10\r\n";
  for (int i = 0; file.size() < kBodyLimit - 32 * 1024; ++i)
    file += std::to_string(i % 9 + 1) +
            ";OVM2222A;Transistor 10 \xB5"
            "A" +
            notes + "\r\n";
  httplib::Client client = Client();
  const auto page =
      client.Post("/bom", httplib::MultipartFormDataItems{{"file", file, "bom.csv", "text/csv"},
                                                          {"build", "2", "", ""}});
  ASSERT_TRUE(page) << httplib::to_string(page.error());
  ASSERT_EQ(page->status, 200) << page->body.substr(0, 2000);
  std::smatch token;
  ASSERT_TRUE(
      std::regex_search(page->body, token, std::regex("name=\"token\" value=\"([0-9a-f]{32})\"")));

  const auto csv = client.Post(
      "/bom", httplib::Params{{"token", token[1].str()}, {"build", "2"}, {"format", "csv"}});
  ASSERT_TRUE(csv) << httplib::to_string(csv.error());
  ASSERT_EQ(csv->status, 200) << csv->body.substr(0, 2000);
  EXPECT_EQ(csv->get_header_value("Content-Disposition"),
            "attachment; filename=\"bom-report.csv\"");
  const CommandRun command = RunOrvelt({"bom", "--format", "csv", "--build", "2", "-"}, file);
  EXPECT_EQ(command.exitCode, 0) << command.err;
  EXPECT_EQ(csv->body, command.out);
  EXPECT_GT(csv->body.size(), file.size());

  const auto book =
      client.Post("/bom", httplib::Params{{"token", token[1].str()}, {"format", "xlsx"}});
  ASSERT_TRUE(book);
  EXPECT_EQ(book->status, 200);
  EXPECT_EQ(book->body.substr(0, 2), "PK");
}

TEST_F(BomPageServed, AFileOverTheLimitGetsThePageBackNotJson) {
  struct Case {
    const char* path;
    const char* type;
    const char* says;
  };
  const Case cases[] = {
      {"/bom", "text/html; charset=utf-8",
       "The chosen file is larger than the 8 MB this field takes."},
      {"/api/bom", "application/json", "\"error\""},
  };
  const std::string file(kBodyLimit + 1, 'a');
  for (const Case& c : cases) {
    httplib::Client client = Client();
    const auto r =
        client.Post(c.path, httplib::MultipartFormDataItems{{"file", file, "bom.csv", "text/csv"}});
    ASSERT_TRUE(r) << c.path << ": " << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 413) << c.path;
    EXPECT_EQ(r->get_header_value("Content-Type").rfind(c.type, 0), 0u)
        << c.path << ": " << r->get_header_value("Content-Type");
    EXPECT_NE(r->body.find(c.says), std::string::npos) << c.path << ": " << r->body;
    // The refused file is not put into the text box.
    EXPECT_EQ(r->body.find("aaaa"), std::string::npos) << c.path;
  }
}

// The page answers as many lines as the API; a longer list gets the form
// back with the reason, and the command still takes it.
TEST_F(BomPageServed, AListOverTheLineLimitGetsTheFormBack) {
  std::string file = "Qty,Part Number\r\n";
  for (int i = 0; i < 20001; ++i) file += "1,OVM2222A\r\n";
  httplib::Client client = Client();
  const auto r =
      client.Post("/bom", httplib::MultipartFormDataItems{{"file", file, "bom.csv", "text/csv"}});
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 413);
  EXPECT_EQ(r->get_header_value("Content-Type").rfind("text/html", 0), 0u);
  EXPECT_NE(r->body.find("the bill of materials:20002: more than 20000 lines; split the list"),
            std::string::npos)
      << r->body.substr(0, 3000);
  EXPECT_EQ(r->body.find("OVM2222A"), std::string::npos);
  const CommandRun command = RunOrvelt({"bom", "--format", "csv", "-"}, file);
  EXPECT_EQ(command.exitCode, 0) << command.err;
}

}  // namespace
}  // namespace orvelt::e2e
