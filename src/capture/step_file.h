#pragma once
// The capture's step files: the steps and their names, the file name of each step, and the step file
// under construction, which takes its name only once its step is complete.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "base/owned_file.h"

namespace tolvix {

/// The capture steps, in the order they run; START_AT selects where to begin.
enum CaptureStep : uint32_t {
  STEP_1A = 0,
  STEP_1B = 1,
  STEP_1C = 2,
  STEP_2 = 3,
  STEP_3 = 4,
};
constexpr uint32_t kCaptureStepCount = 5;

/// "Step1A" ... "Step3".
std::string_view capture_step_name(uint32_t step);
/// The step file of `file_name`: its last path component split at its first "." into stem and extension,
/// joined by "_" and the step name: config.txt gives config_Step1A.txt, a.b/x gives a.b/x_Step1A.
std::string step_file_name(std::string_view file_name, uint32_t step);
/// The file can be opened for reading: a step file of the name is there.
bool file_exists(const std::string& name);

/// A step file under construction. It is written to a temporary file beside its final name and takes
/// that name only when the step is complete, so an interrupted or failed step never leaves a partial
/// step file behind; the temporary file goes on every other way out, the end of the run by exit or by a
/// signal that ends it included.
class StepFile {
 public:
  explicit StepFile(std::string name) : name_(std::move(name)) {}
  ~StepFile();
  StepFile(const StepFile&) = delete;
  StepFile& operator=(const StepFile&) = delete;

  /// Removes a step file of the name from an earlier capture, so that a step that does not complete leaves
  /// none, then creates the temporary file for reading and writing. False with errno set.
  bool create();
  std::FILE* stream() const { return stream_.get(); }
  /// Closes the temporary file, flushing what is buffered. False with errno set.
  bool close_stream();
  /// The finished step file takes its name. False with errno set.
  bool commit();
  /// The step leaves no file: neither the temporary one nor one of its name from an earlier capture.
  void discard();

 private:
  void forget_temporary();

  std::string name_;
  std::string temporary_;
  OwnedFile stream_;
};

}  // namespace tolvix
