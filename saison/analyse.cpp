#include "saison/analyse.hpp"

#include <algorithm>
#include <charconv>
#include <variant>

#include "saison/mots.hpp"
#include "saison/quantites.hpp"
#include "saison/table.hpp"

namespace qel_saison {

using namespace QEL_Vimbo10;

namespace {

// An output's elements as numbers; none for an output that is not a numeric array.
std::vector<double> nombres(const Valeur& v) {
    std::vector<double> r;
    std::visit(
        [&](const auto& x) {
            if constexpr (estTableauNumérique<std::decay_t<decltype(x)>>) {
                const auto& e = x.Valeurs();
                r.resize(e.size());
                std::transform(e.begin(), e.end(), r.begin(), [](auto y) { return static_cast<double>(y); });
            }
        },
        v);
    return r;
}

bool numérique(const Valeur& v) {
    return std::visit([](const auto& x) { return estTableauNumérique<std::decay_t<decltype(x)>>; }, v);
}

}  // namespace

std::vector<SérieSortie> Séries(const Calcul& c) {
    std::vector<SérieSortie> r;
    for (const auto& [nom, v] : c.sorties) {
        SérieSortie s{nom, nombres(v), ParEnregistrement(c, v)};
        if (!s.v.empty()) r.push_back(std::move(s));
    }
    return r;
}

std::optional<SérieSortie> SérieDesStades(const Calcul& c) {
    // one element per record is at least one element: the series Séries keeps
    for (const auto& [nom, v] : c.sorties)
        if (numérique(v) && ParEnregistrement(c, v)) return SérieSortie{nom, nombres(v), true};
    return std::nullopt;
}

const SérieSortie* SérieDesStades(const std::vector<SérieSortie>& séries) {
    for (const auto& s : séries)
        if (s.parEnregistrement) return &s;
    return nullptr;
}

std::optional<std::size_t> StadeAtteint(std::span<const double> v, double seuil, std::size_t début) {
    for (std::size_t i = début; i < v.size(); ++i)
        if (v[i] >= seuil) return i;
    return std::nullopt;
}

std::pair<std::size_t, std::size_t> LignesDitesDesNotes(const Station& s, BaseHoraire base) {
    const std::size_t observées = s.premièrePrévue.value_or(s.dateHeure.size());
    if (!s.annéeDesNotes) return {0, observées};
    const auto fin = s.dateHeure.begin() + static_cast<std::ptrdiff_t>(observées);
    const auto année = [&](Date d) { return Décomposer(JourDe(d, base)).année; };
    const auto a =
        std::partition_point(s.dateHeure.begin(), fin, [&](Date d) { return année(d) < *s.annéeDesNotes; });
    const auto b = std::partition_point(a, fin, [&](Date d) { return année(d) <= *s.annéeDesNotes; });
    if (a == b) return {0, observées};
    return {static_cast<std::size_t>(a - s.dateHeure.begin()),
            static_cast<std::size_t>(b - s.dateHeure.begin())};
}

bool Cumulée(const Calcul& c, std::span<const double> v) {
    // the fire blight risk (degree-hours of the last days), vascular browning's index, the
    // codling moth's daily emergence, the plum curculio's activity and the scab models' hourly
    // infection values rise and fall with the weather
    static constexpr std::string_view niveaux[] = {
        "VimboBrulureCougarblight", "VimboBrunisVasculaire", "VimboCarpocapsePctRelatif",
        "VimboCharançonPrune",      "VimboTavelureMills",    "VimboTavelureQelVorp",
        "VimboTavelureQelVorp2",
    };
    if (c.méthode && std::find(std::begin(niveaux), std::end(niveaux), c.méthode->nom) != std::end(niveaux))
        return false;
    return std::is_sorted(v.begin(), v.end());  // never decreasing
}

std::vector<std::pair<Date, double>> MaximaJournaliers(const Calcul& c, const std::vector<double>& v,
                                                       BaseHoraire base) {
    std::vector<std::pair<Date, double>> r;
    const std::size_t n = std::min(v.size(), c.dates.size());
    if (!c.horaire) {
        for (std::size_t i = 0; i < n; ++i)
            if (r.empty() || r.back().first != c.dates[i])
                r.emplace_back(c.dates[i], v[i]);
            else
                r.back().second = std::max(r.back().second, v[i]);
        return r;
    }
    r.reserve(n / 24 + 2);
    JourDesHeures jourDe(base);
    double maximum = 0;  // the last day's, kept here and stored when the day ends
    for (std::size_t i = 0; i < n; ++i) {
        const Date j = jourDe(c.dates[i]);
        if (!jourDe.Nouveau()) {  // the day of the last row
            maximum = std::max(maximum, v[i]);
            continue;
        }
        if (!r.empty()) r.back().second = maximum;
        if (r.empty() || r.back().first != j) {
            r.emplace_back(j, v[i]);
            maximum = v[i];
        } else {
            maximum = std::max(maximum, v[i]);
        }
    }
    if (!r.empty()) r.back().second = maximum;
    return r;
}

double ValeurMontrée(double v) {
    if (!std::isfinite(v) || std::fabs(v) >= 1e15) return v;
    // the decimal text read back, so that the class and the text never disagree
    char b[330];
    const char* fin = ÉcrireDécimales(b, v, 1);
    double r = v;
    std::from_chars(b, fin, r);
    return r;
}

int ClasseDe(const Stades& s, double v) {
    v = ValeurMontrée(v);
    if (s.Fenêtres()) {
        for (std::size_t k = 0; k < s.valeurs.size(); ++k)
            if (v >= s.valeurs[k] && v <= s.max[k]) return static_cast<int>(k);
        return -1;
    }
    int r = -1;
    for (std::size_t k = 0; k < s.valeurs.size(); ++k)
        if (v >= s.valeurs[k]) r = static_cast<int>(k);
    return r;
}

std::vector<bool> PointsGardés(std::span<const double> v, std::span<const std::int64_t> unité) {
    const std::size_t n = std::min(v.size(), unité.size());
    std::vector<bool> r(v.size(), false);
    for (std::size_t i = 0; i < n;) {
        if (unité[i] < 0) {
            ++i;
            continue;
        }
        std::size_t bas = i, haut = i, j = i + 1;
        for (; j < n && unité[j] == unité[i]; ++j) {
            if (v[j] < v[bas]) bas = j;
            if (v[j] > v[haut]) haut = j;
        }
        r[bas] = r[haut] = true;
        i = j;
    }
    return r;
}

bool EstMarqueur(const std::string& sortie, double v) {
    const Quantité* q = QuantitéDe(sortie);
    return q && q->marqueur && v == *q->marqueur;
}

std::size_t PremierÉlément(const std::string& sortie, const std::vector<double>& v) {
    const Quantité* q = QuantitéDe(sortie);
    std::size_t i = 0;
    if (q && q->zéroAvantDébut)
        while (i < v.size() && v[i] == 0) ++i;
    if (q && q->marqueur)
        while (i < v.size() && v[i] == *q->marqueur) ++i;
    // the browning index stays at 100 until the degree-days trigger its fall: nothing happens
    // before, and the curve starts at its last 100
    if (sortie == "outputIndiceBrunis") {
        while (i + 1 < v.size() && v[i] == 100 && v[i + 1] == 100) ++i;
    }
    return i;
}

}  // namespace qel_saison
