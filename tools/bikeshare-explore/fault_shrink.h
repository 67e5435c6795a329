// Shrinking a fault that a search found: the fewest forced decisions that
// still end in a fault of the same kind (a rejected trace, a deadlock, a
// crash by the same signal, a run past its bound), by removing forced
// decisions in chunks, then one by one, as long as the fault stays
// (delta debugging). Each try is one run; a run past its time limit is not
// shrunk, since every try could cost that limit.
#pragma once

#include "explore_search.h"

struct shrunk_fault {
    run_result result;
    run_request request;
    std::string what;
    int tries = 0; // runs made while shrinking
};

shrunk_fault shrink_fault(const run_setup &setup, const search_fault &fault);
