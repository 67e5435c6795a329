#include "checker_fit.h"

namespace tracecheck {

bool checker_fits(const Params &params, unsigned long long bytes,
                  const std::optional<machine_limits::Limit> &physical,
                  const std::optional<machine_limits::Limit> &address_space, std::string *err) {
    machine_limits::MemoryNeed need;
    need.records = bytes;
    std::string shortfall;
    if (machine_limits::memory_fits(need, physical, address_space, &shortfall))
        return true;
    *err = "TERMINALS " + std::to_string(params.terminals) + " and PERSONS " +
           std::to_string(params.persons) + " " + shortfall;
    return false;
}

} // namespace tracecheck
