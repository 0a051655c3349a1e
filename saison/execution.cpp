/*
 * Chains reading, preparing and computing for one station; each function here builds on the one
 * before it, and a failure at any step leaves as an exception.
 */
#include "saison/execution.hpp"

#include <optional>

#include "saison/arret.hpp"
#include "saison/entree.hpp"
#include "saison/prevision.hpp"

namespace qel_saison {

Station LireSource(const SourceStation& source, const OptionsEntrée& o) {
    Station s =
        source.fichiers.empty() ? StationDepuisColonnes(source.colonnes, o) : LireEntrée(source.fichiers, o);
    s.avertissements.insert(s.avertissements.end(), source.avertissements.begin(),
                            source.avertissements.end());
    return s;
}

Station StationPréparée(const SourceStation& source, const SourceStation* prévision, const OptionsSaison& opt,
                        Étape* étape) {
    Étape ici = Étape::Lecture;
    // Bound to a local when the caller passes no étape, so the steps below assign without testing
    // for null.
    Étape& où = étape ? *étape : ici;
    où = Étape::Lecture;
    Station s = LireSource(source, opt.entrée);
    où = Étape::LecturePrévision;
    const std::optional<Station> p =
        prévision ? std::optional(LireSource(*prévision, opt.entrée)) : std::nullopt;
    VérifierArrêt();
    où = Étape::Préparation;
    Préparer(s, p ? &*p : nullptr, opt);
    VérifierArrêt();
    return s;
}

Saison ExécuterSaison(const SourceStation& source, const SourceStation* prévision, const OptionsSaison& opt,
                      Station& station, Étape* étape) {
    // Filled before the computation because the season refers to it: the caller must keep station
    // alive as long as the result. If preparation throws, station keeps its former value.
    station = StationPréparée(source, prévision, opt, étape);
    if (étape) *étape = Étape::Calcul;
    Saison saison = CalculerSaison(station, opt);
    VérifierArrêt();
    return saison;
}

}  // namespace qel_saison
