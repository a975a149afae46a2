// time_of_day.h - times of day in seconds since midnight.
//
// A time of day is a count of seconds from 0 (midnight) to 86399
// (23:59:59). Invalid times are error 56 recorded with an empty name.
// In test mode (date.h, `date_set_test`) the clock always reads 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tmr {

using TimeSec = int32_t;

constexpr TimeSec kTimeMax = 86399;
// Size of the buffer of the time text "hh:mm:ss" and its terminator.
constexpr size_t kTimeTextSize = 9;

// Stores h x 3600 + m x 60 + s in *out. Returns 0, or -56 when h is not
// 0..23, m not 0..59 or s not 0..59 (*out untouched).
int time_hms(TimeSec* out, int h, int m, int s);

// Splits t into hours, minutes, seconds. Returns 0, or -56 for t outside
// 0..86399 (outputs untouched).
int time_split(TimeSec t, int* h, int* m, int* s);

// The time of day of the local clock; 0 in test mode.
TimeSec time_now();

// As time_now; when out is not null also writes the time text into it
// (kTimeTextSize bytes).
TimeSec time_nowf(char* out);

// Writes "hh:mm:ss" of t into out (kTimeTextSize bytes). Returns 0, or -56
// for t outside 0..86399, with an empty text in out.
int time_fmt(TimeSec t, char out[kTimeTextSize]);

}  // namespace tmr
