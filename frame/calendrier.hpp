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
// The day of the year of day after day of a series: the year is worked out again only for a
// day outside the last one met.
class JoursDeLAnnée {
  public:
    int16_t operator()(int64_t jours) noexcept {
        if (jours < premier_ || jours >= fin_) [[unlikely]] {
            année_ = calendrier::DepuisJours(jours).année;
            premier_ = calendrier::JoursDepuisOrigine(année_, 1);
            fin_ = calendrier::JoursDepuisOrigine(année_ + 1, 1);
        }
        return static_cast<int16_t>(jours - premier_ + 1);
    }
    // The year of the last day asked.
    int32_t Année() const noexcept { return année_; }

  private:
    int64_t premier_ = 1, fin_ = 1;  // the days of that year, none at first
    int32_t année_ = 0;
};

inline int16_t JourJulien(Date laDate) {
    return JourJulien(calendrier::Arrondir(laDate).jours);
}

// laDate moved by nombre units of intervalle ("d" days, "m" calendar months, "n" minutes),
// returned on a whole second: the sum is split into its six fields (time to the nearest
// second) and rebuilt, so that 10:00 − 30 minutes is exactly the timestamp 09:30:00.
// Another code, or a result outside the years 100 to 9999, is error 5.
Date AjoutDate(const std::string& intervalle, double nombre, Date laDate);

}  // namespace QEL_Vimbo10
