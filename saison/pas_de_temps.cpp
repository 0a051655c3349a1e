// The time step of a station found from its timestamps, sub-hourly rows gathered into hours,
// one temperature per hour taken as the hour's extremes, gaps filled only as asked, and the
// station the models take.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "saison/quantites.hpp"
#include "saison/releves.hpp"

namespace qel_saison {

using namespace QEL_Vimbo10;

namespace {

// Marks a missing value in every column. NaN differs from itself, so it is looked for with
// std::isnan or v != v, not with ==.
constexpr float manque = std::numeric_limits<float>::quiet_NaN();

// Division rounded down, where C++ rounds towards zero: divBas(-1, 3600) is -1, not 0. Instants
// before 1970 thus fall in the right hour and day. Written as -divBas(-a, b), it rounds up.
int64_t divBas(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Words a duration in the largest unit that divides it: 3600 gives "1 hour", 5400 gives "90
// minutes".
std::string durée(int64_t s, bool fr = false) {
    const auto n = [](int64_t v, const char* unité) {
        return std::to_string(v) + " " + unité + (v == 1 ? "" : "s");
    };
    if (s % 86400 == 0) return n(s / 86400, fr ? "jour" : "day");
    if (s % 3600 == 0) return n(s / 3600, fr ? "heure" : "hour");
    if (s % 60 == 0) return n(s / 60, "minute");
    return n(s, fr ? "seconde" : "second");
}

// Takes a day, an hour, or whole minutes that divide the hour: 1200 s passes, 420 s does not (3600
// % 420 is 240). p must be positive, since the last test divides by it.
bool pasAdmis(int64_t p) {
    return p == 86400 || p == 3600 || (p < 3600 && p % 60 == 0 && 3600 % p == 0);
}

// Whether a time is in the night of a Sunday (midnight to 04:00), when clocks change.
bool nuitDeDimanche(int64_t t) {
    const int64_t jours = divBas(t, 86400);
    return (jours % 7 + 7 + 4) % 7 == 0 && t - jours * 86400 < 4 * 3600;
}

// The step of the rows: the most frequent difference between neighbours (the shorter one
// on a tie). Rows off its grid, and a run of rows at another step, are faults.
int64_t pasDeTemps(const Relevés& r) {
    const std::size_t n = r.n();
    // A single row has no neighbour to measure from; it is taken as hourly.
    if (n < 2) return 3600;
    // counted in a short list (a station file has few distinct differences), or, past a few
    // dozen of them, from the sorted differences
    std::vector<std::pair<int64_t, std::size_t>> comptes;
    // Stops at the 33rd distinct difference, since searching the list for each row would become
    // slow. The partial counts are then thrown away and made again below.
    for (std::size_t i = 1; i < n && comptes.size() <= 32; ++i) {
        const int64_t d = r.secondes[i] - r.secondes[i - 1];
        auto c = std::find_if(comptes.begin(), comptes.end(), [&](const auto& x) { return x.first == d; });
        if (c == comptes.end())
            comptes.emplace_back(d, 1);
        else
            ++c->second;
    }
    if (comptes.size() > 32) {
        std::vector<int64_t> d(n - 1);
        for (std::size_t i = 1; i < n; ++i) d[i - 1] = r.secondes[i] - r.secondes[i - 1];
        std::sort(d.begin(), d.end());
        comptes.clear();
        // Equal differences are neighbours after the sort, so comparing with the last entry is
        // enough to count them.
        for (int64_t x : d)
            if (comptes.empty() || comptes.back().first != x)
                comptes.emplace_back(x, 1);
            else
                ++comptes.back().second;
    }
    // With equal counts the longer difference ranks lower, so the shorter one wins: five gaps of
    // 3600 s and five of 7200 s give 3600.
    const auto mode = std::max_element(comptes.begin(), comptes.end(), [](const auto& a, const auto& b) {
        return a.second < b.second || (a.second == b.second && a.first > b.first);
    });
    // a few rows with gaps between them: the longest step that divides their distance
    int64_t pas = mode->first;
    // The list holds the steps pasAdmis takes, longest first, so the first divisor found is the
    // longest. Rows mostly 10800 s apart are read as hourly with gaps; rows 5400 s apart as
    // half-hourly.
    if (!pasAdmis(pas))
        for (int64_t p : {int64_t{86400}, int64_t{3600}, int64_t{1800}, int64_t{1200}, int64_t{900},
                          int64_t{720}, int64_t{600}, int64_t{360}, int64_t{300}, int64_t{240}, int64_t{180},
                          int64_t{120}, int64_t{60}})
            if (pas > p && pas % p == 0) {
                pas = p;
                break;
            }
    const auto écart = [&](std::size_t i) { return r.secondes[i] - r.secondes[i - 1]; };
    if (!pasAdmis(pas)) {
        // The mode is one of the differences counted, so the search ends at a row; the fault names
        // the first one with that difference.
        std::size_t i = 1;
        while (écart(i) != mode->first) ++i;
        r.Faute(i, "rows " + durée(mode->first) +
                       " apart: a station's rows are 1 to 30 minutes apart (a whole divisor of the hour), "
                       "an hour or a day");
    }
    for (std::size_t i = 0; i < n; ++i) {
        const int64_t t = r.secondes[i];
        // Sub-hourly rows must sit on whole multiples of the step because horaires sorts them into
        // hours. Hourly rows are not gathered, so a file read at half past each hour passes.
        if (pas < 3600 && t % pas != 0)
            r.Faute(i, "timestamp " + TexteSecondes(t) + " is off the file's grid of " + durée(pas) +
                           " (rows at whole multiples of " + durée(pas) + " past the hour)");
        if (i == 0) continue;
        const int64_t d = écart(i);
        if (d == pas) continue;  // the usual row, without a division
        // Any other distance must be a whole number of steps; the counts of missing steps in
        // Terminer divide by the step and rely on it.
        if (d % pas != 0)
            r.Faute(i, "timestamp " + TexteSecondes(t) + " is off the file's time step of " + durée(pas) +
                           " (the row before is " + TexteSecondes(r.secondes[i - 1]) + ")");
        // A longer distance can be a plain gap, so it takes three in a row, equal and themselves a
        // possible step, to call it a change of step: in a 15-minute file, one jump of an hour
        // passes and three consecutive ones do not.
        if (d != pas && pasAdmis(d) && i + 2 < n && écart(i + 1) == d && écart(i + 2) == d)
            r.Faute(i, "rows " + durée(d) + " apart from here on, " + durée(pas) +
                           " elsewhere: a station file has one time step");
    }
    return pas;
}

// The quantity an hour's rain start is, found from its sub-intervals' rain.
std::string_view nomDébutPluie() {
    for (const QuantitéStation& q : QuantitésStation())
        if (q.heure == Réunion::DébutPluie) return q.nom;
    return {};
}

// hhmm of an instant
float hhmm(int64_t t) {
    // Seconds since midnight, then hours times 100 plus minutes: 14:45 is 53100 s, which gives
    // 1400 + 45 = 1445.
    const int64_t s = t - divBas(t, 86400) * 86400;
    return static_cast<float>(s / 3600 * 100 + s / 60 % 60);
}

// Sub-hourly rows gathered into hours, each hour labelled as the file labels its rows: an hour
// with fewer than half of its sub-intervals is missing.
Relevés horaires(Relevés r, int64_t pas, BaseHoraire base) {
    const bool fin = base == BaseHoraire::FinDHeure;
    const std::size_t n = r.n(), k = static_cast<std::size_t>(3600 / pas);
    Relevés h;
    h.avertissements = std::move(r.avertissements);
    h.site = std::move(r.site);
    h.heureNormale = r.heureNormale;
    h.nom = std::move(r.nom);
    h.fichiers = std::move(r.fichiers);
    h.colonneDate = r.colonneDate;
    h.nomColonneDate = r.nomColonneDate;
    h.aCodeDonnée = r.aCodeDonnée;
    const auto colonne = [&](const char* nom) -> const std::vector<float>* {
        auto c = r.mesures.find(nom);
        return c == r.mesures.end() ? nullptr : &c->second;
    };
    const auto* moy = colonne("températureMoyAir");
    const auto* max = colonne("températureMaxAir");
    const auto* min = colonne("températureMinAir");
    const auto* pluie = colonne("précipitations");
    const bool seule = moy && !max && !min;
    struct Sortie {
        const std::vector<float>* v;
        Réunion mode;
        std::vector<float>* sortie;
    };
    std::vector<Sortie> sorties;
    for (const auto& [nom, v] : r.mesures) {
        const QuantitéStation* q = QuantitéStationDe(nom);
        const Réunion m = q ? q->heure : Réunion::Moyenne;
        if (m != Réunion::DébutPluie) sorties.push_back({&v, m, &h.mesures[nom]});
    }
    if (seule) {
        sorties.push_back({moy, Réunion::Maximum, &h.mesures["températureMaxAir"]});
        sorties.push_back({moy, Réunion::Minimum, &h.mesures["températureMinAir"]});
    }
    // the rain start found again from the sub-intervals' rain
    if (pluie) sorties.push_back({pluie, Réunion::DébutPluie, &h.mesures[std::string(nomDébutPluie())]});
    std::size_t heures = 0;
    for (std::size_t a = 0; a < n;) {
        const int64_t t = r.secondes[a];
        const int64_t étiquette = fin ? -divBas(-t, 3600) * 3600 : divBas(t, 3600) * 3600;
        std::size_t b = a + 1;
        while (b < n &&
               (fin ? -divBas(-r.secondes[b], 3600) : divBas(r.secondes[b], 3600)) * 3600 == étiquette)
            ++b;
        ++heures;
        h.secondes.push_back(étiquette);
        h.dateHeure.push_back(DateDeSecondes(étiquette));
        h.fichier.push_back(r.fichier[a]);
        h.ligne.push_back(r.ligne[a]);
        std::string code;
        for (std::size_t i = a; i < b && code.empty(); ++i) code = r.codeDonnée[i];
        h.codeDonnée.push_back(std::move(code));
        for (auto& s : sorties) {
            double cumul = s.mode == Réunion::Maximum ? -1e30 : s.mode == Réunion::Minimum ? 1e30 : 0.0;
            std::size_t c = 0;
            float début = hhmm(étiquette);
            bool pluieVue = false;
            for (std::size_t i = a; i < b; ++i) {
                const float x = (*s.v)[i];
                if (std::isnan(x)) continue;
                ++c;
                switch (s.mode) {
                    case Réunion::Maximum:
                        cumul = std::max<double>(cumul, x);
                        break;
                    case Réunion::Minimum:
                        cumul = std::min<double>(cumul, x);
                        break;
                    case Réunion::DébutPluie:
                        // the start of the first sub-interval with rain
                        if (x > 0 && !pluieVue) {
                            pluieVue = true;
                            début = hhmm(fin ? r.secondes[i] - pas : r.secondes[i]);
                        }
                        break;
                    default:
                        cumul += x;
                }
            }
            float v = manque;
            if (2 * c >= k) {
                v = s.mode == Réunion::Moyenne      ? static_cast<float>(cumul / static_cast<double>(c))
                    : s.mode == Réunion::DébutPluie ? début
                                                    : static_cast<float>(cumul);
            }
            s.sortie->push_back(v);
        }
        a = b;
    }
    h.avertissements.push_back({std::to_string(n) + " lignes à " + durée(pas, true) +
                                    " d'intervalle réunies en " + std::to_string(heures) + " heures",
                                std::to_string(n) + " rows " + durée(pas) + " apart gathered into " +
                                    std::to_string(heures) + " hours"});
    if (seule)
        h.avertissements.push_back(
            {"températureMaxAir et températureMinAir sont les extrêmes des relevés de " + durée(pas, true) +
                 " de l'unique colonne de température",
             "températureMaxAir and températureMinAir are the extremes of the " + durée(pas) +
                 " readings of the one temperature column"});
    return h;
}

// True if at least one column has no value in row i.
bool estManquant(const Relevés& r, std::size_t i) {
    for (const auto& [nom, v] : r.mesures)
        if (std::isnan(v[i])) return true;
    return false;
}

}  // namespace

Relevés Joindre(std::vector<Relevés> parties, bool fuseauDonné) {
    if (parties.size() == 1) return std::move(parties.front());
    std::stable_sort(parties.begin(), parties.end(), [](const Relevés& a, const Relevés& b) {
        return a.secondes.front() < b.secondes.front();
    });
    Relevés r;
    r.heureNormale = true;
    r.nom = parties.front().nom;
    r.site = parties.front().site;
    r.colonneDate = parties.front().colonneDate;
    std::size_t n = 0;
    for (const auto& p : parties) {
        n += p.n();
        for (const auto& [nom, v] : p.mesures) r.mesures[nom];
        r.aCodeDonnée |= p.aCodeDonnée;
        r.heureNormale &= p.heureNormale;
    }
    r.secondes.reserve(n);
    r.dateHeure.reserve(n);
    for (auto& p : parties) {
        const std::size_t début = r.n();
        // Two exports of one station often share their first or last hours: rows of a time the
        // periods before already hold are left out when every value is the same, and refused
        // when one differs (which of the two is right, nobody can say).
        std::size_t saut = 0;
        for (; début > 0 && saut < p.n() && p.secondes[saut] <= r.secondes.back(); ++saut) {
            const auto j = std::lower_bound(r.secondes.begin(), r.secondes.end(), p.secondes[saut]);
            if (j == r.secondes.end() || *j != p.secondes[saut]) break;  // not a shared hour: out of order
            const auto k = static_cast<std::size_t>(j - r.secondes.begin());
            for (const auto& [nom, v] : r.mesures) {
                const auto c = p.mesures.find(nom);
                const float x = c == p.mesures.end() ? manque : c->second[saut];
                if (x == v[k] || (std::isnan(x) && std::isnan(v[k]))) continue;
                char a[32], b[32];
                std::snprintf(a, sizeof a, "%g", static_cast<double>(v[k]));
                std::snprintf(b, sizeof b, "%g", static_cast<double>(x));
                p.Faute(saut, "the files overlap with different values: " + TexteSecondes(p.secondes[saut]) +
                                  " is also in " + r.fichiers[r.fichier[k]] + " (line " +
                                  std::to_string(r.ligne[k]) + "), " + nom + " " + a + " there and " + b +
                                  " here");
            }
        }
        const auto décalageFichier = static_cast<uint32_t>(r.fichiers.size());
        const auto depuis = [&](auto& v) { return v.begin() + static_cast<std::ptrdiff_t>(saut); };
        r.secondes.insert(r.secondes.end(), depuis(p.secondes), p.secondes.end());
        r.dateHeure.insert(r.dateHeure.end(), depuis(p.dateHeure), p.dateHeure.end());
        r.codeDonnée.insert(r.codeDonnée.end(), depuis(p.codeDonnée), p.codeDonnée.end());
        r.ligne.insert(r.ligne.end(), depuis(p.ligne), p.ligne.end());
        for (std::size_t k = saut; k < p.fichier.size(); ++k)
            r.fichier.push_back(p.fichier[k] + décalageFichier);
        r.fichiers.insert(r.fichiers.end(), p.fichiers.begin(), p.fichiers.end());
        for (auto& [nom, v] : r.mesures) {
            auto c = p.mesures.find(nom);
            if (c == p.mesures.end())
                v.resize(v.size() + p.n() - saut, manque);
            else
                v.insert(v.end(), depuis(c->second), c->second.end());
        }
        for (auto& a : p.avertissements) r.avertissements.push_back(std::move(a));
        if (début > 0 && début < r.n()) VérifierOrdre(r, début, fuseauDonné);
    }
    return r;
}

namespace {

// A column without any value counts as absent.
void retirerColonnesVides(Relevés& r) {
    for (auto c = r.mesures.begin(); c != r.mesures.end();)
        c = std::all_of(c->second.begin(), c->second.end(), [](float x) { return std::isnan(x); })
                ? r.mesures.erase(c)
                : std::next(c);
}

// A clock springing forward to daylight-saving time skips an hour in the night of a Sunday, and
// one falling back repeats an hour in autumn: only the two together tell a local clock, and the
// repeated hour is refused as rows out of order (VérifierOrdre). A lone missing hour is a gap like
// any other, whatever night it falls in: a file on standard time may lack that hour, and
// convert's own output, on standard time, lacks it where the local file kept one reading of the
// repeated hour. Where the gap is exactly the hour a common zone's clock skips, the note to put
// beside the missing hours says so.
std::optional<Avertissement> heureSautée(const Relevés& r, const OptionsEntrée& o, int64_t pas) {
    if (r.heureNormale || !o.fuseau.empty() || pas > 3600) return std::nullopt;
    for (std::size_t i = 1; i < r.n(); ++i) {
        const int64_t avant = r.secondes[i - 1];
        if (r.secondes[i] - avant != pas + 3600 || !nuitDeDimanche(avant + pas)) continue;
        const std::string zone = ZoneSautantLHeure(avant + pas, pas);
        if (zone.empty()) continue;
        const std::string heure = TexteSecondes(r.secondes[i]).substr(0, 16);
        return Avertissement{
            "l'heure manquante avant " + heure +
                " est celle que saute une horloge passant à l'heure d'été (comme celle de " + zone +
                ") : " + NomOption(o.interface, Option::Fuseau, "ZONE") + " lit un fichier à l'heure locale",
            "the hour missing before " + heure +
                " is the one a clock springing forward to daylight-saving time skips (as that of " + zone +
                " does): " + NomOption(o.interface, Option::Fuseau, "ZONE") +
                " reads a file on a local clock"};
    }
    return std::nullopt;
}

// A station with one temperature for each step: that temperature is also the step's maximum
// and minimum.
void extrêmesDeLaTempérature(Relevés& r, bool journalier) {
    if (!r.mesures.count("températureMoyAir") || r.mesures.count("températureMaxAir") ||
        r.mesures.count("températureMinAir"))
        return;
    const auto& moy = r.mesures.at("températureMoyAir");
    r.mesures.emplace("températureMaxAir", moy);
    r.mesures.emplace("températureMinAir", moy);
    r.avertissements.push_back(
        {std::string("températureMaxAir et températureMinAir prises de températureMoyAir, l'unique "
                     "température de chaque ") +
             (journalier ? "jour" : "heure"),
         std::string("températureMaxAir and températureMinAir taken from "
                     "températureMoyAir, the one temperature of each ") +
             (journalier ? "day" : "hour")});
}

// Hourly rain without its start: an ordinary export records how much fell in the hour, not
// when it began. The hour's own stamp as hhmm (its hour × 100) is what the wetness models read
// as "the rain began in the middle of the hour", so each hour takes it, and the notes say so.
bool débutPluieDeLHeure(Relevés& r) {
    const std::string nom(nomDébutPluie());
    if (!r.mesures.count("précipitations") || r.mesures.count(nom)) return false;
    std::vector<float> début(r.n());
    for (std::size_t i = 0; i < r.n(); ++i) début[i] = hhmm(r.secondes[i]);
    r.mesures.emplace(nom, std::move(début));
    r.avertissements.push_back(
        {"début de la pluie non relevé : pris au milieu de l'heure (" + nom +
             " est l'heure de la ligne × 100)",
         "rain start not recorded: taken as mid-hour (" + nom + " is the row's hour × 100)"});
    return true;
}

// The value that fills step k of a run of missing steps a to b − 1 of a quantity, between its
// values at a − 1 and b.
float comblement(const std::string& nom, const std::vector<float>& g, const std::vector<int64_t>& temps,
                 std::size_t a, std::size_t b, std::size_t k) {
    const QuantitéStation* q = QuantitéStationDe(nom);
    switch (q ? q->comblement : Comblement::Interpolation) {
        case Comblement::Zéro:
            return 0.0f;
        case Comblement::HeureDuPas:
            return hhmm(temps[k]);
        case Comblement::Interpolation:
            break;
    }
    const double f = static_cast<double>(k - a + 1) / static_cast<double>(b - a + 1);
    return static_cast<float>(g[a - 1] + (g[b] - g[a - 1]) * f);
}

// Gaps filled as asked: each quantity's runs of at most N missing steps between two values, the
// steps filled marked E in codeDonnée.
Relevés combler(Relevés r, int64_t pas, const OptionsEntrée& o, bool journalier) {
    const char* unité = journalier ? "day" : "hour";
    // The rows and the missing steps of the gaps short enough to fill; a longer gap is a break
    // that no run of missing values crosses.
    std::vector<int64_t> temps;
    std::vector<std::size_t> place;
    std::vector<bool> rupture;
    for (std::size_t i = 0; i < r.n(); ++i) {
        const int64_t manquants = i ? (r.secondes[i] - r.secondes[i - 1]) / pas - 1 : 0;
        if (manquants <= o.combler)
            for (int64_t k = 1; k <= manquants; ++k) {
                temps.push_back(r.secondes[i - 1] + k * pas);
                place.push_back(SIZE_MAX);
                rupture.push_back(false);
            }
        temps.push_back(r.secondes[i]);
        place.push_back(i);
        rupture.push_back(manquants > o.combler);
    }
    const std::size_t N = temps.size();
    std::vector<bool> comblé(N, false);
    std::map<std::string, std::vector<float>> grille;
    for (auto& [nom, v] : r.mesures) {
        std::vector<float> g(N, manque);
        for (std::size_t k = 0; k < N; ++k)
            if (place[k] != SIZE_MAX) g[k] = v[place[k]];
        for (std::size_t a = 0; a < N;) {
            if (!std::isnan(g[a])) {
                ++a;
                continue;
            }
            std::size_t b = a;
            while (b < N && std::isnan(g[b])) ++b;
            bool bornée = a > 0 && b < N && b - a <= static_cast<std::size_t>(o.combler);
            for (std::size_t k = a; bornée && k <= b; ++k) bornée = !rupture[k];
            if (bornée) {
                for (std::size_t k = a; k < b; ++k) {
                    g[k] = comblement(nom, g, temps, a, b, k);
                    comblé[k] = true;
                }
            }
            a = b;
        }
        grille.emplace(nom, std::move(g));
    }
    // a mean filled beside an observed extreme stays between the extremes
    if (grille.count("températureMoyAir") && grille.count("températureMaxAir") &&
        grille.count("températureMinAir")) {
        auto &moy = grille["températureMoyAir"], &max = grille["températureMaxAir"],
             &min = grille["températureMinAir"];
        for (std::size_t k = 0; k < N; ++k)
            if (comblé[k]) {
                max[k] = std::max(max[k], moy[k]);
                min[k] = std::min(min[k], moy[k]);
            }
    }
    Relevés g;
    g.mesures = std::move(grille);
    g.secondes.resize(N);
    g.dateHeure.resize(N);
    g.codeDonnée.resize(N);
    g.ligne.resize(N);
    g.fichier.resize(N);
    std::size_t remplies = 0;
    for (std::size_t k = 0; k < N; ++k) {
        g.secondes[k] = temps[k];
        if (place[k] != SIZE_MAX) {
            g.dateHeure[k] = r.dateHeure[place[k]];
            g.codeDonnée[k] = std::move(r.codeDonnée[place[k]]);
            g.ligne[k] = r.ligne[place[k]];
            g.fichier[k] = r.fichier[place[k]];
        } else {
            g.dateHeure[k] = DateDeSecondes(g.secondes[k]);
        }
        if (comblé[k] && !estManquant(g, k)) {
            g.codeDonnée[k] = "E";
            ++remplies;
        }
    }
    g.avertissements = std::move(r.avertissements);
    g.site = std::move(r.site);
    g.nom = std::move(r.nom);
    g.fichiers = std::move(r.fichiers);
    g.aCodeDonnée = r.aCodeDonnée || remplies > 0;
    if (remplies)
        g.avertissements.push_back({std::to_string(remplies) + (journalier ? " jour(s)" : " heure(s)") +
                                        " remplie(s) par " +
                                        NomOption(o.interface, Option::Combler, std::to_string(o.combler)) +
                                        ", marquée(s) E dans codeDonnée",
                                    std::to_string(remplies) + " " + unité + "(s) filled by " +
                                        NomOption(o.interface, Option::Combler, std::to_string(o.combler)) +
                                        ", marked E in codeDonnée"});
    // the rows that are neither read nor filled are no rows
    std::vector<bool> garder(N);
    for (std::size_t k = 0; k < N; ++k) garder[k] = place[k] != SIZE_MAX || !estManquant(g, k);
    std::size_t m = 0;
    for (std::size_t k = 0; k < N; ++k)
        if (garder[k]) {
            g.secondes[m] = g.secondes[k];
            g.dateHeure[m] = g.dateHeure[k];
            if (m != k) g.codeDonnée[m] = std::move(g.codeDonnée[k]);
            g.ligne[m] = g.ligne[k];
            g.fichier[m] = g.fichier[k];
            for (auto& [nom, v] : g.mesures) v[m] = v[k];
            ++m;
        }
    g.secondes.resize(m);
    g.dateHeure.resize(m);
    g.codeDonnée.resize(m);
    g.ligne.resize(m);
    g.fichier.resize(m);
    for (auto& [nom, v] : g.mesures) v.resize(m);
    return g;
}

// Rows with a missing value are left out: their hours are gaps, noted by noterLesTrous. The
// station of the rows kept, and their instants in secondes.
Station sansLignesManquantes(Relevés r, const OptionsEntrée& o, int64_t pas, bool journalier,
                             std::vector<int64_t>& secondes) {
    const char* unité = journalier ? "day" : "hour";
    // the rows with a NaN in any column
    std::vector<uint32_t> manquant(r.n(), 0);
    for (const auto& [nom, v] : r.mesures)
        for (std::size_t i = 0; i < r.n(); ++i) manquant[i] |= v[i] != v[i];
    const auto sansValeur = static_cast<std::size_t>(std::count(manquant.begin(), manquant.end(), 1));
    Station s;
    s.fichier = r.fichiers.empty() ? "" : r.fichiers.front();
    s.nom = std::move(r.nom);
    s.site = std::move(r.site);
    s.pas = static_cast<int>(pas / 60);
    s.aCodeDonnée = r.aCodeDonnée;
    s.avertissements = std::move(r.avertissements);
    if (sansValeur == 0) {
        s.dateHeure = std::move(r.dateHeure);
        s.mesures = std::move(r.mesures);
        s.codeDonnée = std::move(r.codeDonnée);
        secondes = std::move(r.secondes);
    } else {
        for (const auto& [nom, v] : r.mesures) s.mesures[nom];
        for (std::size_t i = 0; i < r.n(); ++i) {
            if (manquant[i]) continue;
            s.dateHeure.push_back(r.dateHeure[i]);
            s.codeDonnée.push_back(std::move(r.codeDonnée[i]));
            secondes.push_back(r.secondes[i]);
            for (auto& [nom, v] : s.mesures) v.push_back(r.mesures.at(nom)[i]);
        }
        s.avertissements.push_back(
            {std::to_string(sansValeur) + (journalier ? " jour(s)" : " heure(s)") +
                 " à valeur manquante écartée(s)" +
                 (o.combler ? ""
                            : " (" + NomOption(o.interface, Option::Combler, "N") +
                                  " comble les suites d'au plus N)"),
             std::to_string(sansValeur) + " " + unité + "(s) with a missing value left out" +
                 (o.combler
                      ? ""
                      : " (" + NomOption(o.interface, Option::Combler, "N") + " fills runs of up to N)")});
        if (s.dateHeure.empty()) r.Faute(0, "no row with all its values");
    }
    s.codeDonnée.resize(s.dateHeure.size());
    return s;
}

// Missing steps: a warning listing each gap as its missing steps (the first and the last, and
// how many), and, for hourly rows, the calendar days of which no hour is left (a degree-day total
// over them is short, and the stages after them late). The models treat a missing hour in their
// own way.
// Only the steps labelled from `depuis` up to before `fin` are told.
void noterLesTrous(Station& s, const std::vector<int64_t>& secondes, int64_t pas, bool journalier,
                   BaseHoraire base, int64_t depuis = std::numeric_limits<int64_t>::min(),
                   int64_t fin = std::numeric_limits<int64_t>::max()) {
    std::string fr, en;
    std::size_t manquantes = 0, trous = 0;
    const std::size_t largeur = journalier ? 10 : 16;
    for (std::size_t i = 1; i < secondes.size(); ++i) {
        const int64_t d = secondes[i] - secondes[i - 1];
        if (d <= pas) continue;
        // the missing steps are secondes[i - 1] + k·pas, k from 1 to (d − 1) / pas, those in range
        int64_t premier = 1, dernier = (d - 1) / pas;
        if (secondes[i - 1] + pas < depuis) premier = (depuis - secondes[i - 1] + pas - 1) / pas;
        if (secondes[i] - pas >= fin) dernier = std::min(dernier, (fin - 1 - secondes[i - 1]) / pas);
        if (premier > dernier) continue;
        const auto n = static_cast<std::size_t>(dernier - premier + 1);
        manquantes += n;
        if (++trous > 10) continue;
        std::string t = TexteSecondes(secondes[i - 1] + premier * pas).substr(0, largeur);
        if (n > 1) t += " → " + TexteSecondes(secondes[i - 1] + dernier * pas).substr(0, largeur);
        const std::string sép = trous > 1 ? ", " : "";
        fr += sép + t + " (" + std::to_string(n) + (journalier ? " j)" : " h)");
        en += sép + t + " (" + std::to_string(n) + (journalier ? " d)" : " h)");
    }
    if (!manquantes) return;
    if (trous > 10) fr += ", …", en += ", …";
    s.premièreNoteTrous = s.avertissements.size();
    s.avertissements.push_back(
        {std::to_string(manquantes) + (journalier ? " jour(s) manquant(s) : " : " heure(s) manquante(s) : ") +
             fr,
         std::to_string(manquantes) + " missing " + (journalier ? "day" : "hour") + "(s): " + en});
    if (journalier) return;
    // the days of which no hour is left
    const int64_t avant = base == BaseHoraire::FinDHeure ? 1 : 0;
    const auto jour = [&](int64_t t) { return divBas(t - avant, 86400); };
    const int64_t premierJour = depuis == std::numeric_limits<int64_t>::min()
                                    ? std::numeric_limits<int64_t>::min()
                                    : jour(depuis),
                  dernierJour = fin == std::numeric_limits<int64_t>::max()
                                    ? std::numeric_limits<int64_t>::max()
                                    : jour(fin - 1);
    std::vector<int64_t> jours;
    for (std::size_t i = 1; i < secondes.size(); ++i)
        for (int64_t j = jour(secondes[i - 1]) + 1; j < jour(secondes[i]); ++j)
            if (j >= premierJour && j <= dernierJour) jours.push_back(j);
    if (jours.empty()) return;
    std::string liste;
    for (std::size_t k = 0; k < jours.size() && k < 10; ++k)
        liste += (k ? ", " : "") + TexteSecondes(jours[k] * 86400).substr(0, 10);
    if (jours.size() > 10) liste += ", …";
    s.avertissements.push_back(
        {liste + (jours.size() > 1 ? " manquants" : " manquant") +
             " : les degrés-jours n'en comptent rien, les stades qui suivent peuvent venir un jour trop tard",
         liste + " missing: the degree-days count nothing for " + (jours.size() > 1 ? "them" : "it") +
             ", the stages after " + (jours.size() > 1 ? "them" : "it") + " may be late by a day"});
    s.joursManquants.clear();
    for (int64_t j : jours) s.joursManquants.push_back(DateDeSecondes(j * 86400));
}

}  // namespace

// The station in named steps: empty columns dropped, the time step found (with the clock's
// skipped hour noted), sub-hourly rows gathered into hours, the one temperature taken as the
// extremes, the rain start of hours that lack it, gaps filled as asked, rows still missing a
// value left out and their gaps noted.
Station Terminer(Relevés r, const OptionsEntrée& o) {
    retirerColonnesVides(r);
    if (r.mesures.empty()) {
        const std::string m = "no value in any measurement column: every cell of them is empty";
        throw r.fichiers.empty() ? ErreurEntrée("", m) : ErreurEntrée(r.fichiers.front(), 0, 0, m);
    }
    int64_t pas = pasDeTemps(r);
    std::optional<Avertissement> sautée = heureSautée(r, o, pas);
    if (pas < 3600) {
        r = horaires(std::move(r), pas, o.base);
        pas = 3600;
    }
    const bool journalier = pas == 86400;
    extrêmesDeLaTempérature(r, journalier);
    const bool débutPluieSupposé = !journalier && débutPluieDeLHeure(r);
    if (o.combler > 0 && r.n() > 0) r = combler(std::move(r), pas, o, journalier);
    std::vector<int64_t> secondes;
    Station s = sansLignesManquantes(std::move(r), o, pas, journalier, secondes);
    noterLesTrous(s, secondes, pas, journalier, o.base);
    s.débutPluieSupposé = débutPluieSupposé;
    if (sautée) s.avertissements.push_back(std::move(*sautée));
    return s;
}

void NoterLesTrous(Station& s, BaseHoraire base, std::optional<int> année) {
    if (s.premièreNoteTrous != SIZE_MAX)
        s.avertissements.erase(
            s.avertissements.begin() + static_cast<std::ptrdiff_t>(s.premièreNoteTrous),
            s.avertissements.begin() +
                static_cast<std::ptrdiff_t>(std::min(
                    s.avertissements.size(), s.premièreNoteTrous + (s.joursManquants.empty() ? 1 : 2))));
    s.premièreNoteTrous = SIZE_MAX;
    s.joursManquants.clear();
    s.annéeDesNotes = année;
    std::vector<int64_t> secondes;
    for (Date d : s.dateHeure) secondes.push_back(Secondes(d));
    if (!année) return noterLesTrous(s, secondes, int64_t{s.pas} * 60, s.Journalière(), base);
    // the steps of the year's days: from its 1 January, less the hour labelled midnight that an
    // hour labelled by its end gives to the day before
    const int64_t après = base == BaseHoraire::FinDHeure && !s.Journalière() ? 1 : 0;
    noterLesTrous(s, secondes, int64_t{s.pas} * 60, s.Journalière(), base,
                  Secondes(*année, 1, 1, 0, 0, 0) + après, Secondes(*année + 1, 1, 1, 0, 0, 0) + après);
}

}  // namespace qel_saison
