#pragma once

namespace engine {

// How many CPUs this process may run on: its affinity mask where the system has one (a phone's
// big cores, a container's share, a `taskset`), else the hardware's thread count; at least 1.
int availableCpus();

}  // namespace engine
