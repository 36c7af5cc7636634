#include "client/api_operations.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "client/allocation_boundary.h"
#include "client/bridge_namespaces.h"
#include "client/debug_log.h"
#include "client/library.h"
#include "client/transport.h"

namespace tolvix {

namespace {

// With its terminator this text takes 29 bytes. It has to stay within the 80 bytes before
// kVersionBuildDateOffset, or the build date would overwrite its end.
constexpr char kLibraryVersion[] = "EMClientAPITNG Version 4.1.2";
constexpr char kLibraryBuildDate[] = "Aug  9 2005";
constexpr char kUnknown[] = "unknown";
constexpr char kNoSummary[] = "Error: No disk exercise summary (unknown error).";
// Never reaches the server: the local address replaces it before sending.
constexpr char kPlaceholderAddress[] = "0.0.0.0";

// One choice sets both the namespace and the version text in the header, so the two agree within a
// request.
enum class FixedVersion { V3_00, V3_2 };

/// The fixed bridge request of these operations, always to port 12301 of host.
std::string FixedRequest(const char* host, const char* user, const char* password, FixedVersion version,
                         const char* trace_word, const std::string& operation) {
  std::string host_part(host);
  // Drops a port given with the host, since 12301 is added below: "em1:2301" becomes "em1".
  // Without a ':' find returns npos and substr keeps the whole text.
  host_part = host_part.substr(0, host_part.find(':'));
  bool v3 = version == FixedVersion::V3_00;
  std::string request = "POST /ResEltTlxEmber/XMLIntr HTTP/1.1\nHost:" + host_part + ":12301\n";
  request +=
      "Content-Type:text/"
      "SOAP\nContent-Length:500\nSOAPAction:\"urn:Morvane-Vantrel:BridgeXMLInterface.v3\"\n\n";
  request += "<Envelope xmlns='";
  request += v3 ? kBridgeNamespaceV3 : kBridgeNamespaceV3_2;
  request += "'><Header><version>";
  request += v3 ? "3.00" : "3.2";
  request += "</version><application><hostip>";
  request += kPlaceholderAddress;
  request +=
      "</hostip><hostname>unknown</hostname><applicationname>EMClientAPITNG</"
      "applicationname><applicationtype>00"
      "</applicationtype></application><tracerequest>";
  request += trace_word;
  request += "</tracerequest><disablevalidation/></Header><Body><NsaServerOperation>";
  request += operation;
  request += "</NsaServerOperation><username>";
  request += user;
  request += "</username><userpassword>";
  request += password;
  request += "</userpassword></Body></Envelope>\n";
  return request;
}

EMClientAPIError Send(ClientLibrary& client, const std::string& request, std::unique_ptr<char[]>& answer) {
  int32_t length = 0;
  return client.SendCommand(request.c_str(), answer, length, 0);
}

/// The text after start up to the next end, searching from position; none when either is missing.
std::optional<std::string_view> TextBetween(std::string_view text, std::string_view start,
                                            std::string_view end, size_t& position) {
  // With "<a>7</a><b>" and position 0, the tags "<a>" and "</a>" give "7" and move position to 8,
  // just behind the end tag. Position is left alone when a tag is missing. The result is a view
  // into text, so text must outlive it.
  size_t open = text.find(start, position);
  if (open == std::string_view::npos) return std::nullopt;
  size_t value = open + start.size();
  size_t close = text.find(end, value);
  if (close == std::string_view::npos) return std::nullopt;
  position = close + end.size();
  return text.substr(value, close - value);
}

// Uses the non-throwing new, so a lack of memory here comes back as a null pointer and not as an
// exception; the operations hand that null on to their caller.
std::unique_ptr<char[]> CopyOut(const std::string& text) {
  std::unique_ptr<char[]> copy(new (std::nothrow) char[text.size() + 1]);
  if (copy) std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

/// Copies the text between the tags into an 80-byte buffer: 203 when a tag is missing, 301 when too long.
EMClientAPIError CopyVersionField(DebugLog& log, std::string_view answer, std::string_view start,
                                  std::string_view end, char* buffer) {
  size_t position = 0;
  std::optional<std::string_view> value = TextBetween(answer, start, end, position);
  if (!value) return ReportError(log, EMClientAPIError::EMCLIENTAPI_INVALIDSERVERRESPONSE_ERROR);
  if (value->size() >= kEMVersionBufferSize)
    return ReportError(log, EMClientAPIError::EMCLIENTAPI_BUFFERTOOSMALL_ERROR);
  std::memcpy(buffer, value->data(), value->size());
  buffer[value->size()] = '\0';
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

/// The names of a comma-separated disk list, blanks trimmed; a last empty piece is dropped.
std::vector<SString> SplitDiskNames(const char* disk_list) {
  std::vector<SString> names;
  std::string_view rest(disk_list);
  if (rest.empty()) return names;
  for (;;) {
    size_t comma = rest.find(',');
    // The name is copied into a std::string first because a piece of the list has no terminator of
    // its own. On the last piece comma is npos, and substr then takes all that is left.
    SString name(std::string(rest.substr(0, comma)).c_str());
    name.RemovePrecedingSpaces();
    name.RemoveTrailingSpaces();
    if (comma == std::string_view::npos) {
      // Only the last piece is tested for being empty: "d1, d2," gives d1 and d2, while "d1,,d2"
      // keeps an empty name between the two.
      if (name.Length() > 0) names.push_back(name);
      return names;
    }
    names.push_back(name);
    rest.remove_prefix(comma + 1);
  }
}

/// Hands the description of the answer out when there is one.
void HandOutDescription(const std::unique_ptr<char[]>& answer, std::unique_ptr<char[]>& description) {
  // Without an answer, or with an empty status text, description keeps the null its caller set by
  // reset.
  if (!answer) return;
  std::string text = StatusDescription(answer.get());
  if (!text.empty()) description = CopyOut(text);
}

}  // namespace

std::string StatusDescription(const char* answer) {
  std::string_view text(answer ? answer : "");
  if (text.find("<statuscode>0") != std::string_view::npos) return {};
  std::string description;
  size_t position = 0;
  if (auto envelope = TextBetween(text, "<statusdescription>", "</statusdescription>", position)) {
    // The first search leaves position behind the envelope's end tag, so the second one finds the
    // operation's description. "Refused" and "Busy" give "Refused Busy"; an envelope description
    // alone keeps its trailing blank.
    description = std::string(*envelope) + " ";
    if (auto operation = TextBetween(text, "<statusdescription>", "</statusdescription>", position)) {
      description += *operation;
    }
  }
  return description;
}

EMClientAPIError GetLibraryVersion(DebugLog& log, char* buffer) {
  if (buffer == nullptr) return ReportError(log, EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR);
  std::memset(buffer, 0, kVersionBufferSize);
  std::memcpy(buffer, kLibraryVersion, sizeof kLibraryVersion);
  std::memcpy(buffer + kVersionBuildDateOffset, kLibraryBuildDate, sizeof kLibraryBuildDate);
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

EMClientAPIError GetEMVersion(ClientLibrary& client, const char* host, const char* user, const char* password,
                              char* version, char* build) {
  DebugLog& log = client.Log();
  return GuardAllocations(log, [&] {
    if (version == nullptr || build == nullptr)
      return ReportError(log, EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR);
    std::memset(version, 0, kEMVersionBufferSize);
    std::memset(build, 0, kEMVersionBufferSize);
    std::memcpy(version, kUnknown, sizeof kUnknown);
    std::memcpy(build, kUnknown, sizeof kUnknown);
    if (host == nullptr || user == nullptr || password == nullptr) {
      return ReportError(log, EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR);
    }
    std::unique_ptr<char[]> answer;
    EMClientAPIError result = Send(
        client, FixedRequest(host, user, password, FixedVersion::V3_00, "never", "<getsysteminfo/>"), answer);
    if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
    result = CopyVersionField(log, answer.get(), "<emversion>", "</emversion>", version);
    if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
    return CopyVersionField(log, answer.get(), "<embuild>", "</embuild>", build);
  });
}

EMClientAPIError GetObjectList(ClientLibrary& client, const char* host, const char* user,
                               const char* password, const char* system_id, const char* object_type,
                               std::vector<ObjectListItem>& list) {
  DebugLog& log = client.Log();
  return GuardAllocations(log, [&] {
    if (host == nullptr || user == nullptr || password == nullptr || system_id == nullptr ||
        object_type == nullptr) {
      return ReportError(log, EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR);
    }
    std::string operation = std::string("<getobjectlist><scellid>") + system_id + "</scellid><objecttype>" +
                            object_type + "</objecttype></getobjectlist>";
    std::unique_ptr<char[]> answer;
    EMClientAPIError result =
        Send(client, FixedRequest(host, user, password, FixedVersion::V3_00, "never", operation), answer);
    if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
    log.Trace(1, "Extracted ITEMS -->");

    std::string_view text(answer.get());
    size_t position = 0;
    for (;;) {
      std::optional<std::string_view> id = TextBetween(text, "<objectid>", "</", position);
      if (!id) break;
      std::optional<std::string_view> name = TextBetween(text, "<objectname>", "</", position);
      if (!name) break;
      size_t hex_start = text.find("<objecthexuid>", position);
      std::optional<std::string_view> hex_id = TextBetween(text, "<objecthexuid>", "</", position);
      if (!hex_id) break;
      ObjectListItem item{SString(std::string(*id).c_str()), SString(std::string(*name).c_str()),
                          SString(std::string(*hex_id).c_str())};
      if (!item.id.Text() || !item.name.Text() || !item.hex_id.Text()) {
        return ReportError(log, EMClientAPIError::EMCLIENTAPI_ALLOCATION_ERROR);
      }
      list.push_back(std::move(item));
      position = hex_start;
    }
    return EMClientAPIError::EMCLIENTAPI_SUCCESS;
  });
}

EMClientAPIError StartDiskExercise(ClientLibrary& client, const char* host, const char* user,
                                   const char* password, const char* disk_list, const char* system_id,
                                   std::unique_ptr<char[]>& description) {
  DebugLog& log = client.Log();
  return GuardAllocations(log, [&] {
    description.reset();
    if (host == nullptr || user == nullptr || password == nullptr || disk_list == nullptr ||
        system_id == nullptr) {
      return ReportError(log, EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR);
    }
    std::vector<SString> names = SplitDiskNames(disk_list);
    std::vector<ObjectListItem> disks;
    EMClientAPIError result = GetObjectList(client, host, user, password, system_id, "disk", disks);
    if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;

    std::string operation = std::string("<startdiskexercise><scellid>") + system_id + "</scellid>";
    auto add_disk = [&operation](const ObjectListItem& disk) {
      operation += std::string("<diskid>") + disk.id.Text() + "</diskid>";
    };
    if (names.empty()) {
      for (const ObjectListItem& disk : disks)
        add_disk(disk);
    }
    for (const SString& name : names) {
      // Only a disk's whole full name names it: a start of one (an empty piece of the list included) would
      // exercise a disk no one named.
      auto disk = std::find_if(disks.begin(), disks.end(), [&name](const ObjectListItem& item) {
        return item.name.Text() && name.Text() && std::strcmp(item.name.Text(), name.Text()) == 0;
      });
      if (disk == disks.end()) return ReportError(log, EMClientAPIError::EMCLIENTAPI_OBJECTNOTFOUND_ERROR);
      add_disk(*disk);
    }
    operation += "</startdiskexercise>";

    std::unique_ptr<char[]> answer;
    result =
        Send(client, FixedRequest(host, user, password, FixedVersion::V3_2, "always", operation), answer);
    HandOutDescription(answer, description);
    return result;
  });
}

EMClientAPIError StopDiskExercise(ClientLibrary& client, const char* host, const char* user,
                                  const char* password, const char* system_id,
                                  std::unique_ptr<char[]>& description) {
  DebugLog& log = client.Log();
  return GuardAllocations(log, [&] {
    description.reset();
    if (host == nullptr || user == nullptr || password == nullptr || system_id == nullptr) {
      return ReportError(log, EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR);
    }
    std::string operation =
        std::string("<stopdiskexercise><scellid>") + system_id + "</scellid></stopdiskexercise>";
    std::unique_ptr<char[]> answer;
    EMClientAPIError result =
        Send(client, FixedRequest(host, user, password, FixedVersion::V3_2, "always", operation), answer);
    HandOutDescription(answer, description);
    return result;
  });
}

EMClientAPIError DiskExerciseSummary(ClientLibrary& client, const char* host, const char* user,
                                     const char* password, const char* system_id,
                                     std::unique_ptr<char[]>& summary) {
  DebugLog& log = client.Log();
  return GuardAllocations(log, [&] {
    summary.reset();
    if (host == nullptr || user == nullptr || password == nullptr || system_id == nullptr) {
      return ReportError(log, EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR);
    }
    std::string operation =
        std::string("<diskexercisesummary><scellid>") + system_id + "</scellid></diskexercisesummary>";
    std::unique_ptr<char[]> answer;
    EMClientAPIError result =
        Send(client, FixedRequest(host, user, password, FixedVersion::V3_2, "never", operation), answer);
    std::string text = kNoSummary;
    if (answer) {
      std::string_view whole(answer.get());
      size_t position = 0;
      if (whole.find("<diskexercisesummary>") != std::string_view::npos) {
        if (auto found = TextBetween(whole, "<diskexercisesummary>", "</diskexercisesummary>", position)) {
          text = *found;
        }
      } else if (std::string description = StatusDescription(answer.get()); !description.empty()) {
        text = description;
      }
    }
    summary = CopyOut(text);
    return result;
  });
}

}  // namespace tolvix
