/*
 * Answers wire-text requests with an element manager inside the test's own process, without a
 * server or a socket. Every request passes through ask, which reads it, gets the answer, notes
 * whether the model changed and checks the index. The readers of the two dialects build on ask,
 * and the helpers on those, so looking up a name is a request of its own. What goes wrong is
 * recorded as a test failure, but the test runs on.
 */
#include "lab.h"

#include <gtest/gtest.h>

namespace simtest {

Lab::Lab() {
  std::string error;
  EXPECT_TRUE(sim::load_state(read_file(demo_state_path()), manager_, error)) << error;
}

std::string Lab::ask(const std::string& payload) {
  sim::Request request;
  std::string error;
  EXPECT_TRUE(sim::read_request(payload, request, error)) << error;
  sim::Answer answer = element_manager_.answer(request);
  last_changed_ = answer.changed;
  // Whatever the request did or refused, the index of the model's objects followed it.
  EXPECT_TRUE(element_manager_.index_in_step()) << payload;
  return answer.inner;
}

TableAnswer Lab::table(const std::string& payload) {
  TableAnswer answer;
  std::string text = ask(payload);
  EXPECT_TRUE(read_table_answer(text, answer)) << answer.error << "\n" << text;
  return answer;
}

BridgeAnswer Lab::bridge(const std::string& payload) {
  BridgeAnswer answer;
  std::string text = ask(payload);
  EXPECT_TRUE(read_bridge_answer(text, answer)) << answer.error << "\n" << text;
  return answer;
}

std::string Lab::change(const std::string& operation, const std::string& type, const Pairs& properties,
                        const std::string& system) {
  Pairs front = properties;
  // The id lookup is itself a request and sets last_changed_, so it must come before the change is
  // sent.
  if (type != "Element") front.emplace_back("ElementID", system_id(system));
  TableAnswer answer = table(object_request(operation, type, front));
  // An answer that holds both messages counts as a failure.
  if (answer.field("SuccessMsg") && !answer.field("NotSuccessMsg")) return "";
  return answer.field("NotSuccessMsg").value_or("neither SuccessMsg nor NotSuccessMsg");
}

std::string Lab::system_id(const std::string& name) {
  BridgeAnswer systems = bridge(
      bridge_request("4.00", "getobjectlist", {{"scellid", kAllSystems}, {"objecttype", "storagecell"}}));
  // The empty name stands for the system that is listed under this text.
  return systems.id_of(name.empty() ? "Uninitialized Storage System" : name);
}

BridgeAnswer Lab::list(const std::string& system, const std::string& objecttype) {
  return bridge(
      bridge_request("4.00", "getobjectlist", {{"scellid", system_id(system)}, {"objecttype", objecttype}}));
}

std::string Lab::id_of(const std::string& system, const std::string& objecttype, const std::string& name) {
  return list(system, objecttype).id_of(name);
}

BridgeAnswer Lab::properties(const std::string& system, const std::string& objecttype,
                             const std::string& id) {
  return bridge(
      bridge_request("4.00", "getproperties",
                     {{"scellid", system_id(system)}, {"objectid", id}, {"objecttype", objecttype}}));
}

}  // namespace simtest
