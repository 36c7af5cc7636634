#pragma once
// Ctrl-C at the prompt: the program's SIGINT handler raises the interruption, and every wait of the program
// looks at it and gives up: the connect, send and receive of an exchange, the library's retry delays and the
// program's sleeps. The client library is the lowest module, so every layer reaches it.

#include <chrono>

#include "client/errors.h"

namespace tolvix {

/// Raises the interruption; safe in a signal handler, where it is all that is done.
void RaiseInterruption() noexcept;
/// True from the interruption until it is cleared.
bool InterruptionRaised() noexcept;
/// The interrupted command has ended: the next one runs as usual.
void ClearInterruption() noexcept;

/// Waits the duration, or less when the interruption is raised meanwhile (or already).
void SleepUnlessInterrupted(std::chrono::milliseconds duration);

class DebugLog;

/// The code with which an exchange is given up for the interruption. `answer_lost`: a write whose whole
/// request was handed to the socket before its answer came, which the server may have carried out: 114,
/// reported like every lost answer. Otherwise a failed send, which nothing more need be said of.
EMClientAPIError GiveUpForInterruption(DebugLog& log, bool answer_lost);

/// True while the interruption is raised, for the code GiveUpForInterruption gives an exchange that nothing
/// more need be said of: the command reports the interruption, and the exchange says nothing of its own.
bool GivenUpForInterruption(EMClientAPIError code);

}  // namespace tolvix
