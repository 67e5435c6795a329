// The line forms of a simulator trace and a strict parser for them.
//
// A trace line is exactly one of fifteen fixed texts with decimal numbers in
// them, as the simulator prints them with printf's %d: an optional minus sign
// and digits, no leading zeros, no plus sign, nothing else. Anything else,
// down to one extra space, is not a trace line.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tracecheck {

enum class LineKind {
    // Person lines; numbers: person, terminal, then as listed.
    Get,         // bikes, persons waiting, free-slot semaphore value
    StuckEmpty,  // bikes
    LeaveByBike, //
    Put,         // bikes, persons waiting, bike semaphore value
    StuckFull,   // bikes
    LeaveByFoot, //
    Stop,        // person only
    // Truck lines; numbers: bikes moved, terminal, terminal's bikes,
    // persons waiting, bikes left in the truck.
    TruckRemove,
    TruckAdd,
    DepotGet,
    DepotDeposit,
    TruckEnd, // no numbers
    // Closing report.
    Banner,         // no numbers
    TerminalReport, // terminal, bikes
    Total,          // in town, in depot, in truck, total
};

struct TraceLine {
    LineKind kind;
    std::array<int, 5> v{}; // the numbers in the order they appear

    // The fields by name. Each is meaningful only for the forms that print
    // it (see LineKind); on other forms it reads whatever number stands in
    // that place.
    int person() const { return v[0]; } // person lines
    int moved() const { return v[0]; }  // truck lines
    int terminal() const { return kind == LineKind::TerminalReport ? v[0] : v[1]; }
    int bikes() const { return kind == LineKind::TerminalReport ? v[1] : v[2]; }
    int waiting() const { return v[3]; }   // (GET), (PUT), truck lines
    int sem_value() const { return v[4]; } // (GET), (PUT)
    int left() const { return v[4]; }      // truck lines: left in truck
    int in_town() const { return v[0]; }   // total line
    int in_depot() const { return v[1]; }  // total line
    int in_truck() const { return v[2]; }  // total line
    int total() const { return v[3]; }     // total line
};

inline bool is_person_line(LineKind k) {
    return k <= LineKind::Stop;
}
inline bool is_report_line(LineKind k) {
    return k >= LineKind::Banner;
}

// Longest text any line form can have (every number at its widest); longer
// text is never a trace line.
constexpr std::size_t kMaxTraceLineLength = 160;

// Returns the line's form and numbers, or nothing if `text` (without its
// newline) is not exactly one of the forms.
std::optional<TraceLine> parse_trace_line(std::string_view text);

// The form's text with %d for each number, for messages.
std::string_view line_form(LineKind kind);

// The line as the program prints it, without the newline.
std::string line_text(const TraceLine &line);

} // namespace tracecheck
