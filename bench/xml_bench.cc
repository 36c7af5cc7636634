// How fast the XML reader takes a large getobjectlist answer, beside pugixml on the same text.

#include <benchmark/benchmark.h>

#include <string>

#include "xml/xmlp.h"
#include "xml/xnode.h"

#ifdef TOLVIX_HAVE_PUGIXML
#include <pugixml.hpp>

using namespace tolvix;
#endif

namespace {

// Indexes run from 0 to 1999, so an object's number has at most four digits and fills the last
// group of objectwwn without overflowing it.
constexpr int kObjectCount = 2000;
constexpr uint32_t kDisplayWidth = 80;

// A version 4.00 answer listing disks, shaped as the management server writes them.
std::string object_list_answer(int objects) {
  // One string grows by appending: the opening elements, the objects, then a closing part that
  // must end the elements opened here in reverse order.
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Envelope xmlns=\"urn:bridge:v4\">\n"
      " <Body>\n"
      "  <NsaServerOperationResponse>\n";
  for (int i = 0; i < objects; ++i) {
    const std::string n = std::to_string(i);
    text += "   <object type=\"disk\">\n";
    text += "    <objectname>\\Hardware\\Rack 1\\Disk Enclosure 3\\Disk " + n + "</objectname>\n";
    // The 14-character prefix plus 26 padded digits gives ids of 40 characters; object 42 gets 24
    // zeros and then 42.
    text += "    <objectid>2110071051010A" + std::string(26 - n.size(), '0') + n + "</objectid>\n";
    text += "    <objecttype>disk</objecttype>\n";
    // The clamp keeps the unsigned subtraction from wrapping once a number has more than four
    // digits: 7 becomes 0007, while 10000 would get no padding.
    text += "    <objectwwn>5000-1FE1-5000-" + std::string(4 - std::min<size_t>(4, n.size()), '0') + n +
            "</objectwwn>\n";
    text += "    <operationalstate>good</operationalstate>\n";
    // The entities give the parser text it has to decode: for object 7 the value reads R&D spare
    // <slot 7>.
    text += "    <comments>R&amp;D spare &lt;slot " + n + "&gt;</comments>\n";
    text += "    <formattedcapacity type=\"integer\">" + std::to_string(146800640L + i) +
            "</formattedcapacity>\n";
    text += "    <diskgroupname>\\Disk Groups\\Default Disk Group</diskgroupname>\n";
    // Bays cycle through 1 to 14: object 13 is in bay 14, object 14 in bay 1 again.
    text += "    <shelfbaynumber>" + std::to_string(i % 14 + 1) + "</shelfbaynumber>\n";
    text += "    <firmwareversion>HP03</firmwareversion>\n";
    // The ports nest two levels below the object, so the tree and the layout are not flat.
    text += "    <loopcontrollerports>\n";
    text += "     <port><name>A</name><state>online</state></port>\n";
    text += "     <port><name>B</name><state>online</state></port>\n";
    text += "    </loopcontrollerports>\n";
    text += "   </object>\n";
  }
  // The status is a sibling of the objects, which is why the formatting benchmark filters the
  // children by name.
  text +=
      "   <status>\n"
      "    <statuscode>0</statuscode>\n"
      "    <statusdescription>Success</statusdescription>\n"
      "   </status>\n"
      "  </NsaServerOperationResponse>\n"
      " </Body>\n"
      "</Envelope>\n";
  return text;
}

const std::string& answer() {
  // Built at the first call and kept until the program ends, so the reference stays valid and the
  // benchmarks read the same bytes. They call this before their loop, which leaves the building
  // out of the timing.
  static const std::string text = object_list_answer(kObjectCount);
  return text;
}

void BM_XmlpParseObjectList(benchmark::State& state) {
  const std::string& text = answer();
  for (auto _ : state) {
    // A new parser for each iteration puts building and freeing the tree inside the measured time.
    XMLP parser;
    bool parsed = parser.parse(text);
    benchmark::DoNotOptimize(parsed);
    benchmark::DoNotOptimize(parser.m_root.get());
  }
  // Iterations times text size lets the library report bytes per second, comparable between the
  // parsers.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XmlpParseObjectList)->Unit(benchmark::kMillisecond);

// The display's path: parse, then lay out every object in aligned text.
void BM_XmlpParseAndFormatObjectList(benchmark::State& state) {
  const std::string& text = answer();
  for (auto _ : state) {
    XMLP parser;
    parser.parse(text);
    // The path starts below the root element, so Envelope is not part of it.
    NodeHandle response = parser.m_root->findPath("Body.NsaServerOperationResponse");
    // Starts empty in each iteration, so the growth of the output string is timed too.
    std::string shown;
    for (const xnode& object : response->children()) {
      if (object.name() == "object") format_node(shown, object, 0, NodeLayout::AlignedText, kDisplayWidth);
    }
    benchmark::DoNotOptimize(shown.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XmlpParseAndFormatObjectList)->Unit(benchmark::kMillisecond);

#ifdef TOLVIX_HAVE_PUGIXML
// pugixml copies the text into its own buffer here, as XMLP copies every name and text into the tree.
void BM_PugixmlParseObjectList(benchmark::State& state) {
  const std::string& text = answer();
  for (auto _ : state) {
    // Declared inside the loop like the XMLP parser, so freeing the document counts here as well.
    pugi::xml_document document;
    pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
    benchmark::DoNotOptimize(result.status);
    benchmark::DoNotOptimize(document.first_child().internal_object());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PugixmlParseObjectList)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
