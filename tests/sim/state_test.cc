// The state file: --save writes every change atomically, and a restart finds the sandbox as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "credentials.h"
#include "generate.h"
#include "lab.h"

namespace simtest {
namespace {

// An answer without a transport payload becomes an empty string, so the readers get text to reject
// and no test dereferences an empty optional.
std::string payload(const HttpAnswer& answer) {
  return payload_of(answer.body).value_or("");
}

// The same question is put to the server before and after the restart, so the two lists can be
// compared by id.
std::string vdisk_list(const std::string& system_id) {
  return bridge_request("4.00", "getobjectlist", {{"scellid", system_id}, {"objecttype", "virtualdisk"}});
}

// The ids come from two places: the Lab supplies Lisbon's id in this process, and the child server
// must know the system by that same id from its copy of the demo state. The disk created over the
// wire gets its id from the server, so that one has to be read back before the restart.
TEST(State, SavedChangesSurviveARestartWithTheSameIds) {
  TempDir dir;
  std::string state = dir.file("state.json");
  write_file(state, read_file(demo_state_path()));
  Lab lab;
  std::string lisbon = lab.system_id("Lisbon");
  std::string created_id;
  {
    // The block confines the first server and its connection, so both are gone before a second
    // server opens the same state file.
    ServerProcess server;
    ASSERT_TRUE(server.start({"--state", state, "--save"}));
    Connection c;
    ASSERT_TRUE(c.open(server.address()));
    TableAnswer created;
    ASSERT_TRUE(read_table_answer(
        payload(c.exchange(
            object_request("Create", "Storage", {{"Name", "kept"}, {"Size", "2"}, {"ElementID", lisbon}}))),
        created));
    ASSERT_TRUE(created.field("SuccessMsg"));
    BridgeAnswer disks;
    ASSERT_TRUE(read_bridge_answer(payload(c.exchange(vdisk_list(lisbon))), disks));
    // The disk was created as plain "kept", but the list names it by its full path, \Virtual
    // Disks\kept\ACTIVE, and the lookup needs that form.
    created_id = disks.id_of("\\Virtual Disks\\kept\\ACTIVE");
    // id_of returns an empty string for an unknown name. Without this check, a disk missing both
    // before and after the restart would compare equal below.
    ASSERT_FALSE(created_id.empty());
    // stop() waits for the process to exit, so the directory is listed after the server's last
    // write.
    EXPECT_EQ(0, server.stop());
  }
  // Only the state file is left: the temporary file was renamed over it.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files.push_back(entry.path().filename());
  EXPECT_EQ((std::vector<std::string>{"state.json"}), files);
  ServerProcess again;
  // The second server runs without --save, as it has to read the file and not change it. It picks
  // its own address, hence the new connection.
  ASSERT_TRUE(again.start({"--state", state}));
  Connection c;
  ASSERT_TRUE(c.open(again.address()));
  BridgeAnswer disks;
  ASSERT_TRUE(read_bridge_answer(payload(c.exchange(vdisk_list(lisbon))), disks));
  EXPECT_EQ(created_id, disks.id_of("\\Virtual Disks\\kept\\ACTIVE"));
  // A disk the test did not touch must keep its id too: saving may not renumber the objects that
  // were already there.
  EXPECT_EQ(lab.id_of("Lisbon", "virtualdisk", "\\Virtual Disks\\db01\\ACTIVE"),
            disks.id_of("\\Virtual Disks\\db01\\ACTIVE"));
}

TEST(State, WithoutSaveTheFileIsNeverWritten) {
  TempDir dir;
  std::string state = dir.file("state.json");
  write_file(state, read_file(demo_state_path()));
  Lab lab;
  ServerProcess server;
  ASSERT_TRUE(server.start({"--state", state}));
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  c.exchange(object_request("Create", "Storage",
                            {{"Name", "gone"}, {"Size", "1"}, {"ElementID", lab.system_id("Lisbon")}}));
  // The server has to exit before the comparison, so that a write made at shutdown would show up
  // as well.
  server.stop();
  EXPECT_EQ(read_file(demo_state_path()), read_file(state));
}

TEST(State, UsersMayBeKeptAsCredentialHashes) {
  TempDir dir;
  std::string state = read_file(demo_state_path());
  // This must match the demo file byte for byte, indentation included; the assertion after the
  // search stops the test if the file's layout changes.
  std::string users =
      "\"users\": [\n  {\n   \"name\": \"demo\",\n   \"password\": \"helmgate-demo\"\n  }\n ]";
  std::size_t at = state.find(users);
  ASSERT_NE(std::string::npos, at);
  // The hash is computed from the user name together with the password, so the entry's "name" has
  // to be the same "ops" that went into it.
  state.replace(
      at, users.size(),
      "\"users\": [{\"name\": \"ops\", \"hash\": \"" + sim::credential_hash("ops", "hashed-secret") + "\"}]");
  write_file(dir.file("state.json"), state);
  ServerProcess server;
  ASSERT_TRUE(server.start({"--state", dir.file("state.json")}));
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  std::string list =
      bridge_request("4.00", "getobjectlist", {{"scellid", kAllSystems}, {"objecttype", "storagecell"}});
  EXPECT_EQ(200, c.exchange(list, "ops", "hashed-secret").code);
  // With no credentials given, exchange() sends the demo user and password, which the replaced
  // list no longer holds.
  EXPECT_EQ(401, c.exchange(list).code);
}

TEST(State, RoundTripKeepsEveryObject) {
  Lab lab;
  // Comparing two saved texts avoids walking the objects, but it needs save_state to write equal
  // states in the same order with the same formatting.
  std::string saved = sim::save_state(lab.manager());
  sim::Manager reloaded;
  std::string error;
  ASSERT_TRUE(sim::load_state(saved, reloaded, error)) << error;
  EXPECT_EQ(saved, sim::save_state(reloaded));
}

// A state's numbers are whole: one with a fraction or an exponent (beyond any integer field's range, here) is
// refused with its reason instead of being read into a field.
TEST(State, NumbersThatAreNotWholeAreRefused) {
  Lab lab;
  const std::string saved = sim::save_state(lab.manager());
  const std::regex first_size("\"allocated_gb\": [0-9]+");
  // regex_replace returns its input unchanged when nothing matches, and that text would load; this
  // check makes sure there is a number to replace.
  ASSERT_TRUE(std::regex_search(saved, first_size));
  // Converting a double outside an integer type's range is undefined behaviour in C++, so 1.5e40
  // and -1e300 have to be refused before any conversion. 2.5 would fit but lose its fraction.
  for (const char* number : {"1.5e40", "2.5", "-1e300"}) {
    const std::string state =
        std::regex_replace(saved, first_size, std::string("\"allocated_gb\": ") + number,
                           std::regex_constants::format_first_only);
    sim::Manager reloaded;
    std::string error;
    EXPECT_FALSE(sim::load_state(state, reloaded, error)) << number;
    // The exact message shows that the number was the cause, and not some other damage to the
    // text.
    EXPECT_EQ("a number that is not a whole number", error) << number;
  }
}

// The state names the envelopes of the answers the program's table-driven reader reads; every such answer,
// an injected refusal's included, carries them, and the version 4.00 answers keep their own.
TEST(State, EnvelopesComeFromTheState) {
  const std::string object = "<SOAP:Envelope xmlns:SOAP=\"urn:a\">";
  const std::string bridge = "<SOAP:Envelope xmlns=\"urn:b\" xmlns:qnapi=\"urn:b\">";
  std::string text = read_file(demo_state_path());
  // The member goes right after the document's opening brace and ends in a comma, so the existing
  // members follow it. Each quote inside a value is escaped twice: \\\" here is \" in the JSON and
  // a plain quote once loaded.
  text.insert(text.find('{') + 1,
              "\"envelopes\": {\"object\": \"<SOAP:Envelope xmlns:SOAP=\\\"urn:a\\\">\", "
              "\"bridge\": \"<SOAP:Envelope xmlns=\\\"urn:b\\\" xmlns:qnapi=\\\"urn:b\\\">\"},");
  sim::Manager manager;
  std::string error;
  ASSERT_TRUE(sim::load_state(text, manager, error)) << error;
  EXPECT_EQ(object, manager.envelopes.object);
  EXPECT_EQ(bridge, manager.envelopes.bridge);
  sim::ElementManager element_manager(manager);
  // The calls share one element manager, so a change made by one request is still there for the
  // next and for the save further down. The lambda uses EXPECT because ASSERT needs a function
  // returning void.
  auto answer = [&](const std::string& payload) {
    sim::Request request;
    EXPECT_TRUE(sim::read_request(payload, request, error)) << error;
    return element_manager.answer(request).inner;
  };
  const std::string lisbon = "4508100000000000000000000000000000000001";
  const std::string web01 = "5608100000000000000000000000000000000054";
  // A braced list is evaluated left to right, so the Set that writes a comment runs before the one
  // that carries no property. Finding the text at position 0 means that the answer begins with the
  // envelope.
  for (const std::string& inner :
       {answer(object_request("Get", "Element", {{"ID", ""}})),
        answer(object_request("Get", "Element", {{"ID", lisbon}})),
        answer(object_request("Set", "Storage", {{"ID", web01}, {"ElementID", lisbon}, {"comments", "x"}})),
        answer(object_request("Set", "Storage", {{"ID", web01}, {"ElementID", lisbon}}))})
    EXPECT_EQ(0u, inner.find(object + "\n<SOAP:Body>\n")) << inner;
  // A version 3.2 answer takes the bridge envelope, not the object one used above.
  EXPECT_EQ(0u,
            answer(bridge_request("3.2", "getproperties",
                                  {{"scellid", lisbon}, {"objectid", web01}, {"objecttype", "virtualdisk"}}))
                .find(bridge + "\n<SOAP:Body>\n"));
  sim::Request set;
  ASSERT_TRUE(sim::read_request(object_request("Set", "Storage", {{"ID", web01}}), set, error));
  EXPECT_EQ(0u, element_manager.failure_answer(set, {18070, "busy"}).find(object));
  EXPECT_NE(std::string::npos,
            answer(bridge_request("4.00", "getobjectlist", {{"scellid", lisbon}, {"objecttype", "disk"}}))
                .find("\n<Envelope>\n<Header>"));
  // Kept when the state is written back.
  sim::Manager reloaded;
  ASSERT_TRUE(sim::load_state(sim::save_state(manager), reloaded, error)) << error;
  EXPECT_EQ(bridge, reloaded.envelopes.bridge);
  // Without them, the bare forms.
  sim::Manager demo;
  ASSERT_TRUE(sim::load_state(read_file(demo_state_path()), demo, error)) << error;
  EXPECT_EQ("<SOAP:Envelope>", demo.envelopes.object);
  EXPECT_EQ("<SOAP:Envelope>", demo.envelopes.bridge);
}

TEST(State, InconsistentStatesAreRefused) {
  const std::string demo = read_file(demo_state_path());
  struct Case {
    const char* what;
    std::string from;
    std::string to;
  };
  // Each case makes one change to a valid state. In the first, the object ending in 27 takes the
  // id ending in 01, which Lisbon already has. The envelope cases use "next_sequence" as an anchor
  // to insert a member before it. A name's backslash is doubled for JSON and again for C++, so
  // four stand for one.
  const Case cases[] = {
      {"duplicate id", "\"id\": \"4508100000000000000000000000000000000027\"",
       "\"id\": \"4508100000000000000000000000000000000001\""},
      {"empty name", "\"name\": \"Porto\"", "\"name\": \"\""},
      {"folder without backslash", "\"name\": \"\\\\Hosts\\\\Web\\\\\"", "\"name\": \"\\\\Hosts\\\\Web\""},
      {"wrong type", "\"size_gb\": 20", "\"size_gb\": \"twenty\""},
      {"markup in a name", "\"name\": \"\\\\Hosts\\\\esx01\"", "\"name\": \"\\\\Hosts\\\\esx&01\""},
      {"record property named ID", "\"Sensor_count\"", "\"ID\""},
      {"envelope that is no opening tag", "\"next_sequence\"",
       "\"envelopes\": {\"object\": \"SOAP:Envelope\"}, \"next_sequence\""},
      {"envelope of two tags", "\"next_sequence\"",
       "\"envelopes\": {\"bridge\": \"<a><b>\"}, \"next_sequence\""},
  };
  for (const Case& c : cases) {
    std::string text = demo;
    std::size_t at = text.find(c.from);
    // A case whose text is no longer in the demo state stops here, instead of loading an unchanged
    // state.
    ASSERT_NE(std::string::npos, at) << c.what;
    text.replace(at, c.from.size(), c.to);
    sim::Manager m;
    std::string error;
    EXPECT_FALSE(sim::load_state(text, m, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(Generate, ScaleSystemHoldsTheRequestedObjects) {
  Lab lab;
  std::string error;
  ASSERT_TRUE(sim::generate_system("vdisks=300,hosts=20,luns=500,folders=3", lab.manager(), error)) << error;
  std::string scale = lab.system_id("Scale");
  ASSERT_FALSE(scale.empty());
  EXPECT_EQ(300u, lab.list("Scale", "virtualdisk").objects.size());
  EXPECT_EQ(20u, lab.list("Scale", "host").objects.size());
  EXPECT_EQ(500u, lab.list("Scale", "presentedunit").objects.size());
  // The list holds four folders besides the three asked for.
  EXPECT_EQ(7u, lab.list("Scale", "folder").objects.size());
  EXPECT_FALSE(sim::generate_system("vdisks=1", lab.manager(), error)) << "a second Scale";
  // Counts that share a factor: every LUN asked for, each presenting another host and disk pair.
  Lab shared;
  // 27 disks and 2 hosts give 54 possible pairs, enough for 30 different ones. The set drops
  // repeats, so a pair presented twice would leave fewer than 30.
  ASSERT_TRUE(sim::generate_system("vdisks=27,hosts=2,luns=30", shared.manager(), error)) << error;
  std::set<std::pair<std::string, std::string>> pairs;
  for (const auto& [id, lun] : shared.manager().systems.at(shared.system_id("Scale")).luns)
    pairs.insert({lun.host_id, lun.vdisk_id});
  EXPECT_EQ(30u, pairs.size());
  sim::Manager other;
  // LUNs need hosts and disks to pair, and none are asked for here; the next call uses a key that
  // does not exist.
  EXPECT_FALSE(sim::generate_system("luns=5", other, error));
  EXPECT_FALSE(sim::generate_system("widgets=5", other, error));
}

// dr=1: the second system "ScaleDR", one DR group per 50 disks of Scale with its copy in ScaleDR's default
// group and its logs in a "DR Logs" group on each side, and a host of ScaleDR per ten of Scale presenting
// the copies.
TEST(Generate, DrPairTiesScaleToItsDestination) {
  Lab lab;
  std::string error;
  // 120 disks at 50 per group make 3 groups, the last one partly filled, and so 3 copies and 3
  // presentations in ScaleDR. 20 hosts at one per ten make 2. The two disk groups there are the
  // default one and "DR Logs".
  ASSERT_TRUE(sim::generate_system("vdisks=120,hosts=20,luns=100,dr=1", lab.manager(), error)) << error;
  const BridgeAnswer groups = lab.list("Scale", "drmgroup");
  ASSERT_EQ(3u, groups.objects.size());
  EXPECT_EQ(3u, lab.list("ScaleDR", "drmgroup").objects.size());
  EXPECT_EQ(3u, lab.list("ScaleDR", "virtualdisk").objects.size());
  EXPECT_EQ(2u, lab.list("ScaleDR", "host").objects.size());
  EXPECT_EQ(3u, lab.list("ScaleDR", "presentedunit").objects.size());
  EXPECT_EQ(2u, lab.list("ScaleDR", "diskgroup").objects.size());
  const BridgeAnswer group =
      lab.properties("Scale", "drmgroup", groups.id_of("\\Data Replication\\drg000002"));
  ASSERT_EQ(1u, group.objects.size());
  EXPECT_EQ("ScaleDR", group.value(0, "scellname"));
  EXPECT_EQ("\\Disk Groups\\DR Logs", group.value(0, "logdiskdiskgroupname"));
  EXPECT_EQ("\\Disk Groups\\DR Logs", group.value(0, "remotelogdiskdiskgroupname"));
  // Disk 100 at 50 disks per group gives 2, so the copy of vd000100 must name drg000002 as its
  // group.
  const BridgeAnswer copy = lab.properties(
      "ScaleDR", "virtualdisk", lab.id_of("ScaleDR", "virtualdisk", "\\Virtual Disks\\vd000100\\ACTIVE"));
  EXPECT_EQ("destination", copy.value(0, "drmmode"));
  EXPECT_EQ("\\Data Replication\\drg000002", copy.value(0, "drmgroupname"));

  sim::Manager other;
  EXPECT_FALSE(sim::generate_system("hosts=5,dr=1", other, error)) << "nothing to replicate";
  EXPECT_FALSE(sim::generate_system("vdisks=5,dr=2", other, error));
}

// blank=1: two uninitialized systems with disks enough for the steps captured from any generated pair, or
// as many as disks= says; nothing else may come with it.
TEST(Generate, BlankAddsTwoUninitializedSystems) {
  struct Case {
    const char* counts;
    std::size_t disks;
  };
  for (const Case& c : {Case{"blank=1", 516}, Case{"blank=1,disks=30", 30}}) {
    SCOPED_TRACE(c.counts);
    // Each case starts from an empty manager, so the loop below sees just the systems this call
    // added.
    sim::Manager m;
    std::string error;
    ASSERT_TRUE(sim::generate_system(c.counts, m, error)) << error;
    std::vector<std::string> wwns;
    for (const auto& [id, system] : m.systems) {
      EXPECT_FALSE(system.initialized);
      EXPECT_EQ(c.disks, system.disks.size());
      for (const auto& [disk_id, disk] : system.disks) {
        EXPECT_TRUE(disk.group_id.empty());
        EXPECT_EQ(2000u, disk.capacity_gb);
      }
      wwns.push_back(system.wwn);
    }
    // This also proves that the loop ran twice; with no systems at all, the checks inside it would
    // pass unexecuted.
    EXPECT_EQ((std::vector<std::string>{"5000-AB00-00B1-0001", "5000-AB00-00B1-0002"}), wwns);
  }
  // A fresh manager again, so the refusals come from the counts themselves and not from systems
  // that already exist.
  sim::Manager m;
  std::string error;
  EXPECT_FALSE(sim::generate_system("blank=1,vdisks=10", m, error));
  EXPECT_FALSE(sim::generate_system("blank=2", m, error));
}

}  // namespace
}  // namespace simtest
