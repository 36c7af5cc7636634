// Every fault rule, as the program meets it on the wire; a faulted request changes nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lab.h"

namespace simtest {
namespace {

using Milliseconds = std::chrono::milliseconds;

// Its operation name, getobjectlist, is what a rule such as getobjectlist@1 matches; a rule
// without a name, such as 1-5:split, counts this request along with the others.
std::string storagecell_list() {
  return bridge_request("4.00", "getobjectlist", {{"scellid", kAllSystems}, {"objecttype", "storagecell"}});
}

// The object-interface counterpart, matched by rules for Get. With an empty ID it lists the
// elements, three of them in the demo state.
std::string element_list() {
  return object_request("Get", "Element", {{"ID", ""}});
}

// An answer without a payload becomes a marker that neither reader accepts, so the test fails on
// its read assertion with a message instead of on an empty optional.
std::string payload(const HttpAnswer& answer) {
  return payload_of(answer.body).value_or("<no payload>");
}

// Each of the four dialects has its own rule and its own reading of the failure: two readers take
// the answers apart, and the library answer is searched as text.
TEST(Faults, StatusComesInTheFormOfEachDialect) {
  ServerProcess server;
  // A rule reads operation@count:fault, so Get@1:status=18018 gives the first Get the status
  // 18018. Counts run per operation, which lets all four rules hit the first request of their
  // kind.
  ASSERT_TRUE(
      server.start({"--fault", "Get@1:status=18018", "--fault", "getobjectlist@1:status=600002", "--fault",
                    "getproperties@1:status=14002", "--fault", "getsysteminfo@1:status=18034"}));
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  TableAnswer object;
  ASSERT_TRUE(read_table_answer(payload(c.exchange(element_list())), object)) << object.error;
  // The object interface reports failure with NotSuccessMsg and MessageNum. The field version must
  // be absent, since it belongs to the flat 3.2 answer checked further down.
  EXPECT_TRUE(object.field("NotSuccessMsg"));
  EXPECT_EQ("18018", object.field("MessageNum"));
  EXPECT_FALSE(object.field("version"));
  TableAnswer again;
  ASSERT_TRUE(read_table_answer(payload(c.exchange(element_list())), again));
  EXPECT_EQ(3u, again.objects.size()) << "only the first Get is faulted";

  BridgeAnswer bridge;
  std::string payload_text = payload(c.exchange(storagecell_list()));
  ASSERT_TRUE(read_bridge_answer(payload_text, bridge)) << bridge.error;
  // A 4.00 answer carries the code twice, in the header and in the body's status element, and both
  // must show the injected one.
  EXPECT_EQ("600002", bridge.header_status);
  EXPECT_EQ("600002", bridge.status);
  EXPECT_EQ("Injected fault: status 600002", bridge.description);
  EXPECT_NE(std::string::npos, payload_text.find("<nsatrace><entry><level>0</level>"))
      << "a passing condition's trace is only informational";
  EXPECT_TRUE(bridge.objects.empty());

  TableAnswer flat;
  std::string getproperties =
      bridge_request("3.2", "getproperties",
                     {{"scellid", kAllSystems}, {"objectid", kAllSystems}, {"objecttype", "drmgroup"}});
  ASSERT_TRUE(read_table_answer(payload(c.exchange(getproperties)), flat)) << flat.error;
  EXPECT_EQ("3.2", flat.field("version"));
  // The code stands twice in this answer too. all() shows both, where field() would return the
  // first and hide a second that differs.
  EXPECT_EQ((std::vector<std::string>{"14002", "14002"}), flat.all("statuscode"));
  EXPECT_TRUE(flat.field("NotSuccessMsg"));

  std::string library = payload(c.exchange(library_request("3.00", "<getsysteminfo/>")));
  EXPECT_NE(std::string::npos, library.find("<statuscode>18034</statuscode>"));
  // No part of the answer may report success, and the result data must not come along with the
  // failure.
  EXPECT_EQ(std::string::npos, library.find("<statuscode>0"));
  EXPECT_EQ(std::string::npos, library.find("<emversion>"));
}

TEST(Faults, DoctypeAndEmptyPayloads) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--fault", "getobjectlist@1:doctype", "--fault", "Get@1:empty"}));
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  HttpAnswer doctype = c.exchange(storagecell_list());
  EXPECT_EQ(200, doctype.code);
  // The declaration lies in the first piece read, so header and body came together, unlike in a
  // split answer.
  EXPECT_NE(std::string::npos, doctype.first_piece.find("<?xml version"));
  // payload_of turns the escaped text back into markup, so the DOCTYPE is found inside the payload
  // and not in the envelope around it.
  EXPECT_NE(std::string::npos, payload(doctype).find("<!DOCTYPE"));
  HttpAnswer empty = c.exchange(element_list());
  // The transport envelope stays whole and has its payload element, with nothing between the tags.
  EXPECT_NE(std::string::npos, empty.body.find("<xmlPayload></xmlPayload>"));
}

TEST(Faults, Latin1SendsTheCharactersUpToU00FFAsSingleBytes) {
  TempDir dir;
  std::string state = read_file(demo_state_path());
  // The quotes belong to the search text, so a whole JSON string is replaced and not a part of a
  // longer one.
  const std::string comment = "\"Database server\"";
  const size_t at = state.find(comment);
  // Without a match, at would be npos and the replace below would throw.
  ASSERT_NE(std::string::npos, at);
  // e-acute and the no-break space fit Latin-1; the euro sign does not and stays UTF-8.
  state.replace(at, comment.size(), "\"donn\\u00e9es\\u00a0\\u20ac\"");
  write_file(dir.file("state.json"), state);
  ServerProcess server;
  // The same Get is sent three times and just the second is faulted, so the first and the last
  // show the ordinary UTF-8 form around it.
  ASSERT_TRUE(server.start({"--state", dir.file("state.json"), "--fault", "Get@2:latin1"}));
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  // The Lab loads the unedited demo state. Its ids serve on the server as well, because the edited
  // copy differs in one comment only.
  Lab lab;
  const std::string sid = lab.system_id("Lisbon");
  const std::string db01 = object_request(
      "Get", "StorageClient", {{"ID", lab.id_of("Lisbon", "host", "\\Hosts\\db01")}, {"ElementID", sid}});
  // The literal is broken after \xA9 because a hex escape takes in every hex digit that follows:
  // the e of "es" would become part of it.
  const std::string utf8 =
      "donn\xC3\xA9"
      "es\xC2\xA0\xE2\x82\xAC";
  EXPECT_NE(std::string::npos, payload(c.exchange(db01)).find(utf8));
  // The e-acute is now the byte E9 and the no-break space A0, while the euro sign keeps its three
  // bytes. The closing < shows that the value ends right there.
  EXPECT_NE(std::string::npos, payload(c.exchange(db01))
                                   .find("donn\xE9"
                                         "es\xA0\xE2\x82\xAC<"));
  EXPECT_NE(std::string::npos, payload(c.exchange(db01)).find(utf8));
}

TEST(Faults, UnauthorizedAnswerForAGoodCredential) {
  ServerProcess server;
  // A rule without an operation counts every request, so this one hits the second, whatever it
  // asks.
  ASSERT_TRUE(server.start({"--fault", "2:unauthorized"}));
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  EXPECT_EQ(200, c.exchange(storagecell_list()).code);
  // The credential is the one that worked just before and works again just after, so the 401 comes
  // from the rule. The body is plain refusal text without an XML declaration.
  HttpAnswer refused = c.exchange(storagecell_list());
  EXPECT_EQ(401, refused.code);
  EXPECT_NE(std::string::npos, refused.body.find("Unauthorized"));
  EXPECT_EQ(std::string::npos, refused.body.find("<?xml"));
  EXPECT_EQ(200, c.exchange(storagecell_list()).code);
}

TEST(Faults, DelayHoldsTheAnswerBack) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--fault", "1:delay=300"}));
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  // The clock starts before the request is sent, so the measured time covers the whole delay. The
  // steady clock is not moved by changes to the system time.
  auto start = std::chrono::steady_clock::now();
  HttpAnswer answer = c.exchange(storagecell_list());
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(answer.complete);
  // There is a lower bound only; a busy machine may take any amount longer.
  EXPECT_GE(waited, Milliseconds(300));
  EXPECT_TRUE(c.exchange(storagecell_list()).complete);
}

TEST(Faults, SplitSendsTheHeaderWithoutTheDeclarationFirst) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--fault", "1-5:split"}));
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  // A client that reads late sees both writes at once; of five split answers, one read in time suffices.
  int header_alone = 0;
  for (int i = 0; i < 5; ++i) {
    HttpAnswer answer = c.exchange(storagecell_list());
    ASSERT_TRUE(answer.complete);
    EXPECT_EQ(0u, answer.body.find("<?xml version"));
    EXPECT_NE(std::string::npos, answer.head.find("Content-Length: " + std::to_string(answer.body.size())));
    // first_piece is what the first read returned. When the declaration is not in it, the header
    // had arrived on its own.
    if (answer.first_piece.find("<?xml version") == std::string::npos) ++header_alone;
  }
  EXPECT_GE(header_alone, 1);
  // The connection stays usable, and answers whole again.
  HttpAnswer next = c.exchange(storagecell_list());
  EXPECT_NE(std::string::npos, next.first_piece.find("<?xml version"));
}

// The three things to show are that no byte comes back, that the model has no new disk, and that
// the rule is used up after one Create.
TEST(Faults, CloseDropsTheConnectionWithoutAnswerAndChangesNothing) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--fault", "Create@1:close"}));
  Lab lab;
  std::string lisbon = lab.system_id("Lisbon");
  std::string create =
      object_request("Create", "Storage", {{"Name", "closed"}, {"Size", "1"}, {"ElementID", lisbon}});
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  HttpAnswer answer = c.exchange(create);
  EXPECT_FALSE(answer.complete);
  // read_answer fills first_piece from its first successful read, so an empty one means that not
  // even part of a header came.
  EXPECT_TRUE(answer.first_piece.empty());
  // The server has closed the first connection, so the check needs another.
  Connection again;
  ASSERT_TRUE(again.open(server.address()));
  std::string list =
      bridge_request("4.00", "getobjectlist", {{"scellid", lisbon}, {"objecttype", "virtualdisk"}});
  BridgeAnswer disks;
  ASSERT_TRUE(read_bridge_answer(payload(again.exchange(list)), disks));
  // id_of gives an empty string for a name that is not in the list.
  EXPECT_EQ("", disks.id_of("\\Virtual Disks\\closed\\ACTIVE"));
  // The model stayed as it was: the same Create, sent again, goes through.
  TableAnswer created;
  ASSERT_TRUE(read_table_answer(payload(again.exchange(create)), created));
  EXPECT_TRUE(created.field("SuccessMsg"));
}

/// Sends the request on a new connection and reads whatever comes until the server closes it.
std::string bytes_until_close(const std::string& address, const std::string& payload) {
  Connection c;
  // Failures come back as marker text, so a comparison with the expected bytes fails and shows the
  // reason.
  if (!c.open(address)) return "<no connection>";
  // The bytes go out raw because exchange would read by Content-Length and drop the body of an
  // answer that was cut short.
  if (!c.send_raw(
          http_request(transport_body(payload), basic_credential(kDemoUser, kDemoPassword), "mgr:12301"))) {
    return "<not sent>";
  }
  // Never found, so the read goes on to the end of the connection.
  std::string bytes = c.read_until_end("\n\n\n\n");
  // read_until_end also stops when its time is up. This check tells that case from a real close,
  // and marks it in the result.
  if (!c.closed_by_peer(Milliseconds(3000))) bytes += "<still open>";
  return bytes;
}

// Unlike close, these faults act after the request has been carried out, so the disks must exist
// although the client saw no answer or just part of one.
TEST(Faults, LoseAnswerAndCutCarryTheRequestOutAndLoseAllOrPartOfTheAnswer) {
  TempDir dir;
  ServerProcess server;
  // The first three Creates get one fault kind each, except that the third matches two rules, cut
  // and chunked, which work together.
  ASSERT_TRUE(
      server.start({"--log", dir.file("log"), "--fault", "Create@1:lose-answer", "--fault",
                    "Create@2:cut=200", "--fault", "Create@3:cut=100000", "--fault", "Create@3:chunked"}));
  Lab lab;
  const std::string lisbon = lab.system_id("Lisbon");
  // Each Create gets its own name, so that the list read afterwards shows which of them were
  // carried out.
  const auto create = [&](const std::string& name) {
    return object_request("Create", "Storage", {{"Name", name}, {"Size", "1"}, {"ElementID", lisbon}});
  };
  // An empty result means that the request was sent, nothing came back and the server closed the
  // connection; the other outcomes would leave a marker.
  EXPECT_EQ("", bytes_until_close(server.address(), create("lost")));
  const std::string cut = bytes_until_close(server.address(), create("cut"));
  // The cut counts from the first byte of the status line, so the 200 bytes hold the whole header
  // and only the beginning of the body.
  EXPECT_EQ(200u, cut.size());
  EXPECT_EQ(0u, cut.find("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: "));
  EXPECT_NE(std::string::npos, cut.find("\r\n\r\n<?xml version"));
  // A cut longer than the answer sends it whole, here in chunks, and then closes all the same.
  const std::string whole = bytes_until_close(server.address(), create("whole"));
  EXPECT_NE(std::string::npos, whole.find("Transfer-Encoding: chunked\r\n\r\n"));
  // The last empty line ends the answer: in 1000 bytes it would stand at 996. The final chunk and
  // its trailer have therefore arrived.
  EXPECT_EQ(whole.size() - 4, whole.rfind("\r\n\r\n"));
  EXPECT_NE(std::string::npos, whole.find("SuccessMsg"));

  // Each was carried out once.
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  BridgeAnswer disks;
  ASSERT_TRUE(
      read_bridge_answer(payload(c.exchange(bridge_request(
                             "4.00", "getobjectlist", {{"scellid", lisbon}, {"objecttype", "virtualdisk"}}))),
                         disks));
  for (const char* name : {"lost", "cut", "whole"})
    EXPECT_NE("", disks.id_of("\\Virtual Disks\\" + std::string(name) + "\\ACTIVE")) << name;
  // The server is ended before its log is read, so that no more lines can be added to it.
  server.stop();
  std::istringstream log(read_file(dir.file("log")));
  std::vector<std::string> verdicts;
  for (std::string line; std::getline(log, line);) {
    const auto entry = nlohmann::json::parse(line);
    // The log also holds the listing above, so only the Create entries are taken.
    if (entry["operation"] == "Create")
      verdicts.push_back(entry["answer"].get<std::string>() + " " + entry["status"].dump());
  }
  // The status 0 beside each fault shows that the Create itself succeeded. The third entry names
  // the cut, though the chunked rule applied as well.
  EXPECT_EQ((std::vector<std::string>{"fault lose-answer 0", "fault cut 0", "fault cut 0"}), verdicts);
}

// The answer itself arrives whole; the fault shows only afterwards, when the server closes the
// connection that the client kept.
TEST(Faults, DropIdleClosesAKeptConnection) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--fault", "1:drop-idle=200"}));
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  EXPECT_TRUE(c.exchange(storagecell_list()).complete);
  // The 3000 ms are an upper limit with room to spare, as closed_by_peer returns once the close
  // arrives.
  EXPECT_TRUE(c.closed_by_peer(Milliseconds(3000)));
}

TEST(Faults, BannerInPlaceOfAnAnswerAndNothingMore) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--fault", "1:banner"}));
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  ASSERT_TRUE(c.send_raw(http_request(transport_body(storagecell_list()),
                                      basic_credential(kDemoUser, kDemoPassword), "mgr:12301")));
  // The comparison is exact: reading stops at the first piece that ends in a line end, and no HTTP
  // header may stand before the banner.
  EXPECT_EQ("SSH-2.0-OpenSSH_9.2p1 helmgate-sim\r\n", c.read_until_end("\r\n"));
  // Nothing follows, and the connection stays open, as a service waiting for its own protocol keeps it.
  EXPECT_FALSE(c.read_answer(Milliseconds(300)).complete);
  EXPECT_FALSE(c.closed_by_peer(Milliseconds(100)));
  // The rule covers the first request only, so a second connection is served as usual.
  Connection next;
  ASSERT_TRUE(next.open(server.address()));
  EXPECT_EQ(200, next.exchange(storagecell_list()).code);
}

/// A chunked body taken apart: the size lines, the data put together, the trailer lines.
struct Chunks {
  // Kept as sent, with extensions and the final 0, so the count of data chunks is one less than
  // the size of this list.
  std::vector<std::string> size_lines;
  std::string data;
  std::vector<std::string> trailer;
  // Set only when the body was read to its very end with nothing left over.
  bool whole = false;
};

// Every early return leaves whole false and hands back the parts read so far.
Chunks take_chunks(const std::string& body) {
  Chunks chunks;
  std::size_t at = 0;
  for (;;) {
    const std::size_t line_end = body.find("\r\n", at);
    if (line_end == std::string::npos) return chunks;
    const std::string line = body.substr(at, line_end - at);
    at = line_end + 2;
    chunks.size_lines.push_back(line);
    // The size is hexadecimal and the conversion stops at the semicolon: "64;chunk=1" gives 100
    // bytes.
    const std::size_t size = std::stoul(line, nullptr, 16);
    if (size == 0) break;
    chunks.data += body.substr(at, size);
    at += size;
    // The line end after the data is not counted in the size. Checking for it finds a chunk whose
    // data is longer or shorter than announced.
    if (body.compare(at, 2, "\r\n") != 0) return chunks;
    at += 2;
  }
  // After the chunk of size 0 come the trailer lines, up to an empty line, which is there even
  // when the trailer has none.
  for (;;) {
    const std::size_t line_end = body.find("\r\n", at);
    if (line_end == std::string::npos) return chunks;
    const std::string line = body.substr(at, line_end - at);
    at = line_end + 2;
    if (line.empty()) break;
    chunks.trailer.push_back(line);
  }
  chunks.whole = at == body.size();
  return chunks;
}

TEST(Faults, ChunkedAnswerCarriesExtensionsAndATrailer) {
  ServerProcess server;
  // Two rules name the second request, so that answer is both chunked and split.
  ASSERT_TRUE(server.start({"--fault", "1:chunked", "--fault", "2:chunked", "--fault", "2:split"}));
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  const std::string request = http_request(transport_body(storagecell_list()),
                                           basic_credential(kDemoUser, kDemoPassword), "mgr:12301");
  std::vector<std::string> bodies;
  // The second answer is also split: its header goes out 50 ms before its chunks.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(c.send_raw(request));
    // Read until the empty line after the last chunk's trailer.
    std::string raw;
    // One read may end at the header's empty line, above all when the answer is split, so pieces
    // are gathered until the end is seen. An empty piece, from a close or a time-out, ends the
    // loop too.
    for (std::string more; (more = c.read_until_end("\r\n\r\n")).size() > 0;) {
      raw += more;
      // The chunk of size 0 is found by its line; the answer is complete when the first empty line
      // after it is also the end of the bytes.
      const std::size_t last = raw.find("\r\n0\r\n");
      if (last != std::string::npos && raw.find("\r\n\r\n", last) == raw.size() - 4) break;
    }
    const std::size_t head_end = raw.find("\r\n\r\n");
    ASSERT_NE(std::string::npos, head_end);
    const std::string head = raw.substr(0, head_end);
    EXPECT_EQ(0u, head.find("HTTP/1.1 200 OK"));
    EXPECT_NE(std::string::npos, head.find("Transfer-Encoding: chunked"));
    // HTTP does not allow a Content-Length beside chunked coding.
    EXPECT_EQ(std::string::npos, head.find("Content-Length"));
    const Chunks chunks = take_chunks(raw.substr(head_end + 4));
    ASSERT_TRUE(chunks.whole);
    ASSERT_GE(chunks.size_lines.size(), 3u) << "the answer comes in several chunks";
    // The first chunk announces hexadecimal 64, which is 100 bytes, and carries an extension that
    // a reader has to skip.
    EXPECT_EQ("64;chunk=1", chunks.size_lines.front());
    EXPECT_EQ("0", chunks.size_lines.back());
    EXPECT_EQ(std::vector<std::string>{"X-Helmgate-Chunks: " + std::to_string(chunks.size_lines.size() - 1)},
              chunks.trailer);
    bodies.push_back(chunks.data);
  }
  // The connection stays usable; the data is the answer as it comes without chunks.
  const HttpAnswer plain = c.exchange(storagecell_list());
  ASSERT_TRUE(plain.complete);
  EXPECT_EQ(plain.body, bodies[0]);
  EXPECT_EQ(plain.body, bodies[1]);
}

TEST(Faults, RulesCountTheirOwnOperationAndFaultedChangesChangeNothing) {
  TempDir dir;
  ServerProcess server;
  ASSERT_TRUE(server.start({"--log", dir.file("log"), "--fault", "Create@2-3:status=18070"}));
  Lab lab;
  std::string lisbon = lab.system_id("Lisbon");
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  std::vector<bool> succeeded;
  for (int i = 1; i <= 4; ++i) {
    // A Get goes before each Create. If the rule counted all requests, the Creates would be
    // numbers 2, 4, 6 and 8, and 2-3 would hit only the first of them.
    EXPECT_EQ(200, c.exchange(element_list()).code);
    std::string create = object_request(
        "Create", "Storage", {{"Name", "d" + std::to_string(i)}, {"Size", "1"}, {"ElementID", lisbon}});
    TableAnswer answer;
    ASSERT_TRUE(read_table_answer(payload(c.exchange(create)), answer));
    succeeded.push_back(answer.field("SuccessMsg").has_value());
  }
  // The range 2-3 includes both ends, so the second and third Create fail and the fourth succeeds
  // again.
  EXPECT_EQ((std::vector<bool>{true, false, false, true}), succeeded);
  std::string list =
      bridge_request("4.00", "getobjectlist", {{"scellid", lisbon}, {"objecttype", "virtualdisk"}});
  BridgeAnswer disks;
  ASSERT_TRUE(read_bridge_answer(payload(c.exchange(list)), disks));
  EXPECT_FALSE(disks.id_of("\\Virtual Disks\\d1\\ACTIVE").empty());
  EXPECT_EQ("", disks.id_of("\\Virtual Disks\\d2\\ACTIVE"));
  EXPECT_EQ("", disks.id_of("\\Virtual Disks\\d3\\ACTIVE"));
  EXPECT_FALSE(disks.id_of("\\Virtual Disks\\d4\\ACTIVE").empty());
  server.stop();
  std::istringstream log(read_file(dir.file("log")));
  std::vector<std::string> answers;
  for (std::string line; std::getline(log, line);) {
    auto entry = nlohmann::json::parse(line);
    if (entry["operation"] == "Create") answers.push_back(entry["answer"]);
  }
  // A faulted Create is logged with the fault's name instead of ok, so the log can be matched with
  // what the client saw.
  EXPECT_EQ((std::vector<std::string>{"ok", "fault status", "fault status", "ok"}), answers);
}

}  // namespace
}  // namespace simtest
