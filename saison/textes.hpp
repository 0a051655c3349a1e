// The words of the reports in the user's language: topics, stage names of the BBCH scale, error
// numbers, dates and counts. Every visible text goes through here or through the class's own
// stage names, so that a page reads in one language.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/date.hpp"
#include "frame/enumerations.hpp"

namespace vimbo {

// A text in each language the reports speak.
struct Mots {
    const char* fr;
    const char* en;
};

// French by default, English on request.
struct Langue {
    bool anglais = false;
    const char* operator()(const char* fr, const char* en) const { return anglais ? en : fr; }
    const char* operator()(const Mots& m) const { return anglais ? m.en : m.fr; }
};

// The words of the terminal summary, the page, its charts and the index, each once.
namespace mots {
// clang-format off
// the summary
inline constexpr Mots saison{"Saison ", "Season "};
inline constexpr Mots enregistrementsHoraires{"enregistrements horaires", "hourly records"};
inline constexpr Mots enregistrementsJournaliers{"enregistrements journaliers", "daily records"};
inline constexpr Mots heuresParLaFin{"heures étiquetées par leur fin", "hours labelled by their end"};
inline constexpr Mots heuresParLeDébut{"heures étiquetées par leur début", "hours labelled by their beginning"};
inline constexpr Mots avertissement{"avertissement : ", "warning: "};
inline constexpr Mots horaire{", horaire", ", hourly"};
inline constexpr Mots journalier{", journalier", ", daily"};
inline constexpr Mots nonAtteint{"non atteint", "not reached"};
inline constexpr Mots horsClasses{"(hors classes)", "(outside the classes)"};
inline constexpr Mots aucuneValeur{"aucune valeur", "no value"};
inline constexpr Mots maximum{"maximum ", "maximum "};
inline constexpr Mots le{" le ", " on "};
inline constexpr Mots dernièreValeur{", dernière valeur ", ", last value "};
inline constexpr Mots enCours{"(en cours)", "(ongoing)"};
inline constexpr Mots prévu{"(prévu)", "(forecast)"};
inline constexpr Mots périodesInfection{"Périodes d'infection", "Infection periods"};
inline constexpr Mots heureParHeure{"Valeurs heure par heure", "Values hour by hour"};
inline constexpr Mots jourParJour{"Valeurs jour par jour", "Values day by day"};
inline constexpr Mots rapport{"Rapport : ", "Report: "};
inline constexpr Mots deuxPoints{" : ", ": "};
// the index
inline constexpr Mots rienÀSignaler{"rien à signaler", "nothing to report"};
inline constexpr Mots aucuneInfectionSemaine{"aucune période d'infection ces 7 derniers jours", "no infection period in the last 7 days"};
inline constexpr Mots saisonFinie{"saison terminée", "season over"};
inline constexpr Mots saisonÀVenir{"saison à venir", "season to come"};
// clang-format on
}  // namespace mots

std::string NomThème(QEL_Vimbo10::Thème t, const Langue& L);
// The anchor of a topic's section: "tavelure", "feu", …
const char* AncreThème(QEL_Vimbo10::Thème t);

// The stage of the pome-fruit BBCH scale (Meier 2001) a code falls in: "65 — full flowering".
std::string StadeBBCH(double code, const Langue& L);

// What an error number of the automation runtime says, in words ("subscript out of range").
std::string NomErreur(int32_t numéro, const Langue& L);

// "15 mai 2022" / "15 May 2022"; with the hour, "15 mai 2022 14:00".
std::string JourLisible(QEL_Vimbo10::Date d, const Langue& L);
std::string HeureLisible(QEL_Vimbo10::Date d, const Langue& L);
// The month's short name, for the axis of a chart.
std::string MoisCourt(int mois, const Langue& L);

// "1 jour", "3 jours" / "1 day", "3 days" (and the same for periods).
std::string Jours(std::size_t n, const Langue& L);
std::string Périodes(std::size_t n, const Langue& L);

// What a variant of a model changes, in one line: a computation beside another of its class
// (the combined scab engine's 1 and 2, cumulative or relative percentages), or a class beside
// others that read the same pest or stage another way (…DJ, …Pct); "" for a model without.
std::string DescriptionVariante(std::string_view classe, std::string_view méthode, const Langue& L);
// The fire blight scenario in use among `scénarios`, with each class above the lowest and its
// lower bound: "scenario 1 of 3 (--scenario): Intermediate risk from 300, …".
std::string ScénarioBrûlure(int n, int scénarios, const std::vector<std::pair<std::string, double>>& classes,
                            const Langue& L);
// Which variant the overview quotes: the first, and whether the second finds the same.
std::string TexteVariantes(bool accord, const Langue& L);
// A class whose season has not begun: "starts on 1 August 2022".
std::string CommenceLe(QEL_Vimbo10::Date d, const Langue& L);

// A number rounded to what it means: no decimal for whole values, one otherwise.
std::string Nombre(double v, int décimales = -1);
// v with `décimales` decimals as "%.*f" writes it, into b (330 characters are room for any
// double with 0 or 1 decimal); returns the end.
char* ÉcrireDécimales(char* b, double v, int décimales);

}  // namespace vimbo
