// The two clocks, mixed, for the boundary's tests: each case but the first
// lets a host time become or meet a machine time without saying so, and
// must not compile; the first crosses with the named conversions and must.
// Built by clock_mix.sh with -DCASE=N.
#include "pc/machine/machine_time.h"

using pc::HostTime;
using pc::MachineTime;

MachineTime Mixed(HostTime host, MachineTime m) {
#if CASE == 0
  MachineTime x = pc::MachineTimeOfHost(host);
  return x + m + pc::MachineTimeOfHost(host) +
         (pc::HostTimeOfMachine(m) < host ? MachineTime{1} : MachineTime{0});
#elif CASE == 1
  MachineTime x = host;  // assignment
  return x + m;
#elif CASE == 2
  return m + host;  // a sum
#elif CASE == 3
  return host < m ? m : MachineTime{};  // a comparison
#elif CASE == 4
  return MachineTime{host};  // a construction
#elif CASE == 5
  return host == m ? m : MachineTime{};  // an equality
#endif
}
