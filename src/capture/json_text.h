#pragma once
// How a text from a step file or a server goes into a JSON document, which holds UTF-8 only.

#include <string>
#include <string_view>

namespace tolvix {

/// The text as a JSON string holds it: as it is when it is valid UTF-8; otherwise the whole text taken as
/// Latin-1, each byte the character U+0000..U+00FF of its value, and `latin1` set so that the document can
/// name the member.
std::string json_text(std::string_view text, bool& latin1);

}  // namespace tolvix
