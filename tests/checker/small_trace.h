// A small valid trace, written by hand from one possible run of
// `bikeshare 3 3 2 4` (3 terminals starting with 2 bikes each, the truck
// with 2, depot empty). It shows every line form: persons waiting together,
// both kinds of STUCK line, removals up to 4 on board, a deposit, gets, and
// tours that restart without a depot line. The comments give the state each
// line leaves: c = bikes at terminals 1..3, truck, depot.
#pragma once

#include "check_params.h"

#include <string>
#include <vector>

inline const tracecheck::Params kSmallParams{3, 3, 2, 4};

inline std::vector<std::string> small_trace() {
    return {
        // Tour 1 reads terminals 1 and 2 (2 bikes each) and moves on.
        "(GET) person 0 starts from terminal 1 (2 spokz, 0 persons waiting, semslotsFree_val : 2)",
        "(GET) person 1 starts from terminal 2 (2 spokz, 0 persons waiting, semslotsFree_val : 2)",
        "person 0 leaves terminal 1 by bike", // 3
        "person 1 leaves terminal 2 by bike", // 4
        "(PUT) person 0 arrives at terminal 3 (2 spokz, 0 persons waiting, semBikeFree_val : 2)",
        "(PUT) person 1 arrives at terminal 3 (2 spokz, 1 persons waiting, semBikeFree_val : 2)",
        "person 0 leaves terminal 3 by foot", // 7
        "person 1 leaves terminal 3 by foot", // 8
        "(GET) person 2 starts from terminal 1 (1 spokz, 0 persons waiting, semslotsFree_val : 3)",
        "person 2 leaves terminal 1 by bike", // 10
        "(PUT) person 2 arrives at terminal 3 (4 spokz, 0 persons waiting, semBikeFree_val : 4)",
        "person 2 is STUCK at terminal 3: rack full : 4 bikes", // 12
        // The truck reaches terminal 3 while person 2 waits: c 0 1 2, truck 4.
        "truck removes 2 bikes at terminal 3 (2 bikes, 1 persons waiting, 4 left in truck)", // 13
        "person 2 leaves terminal 3 by foot",                                                // 14
        "(DEPOT) truck deposit 2 bikes at terminal 0 (2 bikes, 0 persons waiting, 2 left in truck)",
        // Tour 2: c 2 1 3 after the add, then 2 1 2 with 1 on board.
        "truck adds 2 bikes at terminal 1 (2 bikes, 0 persons waiting, 0 left in truck)",    // 16
        "truck removes 1 bikes at terminal 3 (2 bikes, 0 persons waiting, 1 left in truck)", // 17
        "(DEPOT) truck gets 1 bikes at terminal 0 (1 bikes, 0 persons waiting, 2 left in truck)",
        // Second trips, all from terminal 3.
        "(GET) person 0 starts from terminal 3 (2 spokz, 0 persons waiting, semslotsFree_val : 2)",
        "(GET) person 1 starts from terminal 3 (2 spokz, 1 persons waiting, semslotsFree_val : 2)",
        "person 0 leaves terminal 3 by bike", // 21
        "person 1 leaves terminal 3 by bike", // 22
        "(GET) person 2 starts from terminal 3 (0 spokz, 0 persons waiting, semslotsFree_val : 4)",
        "person 2 is STUCK at terminal 3: rack empty : 0 bikes", // 24
        // Tour 3: c 2 2 1 while person 2 still waits, then it takes the bike.
        "truck adds 1 bikes at terminal 2 (2 bikes, 0 persons waiting, 1 left in truck)", // 25
        "truck adds 1 bikes at terminal 3 (1 bikes, 1 persons waiting, 0 left in truck)", // 26
        "person 2 leaves terminal 3 by bike",                                             // 27
        "(DEPOT) truck gets 1 bikes at terminal 0 (0 bikes, 0 persons waiting, 1 left in truck)",
        "(PUT) person 0 arrives at terminal 1 (2 spokz, 0 persons waiting, semBikeFree_val : 2)",
        "person 0 leaves terminal 1 by foot", // 30
        "person 0 stops",                     // 31
        // Tour 4 (depot stop silent: 1 on board, depot empty): c 2 2 2.
        "truck removes 1 bikes at terminal 1 (2 bikes, 0 persons waiting, 2 left in truck)", // 32
        "truck adds 2 bikes at terminal 3 (2 bikes, 0 persons waiting, 0 left in truck)",    // 33
        "(PUT) person 1 arrives at terminal 2 (2 spokz, 0 persons waiting, semBikeFree_val : 2)",
        "person 1 leaves terminal 2 by foot", // 35
        "person 1 stops",                     // 36
        // Tour 5 starts again at terminal 2 (empty truck, empty depot).
        "truck removes 1 bikes at terminal 2 (2 bikes, 0 persons waiting, 1 left in truck)", // 37
        "(PUT) person 2 arrives at terminal 1 (2 spokz, 0 persons waiting, semBikeFree_val : 2)",
        "person 2 leaves terminal 1 by foot",                                   // 39
        "person 2 stops",                                                       // 40
        "TRUCK end loop",                                                       // 41
        "***************** CYCLING TERMINATED ***************",                 // 42
        "Terminal 1 contains 3 bikes",                                          // 43
        "Terminal 2 contains 2 bikes",                                          // 44
        "Terminal 3 contains 2 bikes",                                          // 45
        "total number of bikes in town: 7, in depot: 0, in truck: 1, total: 8", // 46
    };
}

// A run of `bikeshare 2 1 1 2`: both terminals start empty and the truck's 2
// bikes are the only ones. The person waits at terminal 1 while the truck
// brings both bikes there (with two slots a count of 1 is still "1 or
// none", so the add goes on to 2). The next tour takes one back and brings
// it to terminal 2, where the person then returns its bike.
inline const tracecheck::Params kTwoSlotParams{2, 1, 1, 2};

inline std::vector<std::string> two_slot_trace() {
    return {
        "(GET) person 0 starts from terminal 1 (0 spokz, 0 persons waiting, semslotsFree_val : 2)",
        "person 0 is STUCK at terminal 1: rack empty : 0 bikes",                             // 2
        "truck adds 2 bikes at terminal 1 (2 bikes, 1 persons waiting, 0 left in truck)",    // 3
        "person 0 leaves terminal 1 by bike",                                                // 4
        "truck removes 1 bikes at terminal 1 (0 bikes, 0 persons waiting, 1 left in truck)", // 5
        "truck adds 1 bikes at terminal 2 (1 bikes, 0 persons waiting, 0 left in truck)",    // 6
        "(PUT) person 0 arrives at terminal 2 (1 spokz, 0 persons waiting, semBikeFree_val : 1)",
        "person 0 leaves terminal 2 by foot", // 8
        "person 0 stops",                     // 9
        "TRUCK end loop",                     // 10
        "***************** CYCLING TERMINATED ***************",
        "Terminal 1 contains 0 bikes",                                          // 12
        "Terminal 2 contains 2 bikes",                                          // 13
        "total number of bikes in town: 2, in depot: 0, in truck: 0, total: 2", // 14
    };
}
