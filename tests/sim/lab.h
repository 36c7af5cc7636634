#pragma once
// An element manager loaded with the demo state, asked in process through the same readers as the server.
#include <string>

#include "element_manager.h"
#include "sim_support.h"

namespace simtest {

/// The demo state behind an ElementManager; requests go in as wire text.
class Lab {
 public:
  Lab();
  /// The inner answer to a payload.
  std::string ask(const std::string& payload);
  /// Asks and reads the answer as the table-driven reader does (fails the test when unreadable).
  TableAnswer table(const std::string& payload);
  /// Asks and reads a version 4.00 answer.
  BridgeAnswer bridge(const std::string& payload);
  /// Sends an object-interface change; empty on success, else the failure text.
  std::string change(const std::string& operation, const std::string& type, const Pairs& properties,
                     const std::string& system = "Lisbon");
  /// A system's id by its name ("" for the uninitialized one).
  std::string system_id(const std::string& name);
  /// The bridge list of a kind in a system.
  BridgeAnswer list(const std::string& system, const std::string& objecttype);
  /// An object's id from the bridge list of its kind.
  std::string id_of(const std::string& system, const std::string& objecttype, const std::string& name);
  /// getproperties (4.00) of one object: its fields.
  BridgeAnswer properties(const std::string& system, const std::string& objecttype, const std::string& id);
  /// The model, to be read or changed other than by a request.
  sim::Manager& manager() {
    element_manager_.model_changed();
    return manager_;
  }
  bool last_changed() const { return last_changed_; }

 private:
  sim::Manager manager_;
  sim::ElementManager element_manager_{manager_};
  bool last_changed_ = false;
};

}  // namespace simtest
