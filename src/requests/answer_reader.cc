#include "requests/answer_reader.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "client/bridge_namespaces.h"
#include "requests/composer.h"
#include "requests/message_text.h"
#include "xml/xmlp.h"
#include "xml/xnode.h"

namespace tolvix {

namespace {

/// How a start tag of a SOAP answer is read.
enum class ElementKind {
  /// A leaf element: one field token.
  Plain,
  /// Its content is linked in as if the element were not there.
  Wrapper,
  /// Like a wrapper; several in a row become one continuous field chain.
  Group,
  /// "[F,N]": N element tokens through `child`, each with up to F fields.
  Array,
  /// A headed structure hanging below the preceding token.
  Category,
  /// Names the categories and arrays that follow; creates no token.
  Label,
};

struct ElementRow {
  std::string prefix;
  ElementKind kind;
};

/// The start tags the reader knows, tried in order; the first prefix that matches decides.
const std::vector<ElementRow>& element_table() {
  static const std::vector<ElementRow> table = {
      {"<SOAP:Envelope xmlns:SOAP=\"" + std::string(kSoapEnvelopeNamespace) + "\">", ElementKind::Wrapper},
      {"<SOAP:Envelope xmlns=\"" + std::string(kBridgeNamespaceV3) + "\" xmlns:qnapi=\"" +
           std::string(kBridgeNamespaceV3) + "\">",
       ElementKind::Wrapper},
      {"<SOAP:Envelope>", ElementKind::Wrapper},
      {"<SOAP:Body=brisvane-kelpmoor:qnapi.v1>", ElementKind::Wrapper},
      {"<SOAP:Body>", ElementKind::Wrapper},
      {"<object>", ElementKind::Group},
      {"<OBJECT>", ElementKind::Group},
      {"<membervirtualdisks>", ElementKind::Group},
      {"<member>", ElementKind::Group},
      {"<linkscells>", ElementKind::Group},
      {"<link>", ElementKind::Group},
      {"<remotevdisk>", ElementKind::Group},
      {"<remotevdiskmembers>", ElementKind::Group},
      {"<m:getResponse xmlns:m=\"VEXA-URI\">", ElementKind::Wrapper},
      {"<ArrayOfString xsd:type=\"u:string[", ElementKind::Array},
      {"<Category>", ElementKind::Category},
      {"<LabelName xsd:type=\"u:string\">", ElementKind::Label},
  };
  return table;
}

/// Plain elements a level may still read; the top level and most nested levels have no limit.
constexpr size_t kUnlimitedBudget = std::numeric_limits<size_t>::max();

/// What opened a level, and so what has to happen when the level ends.
enum class Opener { Answer, Wrapper, Group, ArrayElement, ArrayTail, Category };

/// One level being read: where the next field token goes and how many plain elements it may take.
struct Level {
  Opener opener;
  AnswerToken* predecessor;
  size_t budget;
  /// The name of the opening element, whose end tag closes the level.
  std::string tag;
  /// Arrays: the element token this level fills, and how many elements follow it.
  AnswerToken* element = nullptr;
  uint32_t elements_left = 0;
  uint32_t fields_per_element = 0;
};

AnswerToken* link_next(AnswerToken& token) {
  token.next = std::make_unique<AnswerToken>();
  return token.next.get();
}

AnswerToken* link_child(AnswerToken& token) {
  token.child = std::make_unique<AnswerToken>();
  return token.child.get();
}

AnswerToken* chain_end(AnswerToken* token) {
  while (token->next)
    token = token->next.get();
  return token;
}

/// An array count: the decimal digits at `at` after any blanks; none reads as 0, too many as the largest.
uint32_t read_count(std::string_view text, size_t at) {
  while (at < text.size() && text[at] == ' ')
    ++at;
  uint64_t count = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    count = count * 10 + static_cast<uint64_t>(text[at] - '0');
    if (count > std::numeric_limits<uint32_t>::max()) count = std::numeric_limits<uint32_t>::max();
  }
  return static_cast<uint32_t>(count);
}

/// The table-driven reader of object-interface and version 3.2 bridge answers. Levels are kept on a
/// list of its own rather than the call stack, so deeply nested answers cannot exhaust the stack.
class SoapReader {
 public:
  SoapReader(std::optional<std::string>& list_label, std::string_view text, std::string& message)
      : list_label_(list_label), text_(text), message_(message) {}

  int read(AnswerToken& root) {
    levels_.push_back(Level{Opener::Answer, &root, kUnlimitedBudget, {}});
    while (!levels_.empty()) {
      size_t open = text_.find('<', position_);
      if (open == std::string_view::npos || (open + 1 < text_.size() && text_[open + 1] == '/')) {
        if (open != std::string_view::npos) position_ = open;
        if (!end_level()) return 1;
        continue;
      }
      position_ = open;
      if (!read_element(classify())) return 1;
    }
    return 0;
  }

 private:
  std::string_view rest(size_t from) const { return text_.substr(from < text_.size() ? from : text_.size()); }

  bool fail(const char* message, std::string_view detail) {
    message_ = message_text(message, static_cast<int>(detail.size()), detail.data());
    return false;
  }

  ElementKind classify() const {
    std::string_view here = rest(position_);
    for (const ElementRow& row : element_table()) {
      if (here.starts_with(row.prefix)) return row.kind;
    }
    return ElementKind::Plain;
  }

  /// Reads the start tag at the position into `name` and moves past its '>'.
  bool read_start_tag(std::string& name) {
    size_t start = position_;
    size_t close = text_.find('>', start);
    if (close == std::string_view::npos) {
      return fail("\nError: Did not find '>' after token starting here->\n%.*s", rest(start));
    }
    size_t name_start = start + 1;
    while (text_[name_start] == ' ')
      ++name_start;
    size_t name_end = text_.find_first_of(" >=", name_start);
    if (name_end == name_start) return fail("\nError: Zero length token starting here->\n%.*s", rest(start));
    name.assign(text_.substr(name_start, name_end - name_start));
    position_ = close + 1;
    return true;
  }

  /// The end tag "</name" at the position, then its '>'.
  bool check_end_tag(std::string_view name) {
    std::string_view here = rest(position_);
    if (!here.starts_with("</") || !here.substr(2).starts_with(name)) {
      message_ = message_text("\nError: Did not find end token \"</%.*s\" starting here->\n%.*s",
                              static_cast<int>(name.size()), name.data(), static_cast<int>(here.size()),
                              here.data());
      return false;
    }
    size_t close = text_.find('>', position_ + 2 + name.size());
    if (close == std::string_view::npos) {
      return fail("\nError: Did not find '>' after token starting here->\n%.*s", here);
    }
    position_ = close + 1;
    return true;
  }

  /// The element text from the position up to the next '<', where the position then stands.
  bool read_info(std::string& info) {
    size_t end = text_.find('<', position_);
    if (end == std::string_view::npos) {
      return fail("\nError: Did not find '<' after info starting here->\n%.*s", rest(position_));
    }
    info.assign(text_.substr(position_, end - position_));
    position_ = end;
    return true;
  }

  bool read_element(ElementKind kind) {
    switch (kind) {
      case ElementKind::Plain:
        return read_plain();
      case ElementKind::Wrapper:
        return open_nested(Opener::Wrapper);
      case ElementKind::Group:
        return open_nested(Opener::Group);
      case ElementKind::Array:
        return open_array();
      case ElementKind::Category:
        return open_category();
      case ElementKind::Label:
        return read_label();
    }
    return false;
  }

  bool read_plain() {
    Level& level = levels_.back();
    if (level.budget == 0) return end_level();
    if (level.budget != kUnlimitedBudget) --level.budget;
    std::string name;
    if (!read_start_tag(name)) return false;
    AnswerToken* token = link_next(*level.predecessor);
    level.predecessor = token;
    if (name.ends_with('/')) {
      name.pop_back();
      token->name = std::move(name);
      token->value = std::string();
      return true;
    }
    token->name = name;
    std::string value;
    if (!read_info(value)) return false;
    token->value = std::move(value);
    return check_end_tag(name);
  }

  bool open_nested(Opener opener) {
    std::string name;
    if (!read_start_tag(name)) return false;
    Level& level = levels_.back();
    Level inner{opener, level.predecessor, level.budget, std::move(name)};
    levels_.push_back(std::move(inner));
    return true;
  }

  bool open_array() {
    size_t start = position_;
    size_t bracket = text_.find('[', start);
    if (bracket == std::string_view::npos) {
      return fail("\nError: Did not find '[' after array token starting here->\n%.*s", rest(start));
    }
    std::string name;
    if (!read_start_tag(name)) return false;
    size_t tag_end = position_ - 1;
    uint32_t fields = read_count(text_, bracket + 1);
    // The counts belong to the start tag; a comma further on is content, not the element count.
    size_t comma = text_.find(',', bracket + 1);
    if (comma == std::string_view::npos || comma > tag_end) {
      return fail("\nError: Did not find ',' after first array count starting here->\n%.*s",
                  rest(bracket + 1));
    }
    uint32_t elements = read_count(text_, comma + 1);
    // No answer lists more elements than it has characters left: a larger count is not what the server
    // sent, and an element token for each would exhaust memory.
    const size_t characters_left = text_.size() - position_;
    if (elements > characters_left) elements = static_cast<uint32_t>(characters_left);
    AnswerToken& predecessor = *levels_.back().predecessor;
    predecessor.member_label = list_label_;
    if (elements == 0) {
      open_array_tail(predecessor, std::move(name));
      return true;
    }
    AnswerToken* element = link_child(predecessor);
    levels_.push_back(
        Level{Opener::ArrayElement, element, fields, std::move(name), element, elements - 1, fields});
    return true;
  }

  /// After the elements: an empty token follows the array's predecessor, and the end tag must come.
  void open_array_tail(AnswerToken& predecessor, std::string tag) {
    AnswerToken* tail = link_next(predecessor);
    levels_.push_back(Level{Opener::ArrayTail, tail, kUnlimitedBudget, std::move(tag)});
  }

  bool open_category() {
    std::string name;
    if (!read_start_tag(name)) return false;
    AnswerToken* heading = link_child(*levels_.back().predecessor);
    heading->label = list_label_;
    AnswerToken* fields = link_next(*heading);
    levels_.push_back(Level{Opener::Category, fields, kUnlimitedBudget, std::move(name)});
    return true;
  }

  bool read_label() {
    std::string name;
    if (!read_start_tag(name)) return false;
    std::string label;
    if (!read_info(label)) return false;
    while (!label.empty() && label.back() == ' ')
      label.pop_back();
    list_label_ = std::move(label);
    return check_end_tag(name);
  }

  /// The level on top has ended; finish what opened it and continue the level below.
  bool end_level() {
    Level ended = std::move(levels_.back());
    levels_.pop_back();
    switch (ended.opener) {
      case Opener::Answer:
        return true;
      case Opener::Wrapper:
      case Opener::Group: {
        if (!check_end_tag(ended.tag)) return false;
        // Whatever follows is linked after the content, so a wrapper's content is never replaced.
        Level& outer = levels_.back();
        outer.predecessor = chain_end(outer.predecessor);
        return true;
      }
      case Opener::ArrayElement: {
        AnswerToken& array_predecessor = *levels_.back().predecessor;
        if (ended.elements_left == 0) {
          open_array_tail(array_predecessor, std::move(ended.tag));
          return true;
        }
        AnswerToken* element = link_child(*ended.element);
        levels_.push_back(Level{Opener::ArrayElement, element, ended.fields_per_element, std::move(ended.tag),
                                element, ended.elements_left - 1, ended.fields_per_element});
        return true;
      }
      case Opener::ArrayTail: {
        if (!check_end_tag(ended.tag)) return false;
        Level& outer = levels_.back();
        outer.predecessor = chain_end(ended.predecessor);
        outer.budget = kUnlimitedBudget;
        return true;
      }
      case Opener::Category: {
        Level& outer = levels_.back();
        AnswerToken* after = link_next(*outer.predecessor);
        outer.predecessor = after;
        outer.budget = kUnlimitedBudget;
        return check_end_tag(ended.tag);
      }
    }
    return false;
  }

  std::optional<std::string>& list_label_;
  std::string_view text_;
  std::string& message_;
  size_t position_ = 0;
  std::vector<Level> levels_;
};

/// Links a new token below `token`; should its `child` be taken, at the end of that chain, so nothing
/// already read is dropped.
AnswerToken* append_below(AnswerToken& token) {
  AnswerToken* last = &token;
  while (last->child)
    last = last->child.get();
  return link_child(*last);
}

/// Links a field after `position`, which then moves to it.
void append_field(AnswerToken*& position, std::string name, std::string value) {
  position = link_next(*position);
  position->name = std::move(name);
  position->value = std::move(value);
}

/// Systems not yet initialized all carry this name; their world wide name tells them apart.
constexpr std::string_view kUninitializedSystemName = "Uninitialized Storage System";

/// The field chain of one object element of a version 4.00 answer, after `position`.
void convert_object(const xnode& object, AnswerToken*& position) {
  for (const xnode& field : object.children()) {
    if (field.name() == "objectname") {
      std::string name(field.value());
      if (name == kUninitializedSystemName) {
        NodeHandle wwn = object.findChild("objectwwn");
        name += " [";
        if (wwn) name += wwn->value();
        name += "]";
      }
      append_field(position, "Name", std::move(name));
      continue;
    }
    if (field.name() == "objectid") {
      append_field(position, "ID", std::string(field.value()));
      continue;
    }
    // A structured property comes out as its elements in document order, each before its children.
    std::vector<const xnode*> waiting{&field};
    while (!waiting.empty()) {
      const xnode* node = waiting.back();
      waiting.pop_back();
      append_field(position, std::string(node->name()), std::string(node->value()));
      const ChildRange nested = node->children();
      for (size_t i = nested.size(); i-- > 0;)
        waiting.push_back(&nested[i]);
    }
  }
}

/// The text of the last child named exactly `name`, or an empty text.
std::string last_child_text(const xnode& node, std::string_view name) {
  std::string_view text;
  for (const xnode& child : node.children()) {
    if (child.name() == name) text = child.value();
  }
  return std::string(text);
}

/// A failing status element becomes a failure report below `position`, which then moves to its end.
void convert_status(const xnode& status, AnswerToken*& position) {
  std::string code = last_child_text(status, "statuscode");
  if (code == "0") return;
  std::string description = last_child_text(status, "statusdescription");
  std::string trace;
  for (const xnode& part : status.children()) {
    if (part.name() != "nsatrace") continue;
    for (const xnode& entry : part.children()) {
      // An entry holds a code and a text; entries with code "0" stay out of the failure text.
      const ChildRange fields = entry.children();
      if (entry.name() != "entry" || fields.size() < 2) continue;
      if (fields[0].value() == "0") continue;
      trace += "[";
      trace += fields[1].value();
      trace += "]";
    }
  }
  if (!trace.empty()) description += " " + trace;
  AnswerToken* report = append_below(*position);
  AnswerToken* failure = report;
  append_field(failure, "NotSuccessMsg", std::move(description));
  position = link_child(*report);
  AnswerToken* code_field = position;
  append_field(code_field, "statuscode", std::move(code));
}

}  // namespace

void release_tokens(std::unique_ptr<AnswerToken> token) {
  // Lifting each child above its parent turns the tree into one `next` chain, so every token is
  // destroyed with both links empty and no destructor recurses.
  while (token) {
    if (token->child) {
      std::unique_ptr<AnswerToken> lifted = std::move(token->child);
      token->child = std::move(lifted->next);
      lifted->next = std::move(token);
      token = std::move(lifted);
    } else {
      token = std::move(token->next);
    }
  }
}

AnswerToken::~AnswerToken() {
  release_tokens(std::move(child));
  release_tokens(std::move(next));
}

int parse_soap_answer(std::string_view answer, ListLabel& list_label, AnswerToken& root,
                      std::string& message) {
  message.clear();
  return SoapReader(list_label, answer, message).read(root);
}

int convert_bridge_answer(std::string_view answer, AnswerToken& root, NodeHandle& response) {
  response.reset();
  XMLP parser;
  if (!parser.parse(answer) || !parser.m_root || parser.m_root->name().empty()) return 1;
  NodeHandle body = parser.m_root->findChild("Body");
  NodeHandle operation = body ? body->findChild("NsaServerOperationResponse") : nullptr;
  if (!operation) return 1;
  AnswerToken* position = &root;
  AnswerToken* last_element = &root;
  for (const xnode& part : operation->children()) {
    if (part.name() == "object") {
      last_element = append_below(*last_element);
      position = last_element;
      convert_object(part, position);
    } else if (part.name() == "status") {
      convert_status(part, position);
    }
  }
  response = std::move(operation);
  return 0;
}

int convert_bridge_answer(std::string_view answer, AnswerToken& root) {
  NodeHandle response;
  return convert_bridge_answer(answer, root, response);
}

const AnswerToken* nth_token(const AnswerToken* root, std::string_view name, size_t n, TokenOrder order,
                             NameMatch match) {
  if (n == 0) return nullptr;
  const AnswerToken* found = nullptr;
  walk_tokens(root, order, [&](const AnswerToken& token) {
    if (!token.name || token.name->size() != name.size()) return true;
    const bool same =
        match == NameMatch::Exact ? *token.name == name : equal_ignoring_case(*token.name, name);
    if (same && --n == 0) found = &token;
    return found == nullptr;
  });
  return found;
}

std::vector<std::string> token_values(const AnswerToken* root, std::string_view name) {
  std::vector<std::string> values;
  walk_tokens(root, TokenOrder::ChildFirst, [&](const AnswerToken& token) {
    if (token.name == name) values.push_back(token.value.value_or(std::string()));
    return true;
  });
  return values;
}

const AnswerToken* find_token(const AnswerToken* token, std::string_view name) {
  // The last match in document order wins.
  const AnswerToken* found = nullptr;
  walk_tokens(token, TokenOrder::ChildFirst, [&](const AnswerToken& candidate) {
    if (candidate.name == name) found = &candidate;
    return true;
  });
  return found;
}

int evaluate_status(const AnswerToken* tokens, bool tolerate, std::string& message) {
  message.clear();
  const AnswerToken* failure = find_token(tokens, "NotSuccessMsg");
  if (!failure) return 0;
  const AnswerToken* status = find_token(tokens, "statuscode");
  std::string_view code = status && status->value ? std::string_view(*status->value) : std::string_view();
  message = message_text("\nError: %s", failure->value ? failure->value->c_str() : "");
  // A property read that names the object by its own id where the system id belongs gets 600054.
  if (tolerate && code == "600054") return 0;
  return 1;
}

ChangeOutcome evaluate_change(const AnswerToken* tokens, std::string& message) {
  message.clear();
  const bool success = find_token(tokens, "SuccessMsg") != nullptr;
  const AnswerToken* failure = find_token(tokens, "NotSuccessMsg");
  if (success && failure) {
    message = "\nError: Both SUCCESS and FAILURE were returned by this command";
    return ChangeOutcome::None;
  }
  if (success) return ChangeOutcome::Success;
  if (failure) {
    message = message_text("\nError: %s", failure->value ? failure->value->c_str() : "");
    return ChangeOutcome::Failure;
  }
  message = "\nError: Neither SUCCESS nor FAILURE were returned by this command";
  return ChangeOutcome::None;
}

}  // namespace tolvix
