// The headline results of a season, worked out once for every place that shows them: the
// report's summary and station index, and the headline table of many stations (one row per
// station, one column per headline). A computation of a class with stages is read on its first
// numeric output with one element per record:
//   - an output that never goes down (degree-days, cumulative hours, a generation curve): the
//     date each stage is first reached and, for a stage that is a window, the date its upper
//     end is;
//   - any other (a risk, an infection value, an activity rate): the days whose highest value
//     falls in each stage's band, and the days outside every band;
//   - a details computation that lists periods: the periods per severity, the severity of a
//     period being the stage its infection value falls in, and the periods in all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "saison/analyse.hpp"
#include "saison/calcul.hpp"
#include "saison/lot.hpp"

namespace qel_saison {

// The days of a per-record series in each stage's band, one count per stage and then the days in
// none; an hourly series is read by the maximum of each of its days, its hours folded into days
// by the file's labelling, as the daily aggregation folds them.
std::vector<std::size_t> JoursParClasse(const Calcul& c, const std::vector<double>& v, const Stades& st,
                                        BaseHoraire base);

enum class GenreTitre {
    Date,      // the date a stage is first reached
    Fin,       // the date a window's upper end is first reached
    Jours,     // the days in a band (or in none)
    Périodes,  // the periods of a severity (or in all)
};

// One headline, named "CLASS.METHOD:LABEL:GENRE" (date, fin, jours, périodes). The label is the
// stage's name in the season's language, numbered " (2)", " (3)" where a name repeats within
// the table; the days in no band are labelled "(hors classes)" / "(outside the classes)", and
// the periods in all have no label ("CLASS.METHOD:périodes").
struct ColonneTitre {
    std::string classe, méthode, étiquette;
    GenreTitre genre = GenreTitre::Date;
    std::string Nom() const;
    bool operator==(const ColonneTitre&) const = default;
};
// The column a name names; nothing for a name not of that form.
std::optional<ColonneTitre> ColonneDepuisNom(std::string_view nom);

// A headline's value: a date (none: not reached) or a count (none: not computed).
struct ValeurTitre {
    std::optional<QEL_Vimbo10::Date> date;
    std::optional<int64_t> nombre;
};

// The headlines the report gives of a season: those of every computation that ran well, in the
// report's order, each read as its outputs say (a series that never went down by its stage
// dates, another by its days per band).
std::vector<ColonneTitre> ColonnesTitres(const Saison& s);
// The values of the given headlines, whichever the season's own reading: a column of a class,
// computation or stage the season lacks, or of a computation that did not run well, has none.
std::vector<ValeurTitre> ValeursTitres(const Saison& s, const std::vector<ColonneTitre>& colonnes);

// Every headline a season with these options may give, whatever the station's data: each
// computation of a class with stages read both ways (its stage dates and its days per band,
// since which reading the report shows depends on the data), and a details computation by its
// periods. The list is made from the registry and the classes' stages, in the report's order,
// so that tables of many stations or cells have the same columns whichever ran first.
std::vector<ColonneTitre> TitresPossibles(const OptionsSaison& opt);

// ---- Headlines of many stations -------------------------------------------------------------

// One station's row of the headline table.
struct LigneTitres {
    BilanStation::Issue issue = BilanStation::Issue::Succès;
    std::string station;                      // its name; "" for columns held in memory
    std::string erreur;                       // why there are no headlines, or which computations failed
    std::vector<std::string> avertissements;  // the station's warnings and computations not run
    std::vector<ColonneTitre> colonnes;       // its own headlines, when no columns were asked for
    std::vector<ValeurTitre> valeurs;         // one per column asked for, or per its own
};

// The station at an index of a batch: read from its file or built from its columns. It may
// throw as LireStation does; another exception is that station's failure too.
using LectureStation = std::function<Station(std::size_t)>;

// The headline rows of n stations run on `jobs` threads (0: one per core), in their order: with
// `colonnes`, the values of those headlines for every station; without, each station's own. A
// station's failure, whatever it is, is its row's.
std::vector<LigneTitres> TitresLot(std::size_t n, const LectureStation& lire, const OptionsSaison& opt,
                                   const std::vector<ColonneTitre>* colonnes, unsigned jobs);

}  // namespace qel_saison
