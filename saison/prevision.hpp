// A season as of a day, and the forecast days after it: observations after the day are set
// aside (a past season replayed as it looked that morning), and the hours of a forecast are
// joined after the last observation, marked so that everything derived from them is shown as
// forecast.
#pragma once

#include "saison/options.hpp"
#include "saison/station.hpp"

namespace qel_saison {

// Keeps the rows of the days up to `jour` (midnight of the as-of day), by the file's time basis.
// Throws ErreurEntrée when no row is left.
void CouperAu(Station& s, QEL_Vimbo10::Date jour, BaseHoraire base);

// Joins the forecast's rows after the station's last one: rows at or before it are dropped, with
// a note; a measurement the forecast lacks keeps its observed hours only (its column ends with
// them), with a note. The
// station's premièrePrévue then says where the forecast begins. Throws ErreurEntrée when the
// forecast has no row after the observations.
void JoindrePrévision(Station& s, const Station& prévision);

// The station a season runs on: the observations up to the as-of day, then the forecast.
void Préparer(Station& s, const Station* prévision, const OptionsSaison& opt);

}  // namespace qel_saison
