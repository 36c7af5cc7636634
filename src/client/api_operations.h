#pragma once
// The library's ready-made operations: its own version, the element manager's version, the object
// list, and starting, stopping and summarising the disk exercise of a storage system. Their requests
// always go to port 12301 of the manager's host.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "client/errors.h"
#include "client/sstring.h"

namespace tolvix {

inline constexpr size_t kVersionBufferSize = 160;
inline constexpr size_t kVersionBuildDateOffset = 80;
inline constexpr size_t kEMVersionBufferSize = 80;

/// One object of an object list answer, in the order the answer gives them.
struct ObjectListItem {
  SString id;
  SString name;
  SString hex_id;
};

class ClientLibrary;
class DebugLog;

// Each operation sends its request through `client` (its own retries 0) and reports in its log; the
// EMClientAPITNG entry points of client/emclientapi.h are these on the interface's own instance.

/// Writes "EMClientAPITNG Version 4.1.2" at the start of a 160-byte buffer and the build date at offset 80;
/// 300 for a null buffer, reported in `log`.
EMClientAPIError GetLibraryVersion(DebugLog& log, char* buffer);

/// The element manager's version and build into two 80-byte buffers ("unknown" unless the answer has them).
/// host may be the whole manager address: only the text before its first ':' is used.
EMClientAPIError GetEMVersion(ClientLibrary& client, const char* host, const char* user, const char* password,
                              char* version, char* build);

/// The objects of one type of a storage system (the program asks for "disk").
EMClientAPIError GetObjectList(ClientLibrary& client, const char* host, const char* user,
                               const char* password, const char* system_id, const char* object_type,
                               std::vector<ObjectListItem>& list);

/// Starts the disk exercise on the disks named in the comma-separated list (every disk when it is empty).
/// 500 when a name matches no disk; the server's refusal comes back as the description.
EMClientAPIError StartDiskExercise(ClientLibrary& client, const char* host, const char* user,
                                   const char* password, const char* disk_list, const char* system_id,
                                   std::unique_ptr<char[]>& description);

/// Stops the disk exercise; the server's refusal comes back as the description.
EMClientAPIError StopDiskExercise(ClientLibrary& client, const char* host, const char* user,
                                  const char* password, const char* system_id,
                                  std::unique_ptr<char[]>& description);

/// The disk exercise summary, handed out in every case (a fixed error text when the server has none).
EMClientAPIError DiskExerciseSummary(ClientLibrary& client, const char* host, const char* user,
                                     const char* password, const char* system_id,
                                     std::unique_ptr<char[]>& summary);

/// The envelope's and the operation's status descriptions, empty when the answer reports status 0.
std::string StatusDescription(const char* answer);

}  // namespace tolvix
