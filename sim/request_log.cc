#include "request_log.h"

#include <nlohmann/json.hpp>

namespace sim {

bool RequestLog::open(const std::string& path, std::string& error) {
  out_.open(path, std::ios::out | std::ios::trunc);
  if (!out_) {
    error = "cannot write the log file " + path;
    return false;
  }
  return true;
}

void RequestLog::write(const Request* request, const std::string& answer, int status,
                       const std::string& peer) {
  if (!out_.is_open()) return;
  nlohmann::ordered_json line;
  line["seq"] = ++sequence_;
  if (request) {
    line["dialect"] = request->dialect == Dialect::kObject ? "object" : "bridge";
    line["version"] = request->version;
    line["operation"] = request->operation;
    line["type"] = request->type;
    nlohmann::ordered_json properties = nlohmann::ordered_json::array();
    for (const Property& p : request->properties)
      properties.push_back(nlohmann::ordered_json::array({p.name, p.value}));
    line["properties"] = properties;
  } else {
    line["dialect"] = nullptr;
  }
  line["status"] = status;
  line["answer"] = answer;
  // What the request says its sender's address is, beside the address it came from.
  if (request && request->hostip) {
    line["hostip"] = *request->hostip;
  } else {
    line["hostip"] = nullptr;
  }
  line["peer"] = peer;
  // Tests read the log while the server runs: every line is complete when it is written.
  out_ << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n' << std::flush;
}

}  // namespace sim
