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

namespace qel_saison {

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
inline constexpr Mots codeLangue{"fr", "en"};  // as a page and the JSON name the language
inline constexpr Mots saison{"Saison ", "Season "};
inline constexpr Mots enregistrementsHoraires{"enregistrements horaires", "hourly records"};
inline constexpr Mots enregistrementsJournaliers{"enregistrements journaliers", "daily records"};
inline constexpr Mots heuresParLaFin{"heures étiquetées par leur fin", "hours labelled by their end"};
inline constexpr Mots jourManquantStades{" manquant : les stades qui suivent peuvent venir un jour trop tard",
                                          " missing: stages after it may be late by a day"};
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
// the page and its charts
inline constexpr Mots début{"Début", "Start"};
inline constexpr Mots fin{"Fin", "End"};
inline constexpr Mots mouillure{"Mouillure", "Wetness"};
inline constexpr Mots températureMoyenne{"Température moyenne", "Mean temperature"};
inline constexpr Mots pluie{"Pluie", "Rain"};
inline constexpr Mots sévérité{"Sévérité", "Severity"};
inline constexpr Mots ascosporesÉjectées{"Ascospores éjectées", "Ascospores ejected"};
inline constexpr Mots aucunePériodeDInfection{"Aucune période d'infection.", "No infection period."};
inline constexpr Mots aprèsAscosporesNonListées{"après la fin de l'éjection des ascospores, non listées.", "after the season's ascospores were all ejected, not listed."};
inline constexpr Mots jour{"Jour", "Day"};
inline constexpr Mots classe{"Classe", "Class"};
inline constexpr Mots nonCommencé{"non commencé", "not started"};
inline constexpr Mots aucune{"aucune", "none"};
inline constexpr Mots horsClassesDuJour{"hors classes", "outside the classes"};
inline constexpr Mots échec{"échec : ", "failed: "};
inline constexpr Mots erreur{"erreur ", "error "};
inline constexpr Mots saisonDuModèle{"Saison du modèle : ", "Model season: "};
inline constexpr Mots modèleNonCréé{"Modèle non créé.", "Model not created."};
inline constexpr Mots aucuneValeurÀMontrer{"Aucune valeur à montrer.", "No value to show."};
inline constexpr Mots saisonDuTitre{"saison ", "season "};
inline constexpr Mots étatAu{"État au ", "As of "};
inline constexpr Mots joursObservés{"jours observés", "observed days"};
inline constexpr Mots heuresObservées{"heures observées", "observed hours"};
inline constexpr Mots pointVirgule{" ; ", "; "};
inline constexpr Mots heuresManquantes{"heures manquantes", "missing hours"};
inline constexpr Mots heuresRemplies{"heures remplies", "filled hours"};
inline constexpr Mots prévisionÀPartirDu{"prévision à partir du ", "forecast from "};
inline constexpr Mots heures{"heures", "hours"};
inline constexpr Mots pasDePrévision{"pas de prévision", "no forecast"};
inline constexpr Mots jourCivilParLaFin{"Heures étiquetées par leur fin : un jour civil va de 01:00 à 23:00 plus 00:00 du lendemain.", "Hours labelled by their end: a calendar day is 01:00 to 23:00 plus the next day's 00:00."};
inline constexpr Mots jourCivilParLeDébut{"Heures étiquetées par leur début : un jour civil va de 00:00 à 23:00.", "Hours labelled by their beginning: a calendar day is 00:00 to 23:00."};
inline constexpr Mots aujourdHui{"Aujourd'hui", "Today"};
// the page's overview of today
inline constexpr Mots météo{"Météo", "Weather"};
inline constexpr Mots aucuneDonnéeSemaine{"Aucune donnée ces 7 derniers jours.", "No data in the last 7 days."};
inline constexpr Mots maximumCourt{"Max.", "Max"};
inline constexpr Mots minimumCourt{"Min.", "Min"};
inline constexpr Mots heuresHumides{"Heures à 90 % d'humidité ou plus", "Hours at 90 % humidity or more"};
inline constexpr Mots aucuneInfectionNiPrévision{"Aucune période d'infection ces 7 derniers jours ni dans la prévision.", "No infection period in the last 7 days or the forecast."};
inline constexpr Mots stadeDeLArbre{"Stade de l'arbre", "Tree stage"};
inline constexpr Mots ascosporesRencontrées{"Ascospores rencontrées", "Ascospores met"};
inline constexpr Mots enCoursEnGras{"en cours", "ongoing"};
inline constexpr Mots mûres{" % mûres, ", " % mature, "};
inline constexpr Mots éjectées{" % éjectées", " % ejected"};
inline constexpr Mots asquesVides{" % d'asques vides", " % of asci empty"};
inline constexpr Mots ascosporesAu{"Ascospores au ", "Ascospores on "};
inline constexpr Mots finPrimaireSelon{"Saison des infections primaires terminée selon ", "Primary season over according to "};
inline constexpr Mots risque{"Risque", "Risk"};
inline constexpr Mots aucun{"aucun", "none"};
inline constexpr Mots aucunJourÀMontrer{"Aucun jour à montrer.", "No day to show."};
inline constexpr Mots prochainStade{"prochain stade : ", "next stage: "};
inline constexpr Mots parenthèsePointVirgule{") ; ", "); "};
inline constexpr Mots jusquIci{"jusqu'ici, encore ", "so far, "};
inline constexpr Mots resteÀFaire{"", " to go"};
inline constexpr Mots attenduLe{"attendu le ", "expected on "};
inline constexpr Mots etEncore{"… et ", "… and "};
inline constexpr Mots autres{" autres", " more"};
inline constexpr Mots àVenir{"À venir", "Coming next"};
// the index
inline constexpr Mots stations{"Stations", "Stations"};
inline constexpr Mots réseauDeStations{"Réseau de stations", "Station network"};
inline constexpr Mots pasDeRapport{"Pas de rapport : ", "No report: "};
// shared by the pages
inline constexpr Mots variante{"variante ", "variant "};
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

}  // namespace qel_saison
