// The text transport as the program speaks it: framing, keep-alive, credentials, the request log.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "sim_support.h"

namespace simtest {
namespace {

// Addresses 127.0.2.1 to 127.0.2.20 belong to this file.

std::string storagecell_list() {
  return bridge_request("4.00", "getobjectlist", {{"scellid", kAllSystems}, {"objecttype", "storagecell"}});
}

TEST(Transport, ReadyLineAndCleanExitOnSignal) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--address", test_address(1)}));
  EXPECT_EQ("listening on 127.0.2.1:12301", server.ready_line());
  EXPECT_EQ(0, server.stop());
}

TEST(Transport, InterruptStopsTheServerToo) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--address", test_address(10)}));
  EXPECT_EQ(0, server.interrupt());
}

TEST(Transport, AnswerToTheProgramsExactRequestIsFramedAsItExpects) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--address", test_address(2)}));
  Connection c;
  ASSERT_TRUE(c.open(test_address(2)));
  HttpAnswer answer = c.exchange(storagecell_list());
  ASSERT_TRUE(answer.complete);
  EXPECT_EQ(200, answer.code);
  // The declaration is in the first piece, the body starts with it, and Content-Length counts from it.
  EXPECT_NE(std::string::npos, answer.first_piece.find("<?xml version"));
  EXPECT_EQ(0u, answer.body.find("<?xml version"));
  EXPECT_NE(std::string::npos, answer.head.find("Content-Length: " + std::to_string(answer.body.size())));
  std::optional<std::string> payload = payload_of(answer.body);
  ASSERT_TRUE(payload);
  BridgeAnswer list;
  ASSERT_TRUE(read_bridge_answer(*payload, list)) << list.error;
  EXPECT_EQ("0", list.status);
  EXPECT_EQ(3u, list.objects.size());
}

TEST(Transport, OneConnectionServesEveryRequestOfARun) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--address", test_address(3)}));
  Connection c;
  ASSERT_TRUE(c.open(test_address(3)));
  for (int i = 0; i < 20; ++i) {
    HttpAnswer answer = c.exchange(storagecell_list());
    ASSERT_TRUE(answer.complete) << "request " << i;
    EXPECT_EQ(200, answer.code);
  }
  EXPECT_FALSE(c.closed_by_peer(std::chrono::milliseconds(200)));
}

TEST(Transport, RefusedCredentialsGet401WithoutXml) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--address", test_address(4), "--user", "ops:s3cret"}));
  struct Case {
    const char* what;
    std::string authorization_line;
  };
  const Case cases[] = {
      {"wrong password", "Authorization: Basic " + basic_credential(kDemoUser, "wrong") + "\n"},
      {"unknown user", "Authorization: Basic " + basic_credential("nobody", kDemoPassword) + "\n"},
      {"password instead of its hash",
       "Authorization: Basic " + std::string("ZGVtbzpoZWxtZ2F0ZS1kZW1v") + "\n"},
      {"lower-case hash",
       "Authorization: Basic " + std::string("ZGVtbzphNzNhYzE1ZjE2YjY5MzI3N2RlOGE0NzdiNzk3YzE3Nw==") + "\n"},
      {"no credential at all", "Authorization: Basic \n"},
      {"no header", ""},
  };
  for (const Case& c : cases) {
    Connection conn;
    ASSERT_TRUE(conn.open(test_address(4)));
    std::string body = transport_body(storagecell_list());
    std::string request =
        "POST /qnbridge HTTP/1.1\nHost:mgr:12301\nUser-Agent: SoapClient 1.0\n" + c.authorization_line +
        "Content-Type:text/xml; charset=utf-8\nContent-Length:" + std::to_string(body.size()) + "\n\n" + body;
    ASSERT_TRUE(conn.send_raw(request));
    HttpAnswer answer = conn.read_answer();
    EXPECT_EQ(401, answer.code) << c.what;
    EXPECT_NE(std::string::npos, answer.body.find("Unauthorized")) << c.what;
    EXPECT_EQ(std::string::npos, (answer.head + answer.body).find("<?xml")) << c.what;
  }
  Connection ok;
  ASSERT_TRUE(ok.open(test_address(4)));
  EXPECT_EQ(200, ok.exchange(storagecell_list(), "ops", "s3cret").code);
  EXPECT_EQ(200, ok.exchange(storagecell_list()).code);
}

TEST(Transport, CurlSmokeTest) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--address", test_address(5)}));
  TempDir dir;
  write_file(dir.file("body.xml"), transport_body(storagecell_list()));
  auto curl = [&](const std::string& user, const std::string& password) {
    std::string command = "curl -s -o " + dir.file("out") + " -w '%{http_code}' -H 'Authorization: Basic " +
                          basic_credential(user, password) +
                          "' -H 'Content-Type: text/xml; charset=utf-8' --data-binary @" +
                          dir.file("body.xml") + " http://" + test_address(5) + ":12301/qnbridge";
    std::string code;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buffer[64];
      while (fgets(buffer, sizeof buffer, p))
        code += buffer;
      pclose(p);
    }
    return std::make_pair(code, read_file(dir.file("out")));
  };
  auto [good_code, good_body] = curl(kDemoUser, kDemoPassword);
  EXPECT_EQ("200", good_code);
  std::optional<std::string> payload = payload_of(good_body);
  ASSERT_TRUE(payload);
  EXPECT_NE(std::string::npos, payload->find("<objectname>Lisbon</objectname>"));
  auto [bad_code, bad_body] = curl(kDemoUser, "not-the-password");
  EXPECT_EQ("401", bad_code);
  EXPECT_NE(std::string::npos, bad_body.find("Unauthorized"));
}

TEST(Transport, BodiesWithoutAPayloadAreRefusedAfterTheCredential) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--address", test_address(11)}));
  Connection c;
  ASSERT_TRUE(c.open(test_address(11)));
  std::string body = "<soap:Envelope><soap:Body>nothing</soap:Body></soap:Envelope>";
  ASSERT_TRUE(c.send_raw(http_request(body, basic_credential(kDemoUser, "wrong"), "mgr:12301")));
  EXPECT_EQ(401, c.read_answer().code);
  ASSERT_TRUE(c.send_raw(http_request(body, basic_credential(kDemoUser, kDemoPassword), "mgr:12301")));
  HttpAnswer refused = c.read_answer();
  EXPECT_EQ(400, refused.code);
  EXPECT_EQ(std::string::npos, refused.body.find("<?xml"));
}

TEST(Transport, PortZeroPicksAFreePort) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--address", test_address(6), "--port", "0"}));
  std::string line = server.ready_line();
  int port = std::atoi(line.c_str() + line.rfind(':') + 1);
  EXPECT_GT(port, 0);
  Connection c;
  ASSERT_TRUE(c.open(test_address(6), port));
  EXPECT_EQ(200, c.exchange(storagecell_list()).code);
}

TEST(Transport, LogRecordsEveryRequestInOrderWithoutCredentials) {
  TempDir dir;
  ServerProcess server;
  ASSERT_TRUE(server.start({"--address", test_address(7), "--log", dir.file("log.jsonl")}));
  Connection c;
  ASSERT_TRUE(c.open(test_address(7)));
  // The local-administrator fall-back leaves the credential elements in the payload.
  std::string with_credentials =
      object_request("Get", "Element", {{"ID", ""}, {"UserPassword", "pw"}, {"UserName", "u"}});
  ASSERT_EQ(200, c.exchange(with_credentials).code);
  ASSERT_EQ(200, c.exchange(storagecell_list()).code);
  ASSERT_EQ(401, c.exchange(storagecell_list(), kDemoUser, "wrong").code);
  server.stop();
  std::vector<nlohmann::json> lines;
  std::istringstream text(read_file(dir.file("log.jsonl")));
  for (std::string line; std::getline(text, line);)
    lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(1, lines[0]["seq"]);
  EXPECT_EQ("object", lines[0]["dialect"]);
  EXPECT_EQ("Get", lines[0]["operation"]);
  EXPECT_EQ("Element", lines[0]["type"]);
  EXPECT_EQ(nlohmann::json::parse(R"([["ID",""],["Type","Element"]])"), lines[0]["properties"]);
  EXPECT_EQ("bridge", lines[1]["dialect"]);
  EXPECT_EQ("4.00", lines[1]["version"]);
  EXPECT_EQ("getobjectlist", lines[1]["operation"]);
  EXPECT_EQ(0, lines[1]["status"]);
  EXPECT_EQ("unauthorized", lines[2]["answer"]);
  EXPECT_EQ(std::string::npos, read_file(dir.file("log.jsonl")).find("pw"));
}

TEST(Transport, ConnectionsAreServedSideBySide) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--address", test_address(8)}));
  Connection first;
  Connection second;
  ASSERT_TRUE(first.open(test_address(8)));
  ASSERT_TRUE(second.open(test_address(8)));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(200, first.exchange(storagecell_list()).code);
    EXPECT_EQ(200, second.exchange(storagecell_list()).code);
  }
}

TEST(Transport, LargeAnswerIsFramedAsOne) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--address", test_address(9), "--generate", "vdisks=3000"}));
  Connection c;
  ASSERT_TRUE(c.open(test_address(9)));
  BridgeAnswer systems;
  ASSERT_TRUE(read_bridge_answer(payload_of(c.exchange(storagecell_list()).body).value_or(""), systems));
  std::string scale = systems.id_of("Scale");
  HttpAnswer answer = c.exchange(
      bridge_request("4.00", "getobjectlist", {{"scellid", scale}, {"objecttype", "virtualdisk"}}));
  ASSERT_TRUE(answer.complete);
  EXPECT_GT(answer.body.size(), 200000u);
  EXPECT_NE(std::string::npos, answer.first_piece.find("<?xml version"));
  EXPECT_NE(std::string::npos, answer.head.find("Content-Length: " + std::to_string(answer.body.size())));
  BridgeAnswer disks;
  ASSERT_TRUE(read_bridge_answer(payload_of(answer.body).value_or(""), disks)) << disks.error;
  EXPECT_EQ(3000u, disks.objects.size());
  // Nothing follows the announced end: the next answer starts clean.
  EXPECT_EQ(200, c.exchange(storagecell_list()).code);
}

TEST(Options, RefusedOptionsAndStatesExitWithTwo) {
  TempDir dir;
  write_file(dir.file("broken.json"), "{ \"systems\": [ {\"id\": \"\" } ] }");
  write_file(dir.file("notjson.json"), "systems:");
  const std::vector<std::vector<std::string>> cases = {
      {"--port", "http"},
      {"--port", "70000"},
      {"--address", "localhost"},
      {"--bogus"},
      {"--user", "nopassword"},
      {"--fault", "3:explode"},
      {"--fault", "2-1:close"},
      {"--save"},
      {"--state", dir.file("missing.json")},
      {"--state", dir.file("broken.json")},
      {"--state", dir.file("notjson.json")},
      {"--generate", "vdisks=many"},
      {"--log"},
  };
  for (const auto& args : cases) {
    auto [status, errors] = run_to_exit(args);
    EXPECT_EQ(2, status) << args[0];
    EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
  }
}

}  // namespace
}  // namespace simtest
