#pragma once
// --generate: one initialized system "Scale" with many objects, for benchmarks.
#include <string>

#include "model.h"

namespace sim {

/// Adds the system described by SPEC ("vdisks=2000,hosts=500,luns=4000"). False with a message on a bad SPEC.
bool generate_system(const std::string& spec, Manager& manager, std::string& error);

}  // namespace sim
