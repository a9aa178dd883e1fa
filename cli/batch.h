// Converting the planned documents, several at once.
#pragma once

#include "options.h"
#include "output.h"

namespace cli {

// Runs every job and returns the exit status: 0 all converted, 1 some failed.
int run_batch(const settings& s, const plan& p);

}  // namespace cli
