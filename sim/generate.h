#pragma once
// --generate: one initialized system "Scale" with many objects, for benchmarks.
#include <string>

#include "model.h"

namespace sim {

/// Adds the system with these counts ("vdisks=2000,hosts=500,luns=4000"). False with a message on bad counts.
bool generate_system(const std::string& counts, Manager& manager, std::string& error);

}  // namespace sim
