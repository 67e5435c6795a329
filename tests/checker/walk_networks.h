// A network and how many random walks of its model a test takes, as the
// parameter of the tests that check the exact search on model walks.
#pragma once

#include "check_params.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

struct Walks {
    tracecheck::Params params;
    int count;
};

inline void PrintTo(const Walks &w, std::ostream *os) {
    *os << w.params.terminals << "_" << w.params.persons << "_" << w.params.trips << "_"
        << w.params.slots;
}

// The test's name for a network: "2_3_2_3".
inline std::string walks_name(const testing::TestParamInfo<Walks> &info) {
    std::ostringstream name;
    PrintTo(info.param, &name);
    return name.str();
}
