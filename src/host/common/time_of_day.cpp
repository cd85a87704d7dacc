// The local time of day from the host's real-time clock and time zone.
#include "host/common/time_of_day.h"

#include <time.h>

#include <algorithm>
#include <cstdint>

namespace pc {

TimeOfDay LocalTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  TimeOfDay t;
  t.hour = static_cast<std::uint16_t>(local.tm_hour);
  t.minute = static_cast<std::uint16_t>(local.tm_min);
  t.second = static_cast<std::uint16_t>(std::min(local.tm_sec, 59));  // no leap second
  t.hundredths = static_cast<std::uint16_t>(now.tv_nsec / 10'000'000);
  return t;
}

}  // namespace pc
