#pragma once
// The client library's documented interface: the EMClientAPI entry points, plain functions without a
// handle. They work on the one process-wide client library this interface keeps (emclientapi.cc), for
// callers that hold none of their own. The program makes its own ClientLibrary (client/library.h)
// and hands it down; it never calls these.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/api_operations.h"  // IWYU pragma: export
#include "client/debug_log.h"       // IWYU pragma: export
#include "client/errors.h"          // IWYU pragma: export
#include "client/sstring.h"         // IWYU pragma: export

namespace tolvix {

// ---- requests ---------------------------------------------------------------------------------------------

/// Sends a complete request (its "Host:" line names host and port) and hands back a new copy of the
/// answer's payload with its length. retries: most resends on a passing condition (0 or less: 6).
EMClientAPIError EMClientAPITNGSendCommand(const char* request, std::unique_ptr<char[]>& answer_out,
                                           int32_t& length_out, int32_t retries);
/// The same, handing the payload over in the caller's text (empty unless the result is 0): a caller that
/// keeps answers as texts is spared a copy of every answer.
EMClientAPIError EMClientAPITNGSendCommand(const char* request, std::string& answer_out, int32_t retries);
/// ClientLibrary::SendCommandOnce: one exchange of a request that only reads, within `limit`, its
/// connection discarded when it fails.
EMClientAPIError EMClientAPITNGSendCommandOnce(const char* request, std::string& answer_out,
                                               std::chrono::milliseconds limit);
/// flag 1: receives and pool waits never time out. Connections made afterwards copy it.
void EMClientAPITNGSetWaitForever(int32_t flag);
/// Closes and discards every pooled connection that is not in use.
void EMClientAPITNGCloseIdleConnections();
/// Copies text into a new caller-owned buffer: 0, or 300 when there is nothing to copy, 302 without memory.
EMClientAPIError CopyBufferEx(std::unique_ptr<char[]>& answer_out, const SString& text, int32_t& length_out);
/// Number of connections in the pool.
size_t PooledConnectionCount();

// ---- ready-made operations ------------------------------------------------------------------------------

/// Writes "EMClientAPITNG Version 4.1.2" at the start of a 160-byte buffer and the build date at offset 80.
EMClientAPIError EMClientAPITNGGetVersion(char* buffer);
/// The element manager's version and build into two 80-byte buffers ("unknown" unless the answer has them).
/// host may be the whole manager address: only the text before its first ':' is used.
EMClientAPIError EMClientAPITNGGetEMVersion(const char* host, const char* user, const char* password,
                                            char* version, char* build);
/// The objects of one type of a storage system (the program asks for "disk").
EMClientAPIError EMClientAPITNGGetObjectList(const char* host, const char* user, const char* password,
                                             const char* system_id, const char* object_type,
                                             std::vector<ObjectListItem>& list);
/// Starts the disk exercise on the disks named in the comma-separated list (every disk when it is empty).
/// 500 when a name matches no disk; the server's refusal comes back as the description.
EMClientAPIError EMClientAPITNGStartDiskExercise(const char* host, const char* user, const char* password,
                                                 const char* disk_list, const char* system_id,
                                                 std::unique_ptr<char[]>& description);
/// Stops the disk exercise; the server's refusal comes back as the description.
EMClientAPIError EMClientAPITNGStopDiskExercise(const char* host, const char* user, const char* password,
                                                const char* system_id, std::unique_ptr<char[]>& description);
/// The disk exercise summary, handed out in every case (a fixed error text when the server has none).
EMClientAPIError EMClientAPITNGDiskExerciseSummary(const char* host, const char* user, const char* password,
                                                   const char* system_id, std::unique_ptr<char[]>& summary);

// ---- error texts and retry classification -------------------------------------------------------------

/// The caller's error text, e.g. "EMClientAPITNG error ->\nEMCLIENTAPISOCKET_CONNECT_ERROR : Cannot ...\n".
/// Clears buffer first; 301 when the text would not fit (length >= size), 300 for a null buffer.
EMClientAPIError EMClientAPITNGGetErrorText(EMClientAPIError code, char* buffer, size_t size);
/// The older text "EMClientAPI error ->\n..."; with a null buffer only the log dump is made.
EMClientAPIError EMClientAPIGetErrorText(EMClientAPIError code, char* buffer, size_t size);
/// Name of a server status, or "no description available"; 301 with an empty buffer when it does not fit.
EMClientAPIError EMClientAPIGetServerErrorName(int32_t status, char* buffer, size_t size);
/// The program's retry rule (CallerRetryStatus): the status that makes the answer worth sending again, or 0.
int32_t EMClientAPITNGCheckRetryStatus(const char* answer);
/// Records a failure in the log (the error dump); returns the code for convenience.
EMClientAPIError ReportError(EMClientAPIError code);
/// Remembers the error number of the last failed socket call for the error dumps.
void RecordSocketError(int error_number);

// ---- the debug log ----------------------------------------------------------------------------------------

/// Sets the trace level and the log level; a non-null file name becomes the log file's name.
void EMClientAPITNGSetDebug(int32_t level, const char* file_name);
/// Writes one entry (time line, empty line, message): 0, 300 when refused, 400 when the file cannot be
/// opened. Reads "FILE_NAME", "FILE_SIZE" and "LOG_LEVEL" from the environment first.
EMClientAPIError EMClientAPIDebugWrite(const char* message, int32_t force);
/// The level that decides which trace lines the library produces.
int32_t TraceLevel();
/// The level that decides whether entries are written and error dumps made ("LOG_LEVEL" overrides it).
int32_t LogLevel();
/// Writes message when the trace level is at least level.
void TraceLine(int32_t level, const char* message);
/// Writes "(label) -- Previous = p, Current = c, Difference = d" with the millisecond ticks.
void PerformanceCheck(const char* label);

// ---- the text transport -----------------------------------------------------------------------------------

/// user ":" and the 32 upper-case hexadecimal digits of MD5(user ":" password).
SString BuildBasicCredential(const SString& user, const SString& password);
/// The administrator's password field from the local access file, read again when the file has changed.
SString LoadAdministratorPassword();
/// Puts an administrator credential block in front of the request's own credential elements.
void InsertAdministratorCredentials(SMessage& request);
/// The complete HTTP request that is sent for request on a connection leaving from local_address.
EMClientAPIError WrapTextTransport(SMessage& request, const std::optional<std::string>& local_address,
                                   std::string& wrapped);
EMClientAPIError WrapTextTransport(SMessage& request, const std::optional<std::string>& local_address,
                                   SMessage& wrapped);
/// The inner answer between "<xmlPayload>" and "</xmlPayload>", unescaped; 203 when there is none.
EMClientAPIError UnwrapPayload(std::string_view answer, std::string& payload);
EMClientAPIError UnwrapPayload(const SString& answer, SMessage& payload);

}  // namespace tolvix
