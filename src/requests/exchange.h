#pragma once
// The exchange of one finished request with the management server: the minute-based retry loop over
// the client library, its progress messages, the server-down verdict and the traffic dump.

#include <string>
#include <string_view>

struct CommandContext;

/// Sends the session's request text and leaves the answer in the session's answer text.
/// 0, or 1 after the message has been printed.
int send_request(CommandContext& ctx);

/// The request or answer text with the text of every password element shown as the log's mask.
std::string mask_request_passwords(std::string_view text);
