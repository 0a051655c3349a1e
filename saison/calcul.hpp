// The season of one station: every registered class run as a careful host would run it, from
// its own properties and type library only — season start and end, hourly or daily inputs by
// parameter name, by-value arguments from the host's settings — with the outputs collected
// against their dates, and the stage names and values used to label them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/registre.hpp"
#include "saison/options.hpp"
#include "saison/station.hpp"

namespace qel_saison {

// One computation method as it ran.
struct Calcul {
    const QEL_Vimbo10::DescriptionMembre* méthode = nullptr;
    bool horaire = false;
    // The date of each record: the input's hours or days, or, for a method that condenses hours
    // into days, the days it gives as an output.
    std::vector<QEL_Vimbo10::Date> dates;
    std::vector<std::string> entrées;                                  // the input parameters passed
    std::vector<std::pair<std::string, QEL_Vimbo10::Valeur>> sorties;  // outputs in parameter order
    QEL_Vimbo10::Statut statut;
    std::string nonLancé;  // why it was not run, if it was not
    bool Lancé() const { return nonLancé.empty(); }
};

struct Stades {
    std::vector<std::string> noms;
    std::vector<float> valeurs, max;  // max empty for a one-series table
    bool Fenêtres() const { return !max.empty(); }
};

struct ClasseSaison {
    const QEL_Vimbo10::DescriptionClasse* classe = nullptr;
    QEL_Vimbo10::Date début{}, fin{};
    std::optional<Stades> stades;
    std::vector<Calcul> calculs;
    std::string erreur;  // creation failure
};

struct Saison {
    const Station* station = nullptr;
    int année = 0;
    OptionsSaison options;
    std::vector<ClasseSaison> classes;
    QEL_Vimbo10::Date aujourdhui;                     // the as-of day, at midnight
    std::optional<QEL_Vimbo10::Date> débutPrévision;  // the first forecast hour

    // Whether a record comes from a forecast hour: an hour at or after the first, a day that
    // holds one.
    bool Prévu(QEL_Vimbo10::Date d, bool horaire) const;
};

// What the report says of a class that could not be created, and of a computation that did
// not run or failed; "" for one that was created or ran well.
std::string ÉtatClasse(const ClasseSaison& cs, bool anglais);
std::string ÉtatCalcul(const Calcul& c, bool anglais);

// The calendar start of a class, from its season properties; nothing for a class whose season
// starts at a date the host gives (a biofix).
struct DébutCalendrier {
    int16_t mois, jour, heure;
};
std::optional<DébutCalendrier> DébutDe(QEL_Vimbo10::ObjetAuto& o);

// The option that sets a by-value parameter the host passes itself (the report's language, the
// fire blight scenario), or nullptr for one the user gives as an argument.
const char* OptionHôte(std::string_view paramètre);

// The options that depend on the station's data: a season year with rows, biofix dates within
// the rows. Throws ErreurEntrée (CalculerSaison checks them first).
void VérifierAvecStation(const Station& s, const OptionsSaison& opt);

// The season years to run on a station: the one asked for (--year); else, when the rows reach
// into the orchard season (1 March to 31 October) of more than one year, each of those years
// in order, so that no class's window holds more than a year of hours; else the year with the
// most rows.
std::vector<int> AnnéesSaison(const Station& s, const OptionsSaison& o);

// Year `année`'s season on a station whose rows may reach beyond it: the station's notes of its
// gaps become those of the year's days alone, and when the observations go beyond the year its
// season is seen as of the year's last observed day (or the as-of day asked, if earlier). For a
// station of several seasons, and a season asked for by its year.
void LimiterÀLAnnée(Station& s, OptionsSaison& o, int année);

// Runs every registered class on the station. Never throws for a model's failure: each one
// is recorded with its status. jours: the station's days (Agréger with o.base), when the caller
// runs several seasons of one station and so aggregates them once; else they are made here.
Saison CalculerSaison(const Station& s, const OptionsSaison& o, const Journalier* jours = nullptr);

// A season in which not one computation runs is no season: the fault names the station's
// quantities and the first computation's reason. Throws ErreurEntrée.
void RefuserSiRienNeTourne(const Saison& saison);

}  // namespace qel_saison
