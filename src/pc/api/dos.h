// The operating system's time of day.
#pragma once

#include <cstdint>

void GetTime(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second,
             std::uint16_t& hundredths);
