#pragma once
// Every check and service a command handler uses, for the sources that take them all at once.

#include "session/confirmation.h"
#include "session/fatal_exit.h"
#include "session/name_checks.h"
#include "session/numbers.h"
#include "session/selection_checks.h"
#include "session/value_slots.h"
