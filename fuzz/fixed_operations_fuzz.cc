// The client library's ready-made operations (the manager's version, a system's disk list, starting,
// stopping and summarising the disk exercise) over whole exchanges with a peer whose answers come from the
// input: their answer readers meet every kind of text where their fields should stand. What they hand out
// must stay within its buffers and be whole texts.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "answer.h"
#include "client/api_operations.h"
#include "client/library.h"
#include "support/fake_peer.h"
#include "support/fuzz_support.h"

using namespace tolvix;

namespace {

constexpr char kHost[] = "127.0.0.1";
constexpr char kUser[] = "admin";
constexpr char kPassword[] = "s3cret";
constexpr char kSystemId[] = "5000A1B2C3D4E5F600000000000000000000000A";
constexpr size_t kMostInputBytes = 48 * 1024;
constexpr size_t kMostAnswers = 3;

/// The answer as the server sends it: the inner text in the transport's envelope, in an HTTP answer with
/// its length; or, now and then, the inner text as the whole HTTP body.
std::string http_answer(std::string_view inner, bool wrapped) {
  const std::string body = wrapped ? sim::transport_answer(inner) : std::string(inner);
  return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

void check_text(const std::unique_ptr<char[]>& text, const char* what) {
  if (text && std::strlen(text.get()) > kMostInputBytes * 2)
    fuzz::report_fault("a text beyond the answer", what);
}

void check_version_field(const char* field, const char* what) {
  if (strnlen(field, kEMVersionBufferSize) == kEMVersionBufferSize)
    fuzz::report_fault("an unended field", what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMostInputBytes) return 0;
  const uint8_t choice = data[0];
  // The answers of the operation's requests in turn, parted by NUL bytes (no answer text holds one).
  std::vector<std::string> answers;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  while (answers.size() < kMostAnswers) {
    const size_t end = answers.size() + 1 == kMostAnswers ? rest.npos : rest.find('\0');
    answers.push_back(http_answer(rest.substr(0, end), (choice & 0x80) == 0));
    if (end == rest.npos) break;
    rest.remove_prefix(end + 1);
  }
  fuzz::FakePeer peer(answers);
  ClientLibrary library;
  library.SetSleeper([](std::chrono::milliseconds) {});

  switch (choice % 5) {
    case 0: {
      char version[kEMVersionBufferSize];
      char build[kEMVersionBufferSize];
      GetEMVersion(library, kHost, kUser, kPassword, version, build);
      check_version_field(version, "version");
      check_version_field(build, "build");
      break;
    }
    case 1: {
      std::vector<ObjectListItem> list;
      GetObjectList(library, kHost, kUser, kPassword, kSystemId, "disk", list);
      for (const ObjectListItem& item : list) {
        if (item.id.Text() == nullptr || item.name.Text() == nullptr)
          fuzz::report_fault("a list item without text");
      }
      break;
    }
    case 2: {
      std::unique_ptr<char[]> description;
      // Named disks are looked up in the disk list first; no names start the exercise on every disk.
      const char* disks = (choice & 0x40) ? "Disk 001,Disk 002" : "";
      StartDiskExercise(library, kHost, kUser, kPassword, disks, kSystemId, description);
      check_text(description, "start");
      break;
    }
    case 3: {
      std::unique_ptr<char[]> description;
      StopDiskExercise(library, kHost, kUser, kPassword, kSystemId, description);
      check_text(description, "stop");
      break;
    }
    default: {
      std::unique_ptr<char[]> summary;
      DiskExerciseSummary(library, kHost, kUser, kPassword, kSystemId, summary);
      if (!summary) fuzz::report_fault("no disk exercise summary");
      check_text(summary, "summary");
      break;
    }
  }
  return 0;
}
