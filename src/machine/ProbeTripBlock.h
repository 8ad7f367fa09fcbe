#pragma once

// The trip-mode defaults moved to the testing feature; the controller state still includes them
// by this name.
#include "machine/testing/ProbeTripDefaults.h"
