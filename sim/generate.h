#pragma once
// --generate: the initialized system "Scale" with many objects (and with dr=1 its DR destination
// "ScaleDR"), or with blank=1 two uninitialized systems to replay their captures into, for benchmarks.
#include <string>

#include "model.h"

namespace sim {

/// Adds the systems these counts ask for ("vdisks=2000,hosts=500,luns=4000,dr=1", "blank=1"). False with a
/// message on bad counts.
bool generate_system(const std::string& counts, Manager& manager, std::string& error);

}  // namespace sim
