// A machine whose host name resolves nowhere, as containers and freshly cloned machines often are: the
// program still reaches its manager, and every request that names its sender gives the address its
// connection leaves from, the one the server sees it come from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/client_test_support.h"
#include "client/transport.h"
#include "e2e/program_text.h"
#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"

namespace tolvix {
namespace {

using e2e::echo;
using e2e::SimServer;

TEST(LocalAddress, HostNameThatResolvesNowhereStillReachesTheManager) {
  SimServer sim;
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  // The program takes this for the machine's name; ".invalid" resolves nowhere.
  ScopedEnvironment host_name(kHostNameVariable, "tolvix-unresolvable.invalid");

  const TolvixRun run = run_tolvix(e2e::on_system(sim, "Lisbon", {"EMVERSION"}));

  EXPECT_EQ(e2e::selected(sim, "Lisbon") + echo("Lisbon", "EMVERSION") +
                "\nElement manager information (at " + sim.address() +
                ":12301)\n  Version: 4.1.0\n  Build: 4.1.0.112",
            run.output);
  EXPECT_EQ(0, run.exit_code);
  // The bridge list of SELECT SYSTEM and the library's version request both carry "<hostip>".
  EXPECT_EQ((std::vector<std::string>{e2e::kSystemList, e2e::logged("getsysteminfo", "", {})}), sim.sent());
  const std::vector<std::string> senders = sim.senders();
  ASSERT_EQ(2u, senders.size());
  const std::string peer = senders[0].substr(senders[0].find(" from ") + 6);
  ASSERT_FALSE(peer.empty()) << senders[0];
  EXPECT_EQ((std::vector<std::string>{peer + " from " + peer, peer + " from " + peer}), senders);
}

}  // namespace
}  // namespace tolvix
