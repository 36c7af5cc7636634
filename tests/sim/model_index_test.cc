// The index the element manager keeps beside its model: what its lookups answer, and that it follows an
// object only when it is told of the object's change, which is what the check of every request (Lab::ask,
// --check-index) finds out.
#include "model_index.h"

#include <gtest/gtest.h>

#include <string>

#include "sim_support.h"

namespace simtest {
namespace {

constexpr const char* kLisbon = "4508100000000000000000000000000000000001";

class ModelIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sim::load_state(read_file(demo_state_path()), manager_, error)) << error;
    index_.rebuild(manager_);
  }

  /// The index equals one built afresh from the model.
  bool in_step() const {
    sim::ModelIndex fresh;
    fresh.rebuild(manager_);
    return fresh == index_;
  }

  sim::System& lisbon() { return manager_.systems.at(kLisbon); }

  sim::Manager manager_;
  sim::ModelIndex index_;
};

TEST_F(ModelIndexTest, AnswersTheLookupsOfTheRules) {
  sim::System& s = lisbon();
  const sim::Host& host = s.hosts.begin()->second;
  const sim::Vdisk& vdisk = s.vdisks.begin()->second;
  EXPECT_TRUE(index_.name_taken(kLisbon, host.name));
  EXPECT_TRUE(index_.name_taken(kLisbon, "\\Virtual Disks"));  // the folder "\Virtual Disks\"
  EXPECT_FALSE(index_.name_taken(kLisbon, host.name + "x"));
  EXPECT_FALSE(index_.name_taken("no such system", host.name));
  ASSERT_FALSE(host.ports.empty());
  ASSERT_NE(nullptr, index_.port_holder(host.ports.front()));
  EXPECT_EQ(std::make_pair(std::string(kLisbon), host.id), *index_.port_holder(host.ports.front()));
  EXPECT_FALSE(index_.wwlun_taken(vdisk.wwlunid, vdisk.id));
  EXPECT_TRUE(index_.wwlun_taken(vdisk.wwlunid, ""));
  std::uint64_t raw = 0;
  for (const auto& [id, d] : s.disks)
    raw += d.group_id == vdisk.group_id ? d.capacity_gb : 0;
  EXPECT_EQ(raw, index_.space(kLisbon, vdisk.group_id).raw_gb);
  for (const auto& [id, l] : s.luns) {
    EXPECT_EQ(1u, index_.luns_of_vdisk(kLisbon, l.vdisk_id).count(id));
    EXPECT_EQ(id, index_.lun_numbered(kLisbon, l.host_id, l.number));
    EXPECT_EQ(id, index_.lun_presenting(kLisbon, l.host_id, l.vdisk_id));
  }
}

TEST_F(ModelIndexTest, FollowsAChangeOnlyWhenToldOfIt) {
  sim::System& s = lisbon();
  sim::Host& host = s.hosts.begin()->second;
  const std::string old_name = host.name;
  host.name += "2";
  EXPECT_FALSE(in_step());
  EXPECT_TRUE(index_.name_taken(kLisbon, old_name));
  index_.sync_host(s, host.id);
  EXPECT_TRUE(in_step());
  EXPECT_FALSE(index_.name_taken(kLisbon, old_name));
  EXPECT_TRUE(index_.name_taken(kLisbon, host.name));

  const std::string lun = s.luns.begin()->first;
  const std::string vdisk = s.luns.begin()->second.vdisk_id;
  s.luns.erase(lun);
  EXPECT_FALSE(in_step());
  index_.sync_lun(s, lun);
  EXPECT_TRUE(in_step());
  EXPECT_EQ(0u, index_.luns_of_vdisk(kLisbon, vdisk).count(lun));

  // A system changed in many places at once is indexed afresh.
  s.vdisks.clear();
  s.luns.clear();
  EXPECT_FALSE(in_step());
  index_.rebuild_system(manager_, s);
  EXPECT_TRUE(in_step());
  EXPECT_EQ(0u, index_.space(kLisbon, s.groups.begin()->first).used_quarters);
}

}  // namespace
}  // namespace simtest
