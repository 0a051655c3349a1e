// Calendar helpers of the hourly models.
#pragma once

#include <cstdint>
#include <string>

#include "frame/date.hpp"

namespace QEL_Vimbo10 {

// Day of the year of laDate: 1 for 1 January; the time of day does not count (a time that
// rounds to midnight is the next day, as in Décomposer).
// The same of a whole day of the calendar (as calendrier::Arrondir gives).
inline int16_t JourJulien(int64_t jours) noexcept {
    const int32_t année = calendrier::DepuisJours(jours).année;
    return static_cast<int16_t>(jours - calendrier::JoursDepuisOrigine(année, 1) + 1);
}
inline int16_t JourJulien(Date laDate) {
    return JourJulien(calendrier::Arrondir(laDate).jours);
}

// laDate moved by nombre units of intervalle ("d" days, "m" calendar months, "n" minutes),
// returned on a whole second: the sum is split into its six fields (time to the nearest
// second) and rebuilt, so that 10:00 − 30 minutes is exactly the timestamp 09:30:00.
// Another code, or a result outside the years 100 to 9999, is error 5.
Date AjoutDate(const std::string& intervalle, double nombre, Date laDate);

}  // namespace QEL_Vimbo10
