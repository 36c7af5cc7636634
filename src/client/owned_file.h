#pragma once
// The owned C stream lives in base/; this name stays for the capture's driver until it includes that.

#include "base/owned_file.h"
