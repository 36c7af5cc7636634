#include "client/interruption.h"

#include <time.h>

#include <algorithm>
#include <csignal>

namespace tolvix {

namespace {

volatile std::sig_atomic_t raised = 0;

/// A sleep looks at the interruption at least this often, should the signal come just before it begins.
constexpr std::chrono::milliseconds kLongestSlice(250);

}  // namespace

void RaiseInterruption() noexcept {
  raised = 1;
}

bool InterruptionRaised() noexcept {
  return raised != 0;
}

void ClearInterruption() noexcept {
  raised = 0;
}

void SleepUnlessInterrupted(std::chrono::milliseconds duration) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + duration;
  while (!InterruptionRaised()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return;
    const auto slice = std::min(left, kLongestSlice);
    timespec wait{static_cast<time_t>(slice.count() / 1000),
                  static_cast<long>(slice.count() % 1000) * 1000000};
    // A signal ends the slice early (EINTR); the loop then looks at the interruption.
    nanosleep(&wait, nullptr);
  }
}

EMClientAPIError GiveUpForInterruption(DebugLog& log, bool answer_lost) {
  if (answer_lost) return ReportError(log, EMClientAPIError::EMCLIENTAPISOCKET_ANSWERLOST_ERROR);
  return EMClientAPIError::EMCLIENTAPISOCKET_SEND_ERROR;
}

bool GivenUpForInterruption(EMClientAPIError code) {
  return InterruptionRaised() && code == EMClientAPIError::EMCLIENTAPISOCKET_SEND_ERROR;
}

}  // namespace tolvix
