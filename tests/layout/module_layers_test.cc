// The modules of src/ form layers: every include of another module names one that the including module
// links (PUBLIC for a header, PUBLIC or PRIVATE for a source), every module links exactly the modules it
// includes, and the links form no circle; every file of a module lives in the program's namespace; only the
// client library's interface file reaches its documented entry points; the request layer names no standard
// stream, and neither it nor the object layer takes the command context; a module's test program links
// that module and those below it, never one above. The module table is the one src/CMakeLists.txt writes,
// the test programs' links those tests/CMakeLists.txt generates from the build itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// What one module links.
struct ModuleUses {
  std::set<std::string> public_uses;
  std::set<std::string> private_uses;
};

/// One include of another module's header.
struct CrossInclude {
  std::string file;  // relative to src/, e.g. "commands/hardware.cc"
  std::string module;
  std::string target;  // as written, e.g. "session/session.h"
  bool from_header = false;
};

std::set<std::string> split_names(const std::string& list) {
  std::set<std::string> names;
  std::stringstream stream(list);
  for (std::string name; std::getline(stream, name, ',');)
    if (!name.empty()) names.insert(name);
  return names;
}

/// "name public=a,b private=c" per line.
std::map<std::string, ModuleUses> read_module_table(const std::string& path) {
  std::map<std::string, ModuleUses> table;
  std::ifstream in(path);
  const std::regex row(R"(^(\w+) public=([\w,]*) private=([\w,]*)$)");
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, row)) {
      ADD_FAILURE() << "unreadable module table line: " << line;
      continue;
    }
    table[match[1]] = ModuleUses{split_names(match[2]), split_names(match[3])};
  }
  return table;
}

const fs::path& source_root() {
  static const fs::path root = fs::path(TOLVIX_SOURCE_DIR) / "src";
  return root;
}

/// The program's source folders: every directory below src/.
std::set<std::string> source_folders() {
  std::set<std::string> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(source_root()))
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  return folders;
}

/// Every quoted include of a source folder's files that names another folder; an include without a
/// folder is reported, since every include names its module.
std::vector<CrossInclude> cross_includes(const std::string& module) {
  std::vector<CrossInclude> found;
  const std::regex include(R"(^\s*#\s*include\s+"([^"]+)\")");
  for (const fs::directory_entry& entry : fs::directory_iterator(source_root() / module)) {
    const std::string name = entry.path().filename().string();
    const std::string file = module + "/" + name;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const std::string target = match[1];
      const size_t slash = target.find('/');
      if (slash == std::string::npos) {
        ADD_FAILURE() << file << " includes \"" << target << "\" without naming its module";
        continue;
      }
      const std::string used = target.substr(0, slash);
      if (used == module) continue;
      found.push_back(CrossInclude{file, used, target, entry.path().extension() == ".h"});
    }
  }
  return found;
}

class ModuleLayersTest : public ::testing::Test {
 protected:
  ModuleLayersTest() : table_(read_module_table(TOLVIX_MODULE_TABLE)) {}

  std::map<std::string, ModuleUses> table_;
};

TEST_F(ModuleLayersTest, EverySourceFolderIsAModule) {
  std::set<std::string> declared;
  for (const auto& [name, uses] : table_)
    declared.insert(name);
  EXPECT_EQ(declared, source_folders());
}

TEST_F(ModuleLayersTest, EveryIncludeOfAnotherModuleIsOneItLinks) {
  for (const auto& [module, uses] : table_) {
    for (const CrossInclude& include : cross_includes(module)) {
      const bool linked_publicly = uses.public_uses.count(include.module) != 0;
      const bool linked = linked_publicly || uses.private_uses.count(include.module) != 0;
      EXPECT_TRUE(linked) << include.file << " includes \"" << include.target << "\", but " << module
                          << " does not link " << include.module << " (an include that goes up or sideways)";
      EXPECT_TRUE(!linked || linked_publicly || !include.from_header)
          << include.file << " includes \"" << include.target << "\" in a header: " << module << " links "
          << include.module << " PUBLIC";
    }
  }
}

TEST_F(ModuleLayersTest, EveryModuleLinksOnlyWhatItIncludes) {
  for (const auto& [module, uses] : table_) {
    std::set<std::string> from_headers;
    std::set<std::string> from_sources;
    for (const CrossInclude& include : cross_includes(module))
      (include.from_header ? from_headers : from_sources).insert(include.module);
    for (const std::string& used : uses.public_uses)
      EXPECT_EQ(1u, from_headers.count(used))
          << module << " links " << used << " PUBLIC, but none of its headers includes it";
    for (const std::string& used : uses.private_uses) {
      EXPECT_EQ(1u, from_sources.count(used))
          << module << " links " << used << " PRIVATE, but none of its sources includes it";
    }
  }
}

TEST_F(ModuleLayersTest, LinksFormNoCircle) {
  // Peel off modules whose uses are all peeled already; what remains stands on a circle.
  std::set<std::string> placed;
  for (bool progress = true; progress;) {
    progress = false;
    for (const auto& [module, uses] : table_) {
      if (placed.count(module)) continue;
      bool ready = true;
      for (const auto* list : {&uses.public_uses, &uses.private_uses})
        for (const std::string& used : *list)
          ready = ready && placed.count(used) != 0;
      if (ready) {
        placed.insert(module);
        progress = true;
      }
    }
  }
  for (const auto& [module, uses] : table_)
    EXPECT_EQ(1u, placed.count(module)) << module << " stands on a circle of modules";
}

TEST_F(ModuleLayersTest, ClientLibraryAndXmlReaderIncludeNoOtherModule) {
  for (const std::string leaf : {"base", "xml"}) {
    ASSERT_EQ(1u, table_.count(leaf)) << leaf;
    EXPECT_TRUE(table_.at(leaf).public_uses.empty() && table_.at(leaf).private_uses.empty()) << leaf;
    EXPECT_TRUE(cross_includes(leaf).empty()) << leaf;
  }
  // The client library stands on the shared utilities alone.
  ASSERT_EQ(1u, table_.count("client"));
  std::set<std::string> client_uses = table_.at("client").public_uses;
  client_uses.insert(table_.at("client").private_uses.begin(), table_.at("client").private_uses.end());
  EXPECT_EQ(std::set<std::string>{"base"}, client_uses);
}

TEST_F(ModuleLayersTest, EveryFileOfAModuleLivesInTheProgramNamespace) {
  const std::regex opening(R"(^namespace tolvix(::\w+)* \{$)");
  // A header that only gathers other headers declares nothing of its own.
  const std::regex gathering(R"(^(\s*|#pragma once|//.*|#include .*)$)");
  for (const auto& [module, uses] : table_) {
    for (const fs::directory_entry& entry : fs::directory_iterator(source_root() / module)) {
      std::ifstream in(entry.path());
      bool inside = false;
      bool declares = false;
      for (std::string line; !inside && std::getline(in, line);) {
        inside = std::regex_match(line, opening);
        declares = declares || !std::regex_match(line, gathering);
      }
      EXPECT_TRUE(inside || !declares)
          << module << "/" << entry.path().filename().string() << " opens no namespace tolvix";
    }
  }
}

/// The lines of a source file without its comment lines.
std::vector<std::string> code_lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  const std::regex comment(R"(^\s*//)");
  for (std::string line; std::getline(in, line);)
    if (!std::regex_search(line, comment)) lines.push_back(line);
  return lines;
}

// The documented entry points keep the one process-wide client library; the program hands its own down
// and calls none of them.
TEST_F(ModuleLayersTest, OnlyTheInterfaceFileReachesTheEntryPoints) {
  const std::regex interface_include(R"(#\s*include\s+"client/emclientapi\.h")");
  const std::regex text_literal(R"("([^"\\]|\\.)*")");
  const std::regex entry_point_call(R"(\bEMClientAPI\w*\s*\()");
  for (const auto& [module, uses] : table_) {
    for (const fs::directory_entry& entry : fs::directory_iterator(source_root() / module)) {
      const std::string file = module + "/" + entry.path().filename().string();
      if (file == "client/emclientapi.h" || file == "client/emclientapi.cc") continue;
      for (const std::string& line : code_lines(entry.path())) {
        EXPECT_FALSE(std::regex_search(line, interface_include)) << file << ": " << line;
        const std::string code = std::regex_replace(line, text_literal, "\"\"");
        EXPECT_FALSE(std::regex_search(code, entry_point_call)) << file << ": " << line;
      }
    }
  }
}

/// The code of a module's files, comment lines left out and text literals emptied, line by line with the
/// file it stands in.
std::vector<std::pair<std::string, std::string>> module_code(const std::string& module) {
  const std::regex text_literal(R"("([^"\\]|\\.)*")");
  std::vector<std::pair<std::string, std::string>> code;
  for (const fs::directory_entry& entry : fs::directory_iterator(source_root() / module)) {
    const std::string file = module + "/" + entry.path().filename().string();
    for (const std::string& line : code_lines(entry.path()))
      code.emplace_back(file, std::regex_replace(line, text_literal, "\"\""));
  }
  return code;
}

// The request layer prints only where its caller tells it to (the retry progress, the traffic dump): it
// names no standard stream of its own. It takes values, never the command context; and neither do the
// object lists, lookups and displays below the actions.
TEST_F(ModuleLayersTest, RequestsNameNoStandardStreamAndTakeNoCommandContext) {
  const std::regex standard_stream(R"(\b(stdout|stderr|stdin|std::cout|std::cerr|std::cin|std::clog)\b)");
  const std::regex command_context(R"(\bCommandContext\b)");
  for (const auto& [file, line] : module_code("requests")) {
    EXPECT_FALSE(std::regex_search(line, standard_stream)) << file << ": " << line;
    EXPECT_FALSE(std::regex_search(line, command_context)) << file << ": " << line;
  }
  for (const auto& [file, line] : module_code("objects"))
    EXPECT_FALSE(std::regex_search(line, command_context)) << file << ": " << line;
}

TEST_F(ModuleLayersTest, CommandsAndCaptureDoNotUseEachOther) {
  for (const auto& [module, other] : {std::pair{"commands", "capture"}, std::pair{"capture", "commands"}}) {
    const ModuleUses& uses = table_.at(module);
    EXPECT_EQ(0u, uses.public_uses.count(other) + uses.private_uses.count(other))
        << module << " uses " << other;
  }
}

/// A test program and what it links, as tests/CMakeLists.txt generates it: "name folder=f links=a,b".
struct TestProgram {
  std::string name;
  std::string folder;
  std::set<std::string> links;
};

/// Every test program the build declares.
std::vector<TestProgram> read_test_programs(const fs::path& folder) {
  std::vector<TestProgram> programs;
  const std::regex row(R"(^(\w+) folder=(\w+) links=(\S*)$)");
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path());
    std::string line;
    std::getline(in, line);
    std::smatch match;
    if (!std::regex_match(line, match, row)) {
      ADD_FAILURE() << "unreadable test program file " << entry.path() << ": " << line;
      continue;
    }
    programs.push_back(TestProgram{match[1], match[2], split_names(match[3])});
  }
  return programs;
}

/// The module and every module it stands on, through public and private links alike.
std::set<std::string> module_and_below(const std::map<std::string, ModuleUses>& table,
                                       const std::string& module) {
  std::set<std::string> reached{module};
  std::vector<std::string> open{module};
  while (!open.empty()) {
    const std::string next = open.back();
    open.pop_back();
    const auto found = table.find(next);
    if (found == table.end()) continue;
    for (const auto* list : {&found->second.public_uses, &found->second.private_uses})
      for (const std::string& used : *list)
        if (reached.insert(used).second) open.push_back(used);
  }
  return reached;
}

constexpr std::string_view kModuleTargetPrefix = "tolvix_";

/// What is wrong with the links of the test programs of modules: each program whose folder is a module
/// may link that module's library and those below it; a program of any other folder is not judged.
std::vector<std::string> links_above_their_module(const std::map<std::string, ModuleUses>& table,
                                                  const std::vector<TestProgram>& programs) {
  std::vector<std::string> faults;
  for (const TestProgram& program : programs) {
    if (table.count(program.folder) == 0) continue;
    const std::set<std::string> allowed = module_and_below(table, program.folder);
    for (const std::string& link : program.links) {
      if (!link.starts_with(kModuleTargetPrefix)) continue;
      const std::string module = link.substr(kModuleTargetPrefix.size());
      if (allowed.count(module)) continue;
      faults.push_back(
          program.name + " tests the module " + program.folder + " but links " + link +
          (table.count(module) ? ", a module above or beside it" : ", which is not a module below it"));
    }
  }
  return faults;
}

TEST(TestProgramLinks, AProgramLinkingAboveItsModuleIsNamedWithTheModule) {
  const std::map<std::string, ModuleUses> table = {
      {"low", {}},
      {"middle", {{}, {"low"}}},
      {"high", {{"middle"}, {}}},
      {"side", {{"low"}, {}}},
  };
  const std::vector<TestProgram> programs = {
      {"low_tests", "low", {"tolvix_low", "GTest::gtest"}},
      // What a module links privately is below it too.
      {"high_tests", "high", {"tolvix_high", "tolvix_low"}},
      {"middle_tests", "middle", {"tolvix_middle", "tolvix_high", "tolvix_side"}},
      {"side_tests", "side", {"tolvix_program"}},
      // A folder that is no module (the end-to-end tests) may link anything.
      {"e2e_tests", "e2e", {"tolvix_high"}},
  };
  EXPECT_EQ((std::vector<std::string>{
                "middle_tests tests the module middle but links tolvix_high, a module above or beside it",
                "middle_tests tests the module middle but links tolvix_side, a module above or beside it",
                "side_tests tests the module side but links tolvix_program, which is not a module below it"}),
            links_above_their_module(table, programs));
}

TEST_F(ModuleLayersTest, EveryTestProgramLinksItsModuleAndThoseBelowOnly) {
  const std::vector<TestProgram> programs = read_test_programs(TOLVIX_TEST_PROGRAMS);
  // Every folder of tests with tests of its own is a declared program, so none escapes the check.
  std::set<std::string> folders;
  for (const TestProgram& program : programs)
    folders.insert(program.folder);
  for (const std::string& module : source_folders()) {
    if (fs::exists(fs::path(TOLVIX_SOURCE_DIR) / "tests" / module)) {
      EXPECT_EQ(1u, folders.count(module)) << "tests/" << module << " has no test program";
    }
  }
  for (const std::string& fault : links_above_their_module(table_, programs))
    ADD_FAILURE() << fault;
}

}  // namespace
