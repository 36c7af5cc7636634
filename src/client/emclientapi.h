#pragma once
// The element-manager client library as the rest of the program uses it: send a request, the fixed
// operations, error texts, retry classification, the debug trace and the connection settings.

#include "client/api_operations.h"  // IWYU pragma: export
#include "client/client_errors.h"   // IWYU pragma: export
#include "client/debug_log.h"       // IWYU pragma: export
#include "client/exchange.h"        // IWYU pragma: export
#include "client/sstring.h"         // IWYU pragma: export
