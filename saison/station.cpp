#include "saison/station.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <variant>

#include "saison/csv.hpp"
#include "saison/texte.hpp"

namespace vimbo {

using namespace QEL_Vimbo10;

const std::vector<std::string> colonnesMesures{
    "températureMoyAir", "températureMaxAir",     "températureMinAir", "humiditéRelative",
    "précipitations",    "débutPluieHeureMinute", "radiationSolaire",  "températureSol5cm"};

namespace {

struct Plage {
    const char* colonne;
    double min, max;
    const char* quoi;
};
const Plage plages[] = {{"températureMoyAir", -60, 60, "temperature outside −60 to 60 °C"},
                        {"températureMaxAir", -60, 60, "temperature outside −60 to 60 °C"},
                        {"températureMinAir", -60, 60, "temperature outside −60 to 60 °C"},
                        {"températureSol5cm", -60, 60, "temperature outside −60 to 60 °C"},
                        {"humiditéRelative", 0, 100, "humidity outside 0 to 100 %"},
                        {"précipitations", 0, 1000, "rain negative or above 1000 mm in an hour"},
                        {"radiationSolaire", 0, 2000, "solar radiation outside 0 to 2000 W/m²"},
                        {"débutPluieHeureMinute", 0, 2359, "rain start outside 0000 to 2359"}};

std::string nomStation(const std::string& chemin) {
    return std::filesystem::path(chemin).stem().string();
}

std::string heure(Date d) {
    return TexteDate(d).substr(0, 16);
}

// The cells of a station file as views: split directly when the file has no quotes (the
// usual case, and much faster), otherwise through the general RFC 4180 reader.
struct Cellules {
    TableCSV table;                   // holds the text of the cells in the general case
    std::vector<std::string_view> v;  // row-major, largeur per row
    std::vector<std::size_t> lignes;  // file line of each row
    std::size_t largeur = 0;

    std::size_t n() const { return lignes.size(); }
    std::string_view operator()(std::size_t r, std::size_t c) const { return v[r * largeur + c]; }
    long Colonne(std::string_view nom) const { return table.Colonne(nom); }
};

Cellules cellules(const std::string& texte, const std::string& fichier) {
    Cellules c;
    if (texte.find('"') != std::string::npos) {
        c.table = LireCSV(texte, fichier);
        c.largeur = c.table.entêtes.size();
        for (std::size_t r = 0; r < c.table.lignes.size(); ++r) {
            for (const auto& x : c.table.lignes[r]) c.v.emplace_back(x);
            c.lignes.push_back(r + 2);
        }
        return c;
    }
    std::string_view t(texte);
    const std::size_t finEntête = std::min(t.find('\n'), t.size());
    c.table = LireCSV(t.substr(0, finEntête), fichier);  // header checks; validates nothing else
    std::size_t mauvais = 0;
    if (!UTF8Valide(t, &mauvais)) {
        std::size_t ligne = 1;
        for (std::size_t k = 0; k < mauvais; ++k) ligne += t[k] == '\n';
        throw ErreurEntrée(fichier, ligne, 0, "not valid UTF-8 (byte " + std::to_string(mauvais + 1) + ")");
    }
    c.largeur = c.table.entêtes.size();
    std::size_t ligne = 1;
    for (std::size_t i = finEntête + 1; i < t.size();) {
        ++ligne;
        std::size_t fin = t.find('\n', i);
        if (fin == std::string_view::npos) fin = t.size();
        std::string_view l = t.substr(i, fin - i);
        i = fin + 1;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (l.empty() && c.largeur > 1) continue;  // blank line
        const std::size_t début = c.v.size();
        for (std::size_t k = 0;;) {
            const std::size_t virgule = l.find(',', k);
            c.v.push_back(
                l.substr(k, virgule == std::string_view::npos ? std::string_view::npos : virgule - k));
            if (virgule == std::string_view::npos) break;
            k = virgule + 1;
        }
        const std::size_t nb = c.v.size() - début;
        if (nb > c.largeur)
            throw ErreurEntrée(
                fichier, ligne, c.largeur + 1,
                "row has " + std::to_string(nb) + " cells, the header " + std::to_string(c.largeur));
        c.v.resize(début + c.largeur);
        c.lignes.push_back(ligne);
    }
    return c;
}

// The cells of a station file, for the checks below.
struct SourceFichier {
    const Cellules& t;
    const std::string& fichier;

    std::size_t n() const { return t.n(); }
    long colonne(std::string_view nom) const { return t.Colonne(nom); }
    bool vide(std::size_t r, std::size_t c) const { return t(r, c).empty(); }
    std::string texte(std::size_t r, std::size_t c) const { return std::string(t(r, c)); }
    std::optional<Date> date(std::size_t r, std::size_t c) const { return LireDate(t(r, c)); }
    std::optional<float> nombre(std::size_t r, std::size_t c) const {
        std::string raison;
        const auto x = LireValeur(t(r, c), TypeAuto{TypeBase::Single}, raison);
        if (!x || !std::isfinite(std::get<float>(*x))) return std::nullopt;
        return std::get<float>(*x);
    }
    [[noreturn]] void faute(std::size_t r, std::size_t c, const std::string& message) const {
        throw ErreurEntrée(fichier, t.lignes[r], c + 1, message);
    }
    // a fault of the header (ligne 1) or of the rows as a whole (ligne 2)
    [[noreturn]] void faute(std::size_t ligne, const std::string& message) const {
        throw ErreurEntrée(fichier, ligne, 0, message);
    }
};

// Columns held in memory: typed values, NaN for an empty cell; text cells are read as a
// file's are.
struct SourceMémoire {
    const std::vector<ColonneMémoire>& colonnes;

    std::size_t n() const { return colonnes.empty() ? 0 : taille(colonnes.front()); }
    static std::size_t taille(const ColonneMémoire& c) {
        return std::visit([](const auto& v) { return v.size(); }, c.valeurs);
    }
    long colonne(std::string_view nom) const {
        for (std::size_t c = 0; c < colonnes.size(); ++c)
            if (colonnes[c].nom == nom) return static_cast<long>(c);
        return -1;
    }
    template <class F>
    auto visiter(std::size_t r, std::size_t c, F f) const {
        return std::visit([&](const auto& v) { return f(v[r]); }, colonnes[c].valeurs);
    }
    bool vide(std::size_t r, std::size_t c) const {
        return visiter(r, c, [](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::string>)
                return x.empty();
            else if constexpr (std::is_same_v<X, Date>)
                return false;
            else
                return std::isnan(x);
        });
    }
    std::string texte(std::size_t r, std::size_t c) const {
        return visiter(r, c, [](const auto& x) -> std::string {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::string>)
                return x;
            else if constexpr (std::is_same_v<X, Date>)
                return TexteDate(x);
            else if constexpr (std::is_same_v<X, float>)
                return TexteSingle(x);
            else
                return TexteDouble(x);
        });
    }
    std::optional<Date> date(std::size_t r, std::size_t c) const {
        return visiter(r, c, [](const auto& x) -> std::optional<Date> {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::string>)
                return LireDate(x);
            else if constexpr (std::is_same_v<X, Date>)
                return x;
            else
                return std::nullopt;
        });
    }
    std::optional<float> nombre(std::size_t r, std::size_t c) const {
        return visiter(r, c, [](const auto& x) -> std::optional<float> {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::string>) {
                std::string raison;
                const auto v = LireValeur(x, TypeAuto{TypeBase::Single}, raison);
                if (!v || !std::isfinite(std::get<float>(*v))) return std::nullopt;
                return std::get<float>(*v);
            } else if constexpr (std::is_same_v<X, Date>) {
                return std::nullopt;
            } else {
                // a Single, as the models take it: a Double beyond its range is no number
                if (!std::isfinite(x) || std::fabs(x) > std::numeric_limits<float>::max())
                    return std::nullopt;
                return static_cast<float>(x);
            }
        });
    }
    [[noreturn]] void faute(std::size_t r, std::size_t c, const std::string& message) const {
        throw ErreurEntrée("column '" + colonnes[c].nom + "', element " + std::to_string(r), message);
    }
    [[noreturn]] void faute(std::size_t, const std::string& message) const {
        throw ErreurEntrée("", message);
    }
};

// A station from its cells: the checks a station passes, whatever holds it.
template <class Source>
Station construire(const Source& t, const std::string& fichier, std::string nom) {
    Station s;
    s.fichier = fichier;
    s.nom = std::move(nom);
    const long cd = t.colonne("dateHeure");
    if (cd < 0) t.faute(1, "no dateHeure column");
    if (t.n() == 0) t.faute(2, "no data rows");
    const std::size_t n = t.n();
    const auto colonne = [](long c) { return static_cast<std::size_t>(c); };
    s.dateHeure.reserve(n);
    for (std::size_t r = 0; r < n; ++r) {
        const auto d = t.date(r, colonne(cd));
        if (!d) t.faute(r, colonne(cd), "dateHeure \"" + t.texte(r, colonne(cd)) + "\" is not a date");
        if (!s.dateHeure.empty() && *d <= s.dateHeure.back())
            t.faute(r, colonne(cd),
                    *d == s.dateHeure.back() ? "timestamp " + TexteDate(*d) + " repeated"
                                             : "timestamp " + TexteDate(*d) + " earlier than the row before");
        s.dateHeure.push_back(*d);
    }
    for (const std::string& nom : colonnesMesures) {
        const long c = t.colonne(nom);
        if (c < 0) continue;
        bool vide = true;
        for (std::size_t r = 0; r < n && vide; ++r) vide = t.vide(r, colonne(c));
        if (vide) continue;  // an empty column counts as absent
        const Plage* plage = nullptr;
        for (const auto& p : plages)
            if (nom == p.colonne) plage = &p;
        std::vector<float> v(n);
        for (std::size_t r = 0; r < n; ++r) {
            if (t.vide(r, colonne(c))) t.faute(r, colonne(c), nom + " is missing");
            const auto x = t.nombre(r, colonne(c));
            if (!x) t.faute(r, colonne(c), nom + " \"" + t.texte(r, colonne(c)) + "\" is not a number");
            v[r] = *x;
            if (plage && (v[r] < plage->min || v[r] > plage->max))
                t.faute(r, colonne(c), nom + " " + t.texte(r, colonne(c)) + ": " + plage->quoi);
        }
        s.mesures.emplace(nom, std::move(v));
    }
    const long cc = t.colonne("codeDonnée");
    s.aCodeDonnée = cc >= 0;
    s.codeDonnée.resize(n);
    if (cc >= 0)
        for (std::size_t r = 0; r < n; ++r)
            s.codeDonnée[r] = t.vide(r, colonne(cc)) ? "" : t.texte(r, colonne(cc));

    // Missing hours: a warning listing the gaps (the models treat a missing hour in their own way).
    std::vector<std::string> trous;
    std::size_t heuresManquantes = 0;
    for (std::size_t r = 1; r < n; ++r) {
        const auto pas =
            std::llround((VersLinéaire(s.dateHeure[r]) - VersLinéaire(s.dateHeure[r - 1])) * 1440);
        if (pas > 60) {
            heuresManquantes += static_cast<std::size_t>((pas - 1) / 60);
            if (trous.size() < 10) trous.push_back(heure(s.dateHeure[r - 1]) + " → " + heure(s.dateHeure[r]));
        }
    }
    if (heuresManquantes) {
        std::string m = std::to_string(heuresManquantes) + " missing hour(s): ";
        for (std::size_t k = 0; k < trous.size(); ++k) m += (k ? ", " : "") + trous[k];
        if (trous.size() == 10) m += ", …";
        s.avertissements.push_back(m);
    }
    return s;
}

}  // namespace

Station StationDepuisTexte(const std::string& texte, const std::string& fichier) {
    const Cellules t = cellules(texte, fichier);
    return construire(SourceFichier{t, fichier}, fichier, nomStation(fichier));
}

bool ColonneLue(std::string_view nom) {
    return nom == "dateHeure" || nom == "codeDonnée" ||
           std::find(colonnesMesures.begin(), colonnesMesures.end(), nom) != colonnesMesures.end();
}

Station StationDepuisColonnes(const std::vector<ColonneMémoire>& colonnes) {
    const SourceMémoire source{colonnes};
    for (const auto& c : colonnes) {
        if (std::count_if(colonnes.begin(), colonnes.end(), [&](const auto& x) { return x.nom == c.nom; }) >
            1)
            throw ErreurEntrée("", "column '" + c.nom + "' given twice");
        if (SourceMémoire::taille(c) != source.n())
            throw ErreurEntrée("", "column '" + c.nom + "' has " + std::to_string(SourceMémoire::taille(c)) +
                                       " values, '" + colonnes.front().nom + "' " +
                                       std::to_string(source.n()));
    }
    if (!colonnes.empty() && source.n() == 0) throw ErreurEntrée("", "the columns hold no values");
    return construire(source, "", "");
}

Station LireStation(const std::string& chemin) {
    return StationDepuisTexte(LireTexte(chemin), chemin);
}

Date JourDe(Date d, BaseHoraire base) {
    // A row labelled 00:00 by the end of its hour belongs to the day before.
    const double l = VersLinéaire(d) - (base == BaseHoraire::FinDHeure ? 1.0 / 86400 : 0.0);
    return DepuisLinéaire(std::floor(l));
}

Journalier Agréger(const Station& s, BaseHoraire base) {
    Journalier j;
    enum class Mode { Max, Min, Total, Énergie, Moyenne };
    struct Colonne {
        const std::vector<float>* valeurs;
        std::vector<float>* sortie;
        Mode mode;
    };
    std::vector<Colonne> colonnes;
    for (const auto& [nom, v] : s.mesures) {
        const Mode mode = nom == "températureMaxAir"   ? Mode::Max
                          : nom == "températureMinAir" ? Mode::Min
                          : nom == "précipitations"    ? Mode::Total
                          : nom == "radiationSolaire"  ? Mode::Énergie
                                                       : Mode::Moyenne;
        colonnes.push_back({&v, &j.mesures[nom], mode});
    }
    std::vector<double> cumul(colonnes.size());
    std::size_t n = 0;
    const auto fermer = [&] {
        for (std::size_t c = 0; c < colonnes.size(); ++c) {
            double v = cumul[c];
            if (colonnes[c].mode == Mode::Énergie) v = v * 3600 / 1e6;
            if (colonnes[c].mode == Mode::Moyenne) v /= static_cast<double>(n);
            colonnes[c].sortie->push_back(static_cast<float>(v));
        }
    };
    for (std::size_t r = 0; r < s.dateHeure.size(); ++r) {
        const Date d = JourDe(s.dateHeure[r], base);
        if (j.jour.empty() || d != j.jour.back()) {
            if (!j.jour.empty()) fermer();
            j.jour.push_back(d);
            j.codeDonnée.emplace_back();
            n = 0;
            for (std::size_t c = 0; c < colonnes.size(); ++c) {
                const Mode m = colonnes[c].mode;
                cumul[c] = m == Mode::Max ? -1e30 : m == Mode::Min ? 1e30 : 0.0;
            }
        }
        ++n;
        for (std::size_t c = 0; c < colonnes.size(); ++c) {
            const double v = (*colonnes[c].valeurs)[r];
            switch (colonnes[c].mode) {
                case Mode::Max:
                    cumul[c] = std::max(cumul[c], v);
                    break;
                case Mode::Min:
                    cumul[c] = std::min(cumul[c], v);
                    break;
                default:
                    cumul[c] += v;
            }
        }
        j.codeDonnée.back() = s.codeDonnée[r];
    }
    if (!j.jour.empty()) fermer();
    return j;
}

}  // namespace vimbo
