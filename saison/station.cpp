#include "saison/station.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <variant>

#include "saison/arret.hpp"
#include "saison/csv.hpp"
#include "saison/quantites.hpp"
#include "saison/releves.hpp"
#include "saison/texte.hpp"

namespace qel_saison {

using namespace QEL_Vimbo10;

const std::vector<std::string> colonnesMesures = [] {
    std::vector<std::string> noms;
    for (const QuantitéStation& q : QuantitésStation()) noms.emplace_back(q.nom);
    return noms;
}();

namespace {

std::vector<std::string> entêtes(const VuesCSV& t) {
    std::vector<std::string> e;
    for (std::size_t c = 0; c < t.Colonnes(); ++c) e.emplace_back(t.Entête(c));
    return e;
}

// A finite Single in x, or false.
bool lireSingle(std::string_view texte, float& x) {
    if (LireDécimalCourt(texte, x)) return true;  // a short decimal, as the reader below reads it
    std::string raison;
    return LireScalaire(texte, TypeAuto{TypeBase::Single}, x, raison) && std::isfinite(x);
}

// The number of a measurement's cell: with ';' or a tab between the cells (virgule), a decimal
// comma is a decimal point.
bool lireNombre(std::string_view texte, bool virgule, float& x) {
    if (virgule && texte.find(',') != std::string_view::npos) {
        std::string point(texte);
        std::replace(point.begin(), point.end(), ',', '.');
        return lireSingle(point, x);
    }
    return lireSingle(texte, x);
}

std::optional<float> single(std::string_view texte, bool virgule = false) {
    float x;
    if (!lireNombre(texte, virgule, x)) return std::nullopt;
    return x;
}

std::optional<Horodatage> champs(Date d) {
    if (!DateValide(d)) return std::nullopt;
    const ChampsDate c = Décomposer(d);
    return Horodatage{c.année, c.mois, c.jour, c.heure, c.minute, c.seconde, true, std::nullopt};
}

// The cells of a station file, for the checks below. With ';' or a tab between the cells a
// decimal comma is a decimal point.
struct SourceFichier {
    const VuesCSV& t;
    const std::string& fichier;
    bool virgule = false;
    OrdreDate ordre = OrdreDate::ISO;

    std::size_t n() const { return t.Lignes(); }
    std::vector<std::string> entêtes() const { return qel_saison::entêtes(t); }
    std::size_t ligne(std::size_t r) const { return t.LigneFichier(r); }
    bool vide(std::size_t r, std::size_t c) const { return t.Cellule(r, c).empty(); }
    std::string texte(std::size_t r, std::size_t c) const { return std::string(t.Cellule(r, c)); }
    std::optional<Horodatage> horodatage(std::size_t r, std::size_t c, Date& d) const {
        auto h = LireHorodatage(t.Cellule(r, c), ordre);
        if (h) d = DateHeure(h->année, h->mois, h->jour, h->heure, h->minute, h->seconde);
        return h;
    }
    std::optional<float> nombre(std::size_t r, std::size_t c) const {
        return single(t.Cellule(r, c), virgule);
    }
    [[noreturn]] void faute(std::size_t r, std::size_t c, const std::string& message) const {
        throw ErreurEntrée(fichier, t.LigneFichier(r), c + 1, message);
    }
    // a fault of the header (ligne 1) or of the rows as a whole (ligne 2), on the lines of the file
    [[noreturn]] void faute(std::size_t ligne, const std::string& message) const {
        throw ErreurEntrée(fichier, t.LigneEntête() + ligne - 1, 0, message);
    }
};

// Columns held in memory: typed values, NaN for an empty cell; text cells are read as a
// file's are.
struct SourceMémoire {
    const std::vector<ColonneMémoire>& colonnes;
    OrdreDate ordre = OrdreDate::ISO;

    std::size_t n() const { return colonnes.empty() ? 0 : taille(colonnes.front()); }
    std::vector<std::string> entêtes() const {
        std::vector<std::string> e;
        for (const auto& c : colonnes) e.push_back(c.nom);
        return e;
    }
    std::size_t ligne(std::size_t r) const { return r; }
    static std::size_t taille(const ColonneMémoire& c) {
        return std::visit([](const auto& v) { return v.size(); }, c.valeurs);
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
    std::optional<Horodatage> horodatage(std::size_t r, std::size_t c, Date& d) const {
        return visiter(r, c, [&](const auto& x) -> std::optional<Horodatage> {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::string>) {
                auto h = LireHorodatage(x, ordre);
                if (h) d = DateHeure(h->année, h->mois, h->jour, h->heure, h->minute, h->seconde);
                return h;
            } else if constexpr (std::is_same_v<X, Date>) {
                d = x;  // as given, for the same station as before
                return champs(x);
            } else {
                return std::nullopt;
            }
        });
    }
    std::optional<float> nombre(std::size_t r, std::size_t c) const {
        return visiter(r, c, [](const auto& x) -> std::optional<float> {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::string>) {
                return single(x);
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

// A temperature column whose unit nobody stated, read as °C, that looks like °F for a season of
// an orchard's climate: its spring mean (March to May, else of all its rows) above 40 and no
// reading below −5, which °C readings of a spring never give and °F readings nearly always do.
// The column and the message, unless the user said the units.
std::optional<std::pair<std::size_t, std::string>> enFahrenheit(const Relevés& r,
                                                                const std::vector<std::string>& quantités,
                                                                const std::vector<UnitéColonne>& unités,
                                                                const OptionsEntrée& o) {
    if (o.unitésDonnées || r.n() == 0) return std::nullopt;
    for (std::size_t k = 0; k < quantités.size(); ++k) {
        const QuantitéStation* q = QuantitéStationDe(quantités[k]);
        if (!q || q->impériale != Impériale::Fahrenheit || unités[k].déclarée) continue;
        const auto c = r.mesures.find(quantités[k]);
        if (c == r.mesures.end()) continue;
        double printemps = 0, tout = 0, min = 1e30;
        std::size_t nPrintemps = 0, nTout = 0;
        for (std::size_t i = 0; i < r.n(); ++i) {
            const float x = c->second[i];
            if (std::isnan(x)) continue;
            const std::chrono::year_month_day j{std::chrono::sys_days{
                std::chrono::days{r.secondes[i] / 86400 - (r.secondes[i] % 86400 < 0)}}};
            const unsigned mois = static_cast<unsigned>(j.month());
            if (mois >= 3 && mois <= 5) printemps += x, ++nPrintemps;
            tout += x, ++nTout;
            min = std::min(min, static_cast<double>(x));
        }
        if (nTout == 0) continue;
        const double moyenne =
            nPrintemps ? printemps / static_cast<double>(nPrintemps) : tout / static_cast<double>(nTout);
        if (moyenne > 40 && min >= -5) {
            char texte[32];
            std::snprintf(texte, sizeof texte, "%.1f", moyenne);
            return std::pair{
                k, quantités[k] + " reads as °C with a " + (nPrintemps ? "spring " : "") + "mean of " +
                       texte + " and no reading below −5, which looks like °F: " +
                       NomOption(o.interface, Option::Unités, "imperial") + " reads °F and inches (" +
                       NomOption(o.interface, Option::Unités, "metric") + " reads the column as °C)"};
        }
    }
    return std::nullopt;
}

// The readings from the cells: the checks a station passes, whatever holds it. quantités gives
// the quantity each column holds ("" for a column not read).
template <class Source>
Relevés construire(const Source& t, const std::vector<std::string>& quantités,
                   const std::vector<UnitéColonne>& unités, const OptionsEntrée& o, Relevés r) {
    const auto trouver = [&](const std::string& q) -> long {
        const auto i = std::find(quantités.begin(), quantités.end(), q);
        return i == quantités.end() ? -1 : static_cast<long>(i - quantités.begin());
    };
    const long cd = trouver("dateHeure");
    if (cd < 0) t.faute(1, "no dateHeure column");
    if (t.n() == 0) t.faute(2, "no data rows");
    const std::size_t n = t.n();
    const auto colonne = [](long c) { return static_cast<std::size_t>(c); };
    r.colonneDate = colonne(cd) + 1;
    r.secondes.resize(n);
    r.dateHeure.resize(n);
    r.ligne.resize(n);
    r.fichier.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        VérifierArrêt(i);
        const auto h = t.horodatage(i, colonne(cd), r.dateHeure[i]);
        if (!h)
            t.faute(i, colonne(cd),
                    "dateHeure \"" + Extrait(t.texte(i, colonne(cd))) + "\" is not a date" +
                        (o.ordreDate == OrdreDate::JMA   ? " read day first (DD/MM/YYYY hh:mm)"
                         : o.ordreDate == OrdreDate::MJA ? " read month first (MM/DD/YYYY hh:mm)"
                         : o.ordreDate == OrdreDate::AMJ ? " read year first (YYYY/MM/DD hh:mm)"
                                                         : ""));
        r.secondes[i] = Secondes(h->année, h->mois, h->jour, h->heure, h->minute, h->seconde);
        r.ligne[i] = t.ligne(i);
        if (h->décalage) {
            if (r.décalage.empty()) r.décalage.assign(n, sansDécalage);
            r.décalage[i] = *h->décalage;
        }
    }
    Horloge(r, o);
    // rows that read, and not one measurement among the columns
    if (std::none_of(quantités.begin(), quantités.end(),
                     [](const std::string& q) { return QuantitéStationDe(q); }))
        t.faute(1, AucuneMesure(t.entêtes(), o));
    for (const std::string& nom : colonnesMesures) {
        const long c = trouver(nom);
        if (c < 0) continue;
        bool vide = true;
        for (std::size_t i = 0; i < n && vide; ++i) vide = t.vide(i, colonne(c));
        if (vide) continue;  // an empty column counts as absent
        const QuantitéStation& q = *QuantitéStationDe(nom);
        std::vector<float> v(n);
        for (std::size_t i = 0; i < n; ++i) {
            VérifierArrêt(i);
            if (t.vide(i, colonne(c))) {
                // a gap the user asked to fill, or a fault
                if (o.combler > 0) {
                    v[i] = std::numeric_limits<float>::quiet_NaN();
                    continue;
                }
                t.faute(i, colonne(c), nom + " is missing");
            }
            const auto x = t.nombre(i, colonne(c));
            if (!x)
                t.faute(i, colonne(c), nom + " \"" + Extrait(t.texte(i, colonne(c))) + "\" is not a number");
            v[i] = q.Métrique(*x, unités[colonne(c)].impériale);
            if (!q.DansLaPlage(v[i])) {
                std::string m = nom + " " + Extrait(t.texte(i, colonne(c))) + ": " + std::string(q.horsPlage);
                if (q.impériale == Impériale::Fahrenheit && !unités[colonne(c)].impériale &&
                    !unités[colonne(c)].déclarée) {
                    // Several readings beyond the range, and every one within the range in °F:
                    // a column in °F rather than one bad reading.
                    const double basF = q.min * 9 / 5 + 32, hautF = q.max * 9 / 5 + 32;
                    std::size_t dehors = 0;
                    bool fahrenheit = true;
                    for (std::size_t k = 0; k < n && fahrenheit; ++k) {
                        const auto y = t.vide(k, colonne(c)) ? std::nullopt : t.nombre(k, colonne(c));
                        if (!y) continue;
                        dehors += !q.DansLaPlage(*y);
                        fahrenheit = *y >= basF && *y <= hautF;
                    }
                    if (fahrenheit && dehors >= 3)
                        m += "; the column looks like °F: " +
                             NomOption(o.interface, Option::Unités, "imperial") + " reads °F and inches";
                }
                t.faute(i, colonne(c), m);
            }
        }
        r.mesures.emplace(nom, std::move(v));
    }
    const long cc = trouver("codeDonnée");
    r.aCodeDonnée = cc >= 0;
    r.codeDonnée.resize(n);
    if (cc >= 0)
        for (std::size_t i = 0; i < n; ++i)
            r.codeDonnée[i] = t.vide(i, colonne(cc)) ? "" : t.texte(i, colonne(cc));
    return r;
}

// The separator of a spreadsheet: the one of ',', ';' and tab that its header holds most.
char séparateurDe(std::string_view texte) {
    const std::string_view entête = texte.substr(0, texte.find('\n'));
    char meilleur = ',';
    std::ptrdiff_t plus = std::count(entête.begin(), entête.end(), ',');
    for (char c : {';', '\t'})
        if (const auto k = std::count(entête.begin(), entête.end(), c); k > plus) {
            plus = k;
            meilleur = c;
        }
    return meilleur;
}

std::string latin1VersUTF8(const std::string& t) {
    std::string u;
    u.reserve(t.size() + t.size() / 8);
    for (char c : t) {
        const auto o = static_cast<unsigned char>(c);
        if (o < 0x80) {
            u += c;
        } else {
            u += static_cast<char>(0xC0 | (o >> 6));
            u += static_cast<char>(0x80 | (o & 0x3F));
        }
    }
    return u;
}

// The first separator or line feed of d from i, or n: eight bytes at a time, a byte equal to
// one being a zero byte of the word xor it repeated (found exactly up to the first).
std::size_t délimiteur(const char* d, std::size_t i, std::size_t n, char sép) {
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t uns = 0x0101010101010101u, hauts = 0x8080808080808080u;
    const auto zéro = [](uint64_t x) { return (x - uns) & ~x & hauts; };
    const uint64_t s = uns * static_cast<unsigned char>(sép), l = uns * '\n';
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, d + i, 8);
        if (const uint64_t m = zéro(x ^ s) | zéro(x ^ l))
            return i + static_cast<std::size_t>(std::countr_zero(m)) / 8;
    }
    while (i < n && d[i] != sép && d[i] != '\n') ++i;
    return i;
}

// The line feeds of a text, eight bytes at a time: a byte's flag (its high bit clear in
// ((x & 7F) + 7F) | x, exactly, with no carry between bytes, where x is zero) summed in the bytes
// of a word for up to 255 words, then the eight sums added.
std::size_t finsDeLigne(std::string_view t) {
    constexpr uint64_t uns = 0x0101010101010101u, bas = uns * 0x7F, l = uns * '\n';
    std::size_t n = 0, i = 0;
    while (i + 8 <= t.size()) {
        uint64_t sommes = 0;
        for (std::size_t k = 0; k < 255 && i + 8 <= t.size(); ++k, i += 8) {
            uint64_t x;
            std::memcpy(&x, t.data() + i, 8);
            x ^= l;
            sommes += (~(((x & bas) + bas) | x) >> 7) & uns;
        }
        const uint64_t paires = (sommes & 0x00FF00FF00FF00FFu) + ((sommes >> 8) & 0x00FF00FF00FF00FFu);
        n += static_cast<std::size_t>((paires * 0x0001000100010001u) >> 48);
    }
    for (; i < t.size(); ++i) n += t[i] == '\n';
    return n;
}

// The timestamps of a file's rows, as LireHorodatage reads them, to seconds: a row of the same
// day as the one before ("YYYY-MM-DD" alike, then THH:MM:SS), as most rows are, takes that
// day's midnight and reads only its time of day.
class Horodatages {
  public:
    explicit Horodatages(OrdreDate ordre) : ordre_(ordre) {}
    // A time of the day known, in the 19 characters at p (none of them a separator or a line feed).
    bool MêmeJour(const char* p, int64_t& secondes) const {
        int h, mi, se;
        if (connu_ && std::memcmp(p, jour_, 10) == 0 && (p[10] == 'T' || p[10] == ' ') && p[13] == ':' &&
            p[16] == ':' && deux(p, 11, h) && deux(p, 14, mi) && deux(p, 17, se) && HeureValide(h, mi, se)) {
            secondes = minuit_ + h * 3600 + mi * 60 + se;
            return true;
        }
        return false;
    }
    bool Lire(std::string_view x, int64_t& secondes, std::optional<int32_t>& décalage) {
        if (x.size() == 19 && MêmeJour(x.data(), secondes)) {
            décalage.reset();
            return true;
        }
        const auto l = LireHorodatage(x, ordre_);
        if (!l) return false;
        secondes = Secondes(l->année, l->mois, l->jour, l->heure, l->minute, l->seconde);
        décalage = l->décalage;
        // the day kept for the rows after it: its text is x's first ten characters
        connu_ = x.size() == 19 && x[0] >= '0' && x[0] <= '9';
        if (connu_) {
            std::memcpy(jour_, x.data(), 10);
            minuit_ = Secondes(l->année, l->mois, l->jour, 0, 0, 0);
        }
        return true;
    }

  private:
    static bool deux(const char* x, std::size_t i, int& v) {
        const auto a = static_cast<unsigned>(x[i] - '0'), b = static_cast<unsigned>(x[i + 1] - '0');
        v = static_cast<int>(a * 10 + b);
        return a < 10 && b < 10;
    }
    OrdreDate ordre_;
    char jour_[10] = {};
    bool connu_ = false;
    int64_t minuit_ = 0;
};

// The readings of a file without quotes, split and read in one pass, with no table of its cells:
// nullopt as soon as anything is not as a sound file has it (a row of too many cells, a date or
// a number that does not read, a value out of range, a missing value, a header fault), and the
// general reading below then says what is wrong, in its own order. What it returns is what the
// general reading returns.
std::optional<Relevés> relevésDirects(std::string_view t, const std::string& fichier, char séparateur,
                                      const OptionsEntrée& o) {
    const std::size_t finEntête = std::min(t.find('\n'), t.size());
    const VuesCSV entête = LireVuesCSV(t.substr(0, finEntête), fichier, séparateur);  // header checks
    Relevés r;
    r.fichiers = {fichier};
    r.nom = std::filesystem::path(fichier).stem().string();
    std::size_t colonne = 0;
    std::string message;
    const auto quantités = Quantités(entêtes(entête), o, r.avertissements, colonne, message);
    if (!message.empty()) return std::nullopt;
    const auto unités = UnitésDéclarées(entêtes(entête), quantités, {}, o, colonne, message);
    if (!message.empty()) return std::nullopt;
    const auto trouver = [&](const std::string& q) -> long {
        const auto i = std::find(quantités.begin(), quantités.end(), q);
        return i == quantités.end() ? -1 : static_cast<long>(i - quantités.begin());
    };
    const long cd = trouver("dateHeure"), cc = trouver("codeDonnée");
    if (cd < 0 || std::none_of(quantités.begin(), quantités.end(),
                               [](const std::string& q) { return QuantitéStationDe(q); }))
        return std::nullopt;
    const std::size_t largeur = entête.Colonnes();
    const std::size_t lignes = finsDeLigne(t) + 1;
    struct Mesure {
        const std::string* nom;
        std::size_t colonne;
        const QuantitéStation* q;
        bool impériale;
        std::vector<float> v;
        float* p = nullptr;                 // v's data: one value a row
        bool valeur = false, vide = false;  // a cell with a value, an empty cell
    };
    std::vector<Mesure> mesures;
    for (const std::string& nom : colonnesMesures)
        if (const long c = trouver(nom); c >= 0)
            mesures.push_back({&nom,
                               static_cast<std::size_t>(c),
                               QuantitéStationDe(nom),
                               unités[static_cast<std::size_t>(c)].impériale,
                               {}});
    // What each column of a row is read into; the arrays sized for every line and cut to the
    // rows at the end.
    enum class Genre : uint8_t { Ignorée, Date, Code, Mesure };
    struct Rôle {
        Genre genre = Genre::Ignorée;
        uint8_t mesure = 0;
    };
    std::vector<Rôle> rôles(largeur);
    rôles[static_cast<std::size_t>(cd)].genre = Genre::Date;
    if (cc >= 0) rôles[static_cast<std::size_t>(cc)].genre = Genre::Code;
    for (std::size_t m = 0; m < mesures.size(); ++m) {
        rôles[mesures[m].colonne] = {Genre::Mesure, static_cast<uint8_t>(m)};
        mesures[m].v.resize(lignes);
        mesures[m].p = mesures[m].v.data();
    }
    r.secondes.resize(lignes);
    r.dateHeure.resize(lignes);
    r.ligne.resize(lignes);
    r.codeDonnée.resize(lignes);
    const bool virgule = séparateur != ',';
    const char* const d = t.data();
    const std::size_t n = t.size();
    Horodatages horodatages(o.ordreDate);
    std::size_t rangées = 0, ligne = 1;
    // the value of a measurement's cell, converted and checked
    const auto valeur = [&](Mesure& m, float v) {
        v = m.q->Métrique(v, m.impériale);
        if (!m.q->DansLaPlage(v)) return false;
        m.p[rangées] = v;
        m.valeur = true;
        return true;
    };
    for (std::size_t i = finEntête + 1; i < n;) {
        // a line: its cells up to the line feed or the end of the text, a CR before it left out
        VérifierArrêt(++ligne);
        if (rangées == lignes) return std::nullopt;  // (never: a row a line at most)
        if (largeur > 1 && (d[i] == '\n' || (d[i] == '\r' && (i + 1 == n || d[i + 1] == '\n')))) {
            i += d[i] == '\n' ? 1 : 2;  // a blank line
            continue;
        }
        std::string_view date, code;
        bool finDeLigne = false, dateLue = false;
        int64_t secondes = 0;
        for (std::size_t c = 0; c < largeur; ++c) {
            const Rôle rôle = rôles[c];
            if (finDeLigne) {  // the cells a short row lacks are empty
                if (rôle.genre == Genre::Mesure) {
                    mesures[rôle.mesure].p[rangées] = std::numeric_limits<float>::quiet_NaN();
                    mesures[rôle.mesure].vide = true;
                }
                continue;
            }
            std::size_t j;
            if (rôle.genre == Genre::Mesure) {
                Mesure& m = mesures[rôle.mesure];
                float v;
                const CelluleLue lue = LireCelluleDécimale(d, i, n, séparateur, v, j);
                if (lue == CelluleLue::Nombre) {
                    if (!valeur(m, v)) return std::nullopt;
                } else if (lue == CelluleLue::Vide) {
                    m.p[rangées] = std::numeric_limits<float>::quiet_NaN();
                    m.vide = true;
                } else {
                    j = délimiteur(d, i, n, séparateur);
                    std::size_t fin = j;
                    if ((j == n || d[j] == '\n') && fin > i && d[fin - 1] == '\r') --fin;
                    if (!lireNombre(std::string_view(d + i, fin - i), virgule, v) || !valeur(m, v))
                        return std::nullopt;
                }
            } else if (rôle.genre == Genre::Date && i + 19 <= n &&
                       (i + 19 == n || d[i + 19] == séparateur || d[i + 19] == '\n') &&
                       horodatages.MêmeJour(d + i, secondes)) {
                j = i + 19;  // a time of the day before's (its end found with it)
                dateLue = true;
            } else {
                j = délimiteur(d, i, n, séparateur);
                std::size_t fin = j;
                if ((j == n || d[j] == '\n') && fin > i && d[fin - 1] == '\r') --fin;
                const std::string_view x(d + i, fin - i);
                if (rôle.genre == Genre::Date) date = x;
                if (rôle.genre == Genre::Code) code = x;
            }
            finDeLigne = j == n || d[j] == '\n';
            i = j + 1;
        }
        if (!finDeLigne) return std::nullopt;  // a row of too many cells
        std::optional<int32_t> décalage;
        if (!dateLue && !horodatages.Lire(date, secondes, décalage)) return std::nullopt;
        if (décalage) {
            if (r.décalage.empty()) r.décalage.reserve(lignes), r.décalage.assign(rangées, sansDécalage);
            r.décalage.push_back(*décalage);
        } else if (!r.décalage.empty()) {
            r.décalage.push_back(sansDécalage);
        }
        r.secondes[rangées] = secondes;
        r.dateHeure[rangées] = DateDeSecondes(secondes);
        r.ligne[rangées] = ligne;
        if (!code.empty()) r.codeDonnée[rangées].assign(code);
        ++rangées;
    }
    if (rangées == 0) return std::nullopt;
    r.secondes.resize(rangées);
    r.dateHeure.resize(rangées);
    r.ligne.resize(rangées);
    r.codeDonnée.resize(rangées);
    r.colonneDate = static_cast<std::size_t>(cd) + 1;
    r.fichier.assign(rangées, 0);
    Horloge(r, o);
    for (Mesure& m : mesures) {
        if (!m.valeur) continue;                            // an empty column counts as absent
        if (m.vide && o.combler <= 0) return std::nullopt;  // a missing value
        m.v.resize(rangées);
        r.mesures.emplace(*m.nom, std::move(m.v));
    }
    r.aCodeDonnée = cc >= 0;
    if (enFahrenheit(r, quantités, unités, o)) return std::nullopt;
    return r;
}

// The cells of one line of a spreadsheet, quotes taken off: to find its header, before the file
// is read as a table.
std::vector<std::string> cellulesDe(std::string_view ligne, char sép) {
    std::vector<std::string> r(1);
    bool cité = false;
    for (std::size_t i = 0; i < ligne.size(); ++i) {
        const char c = ligne[i];
        if (c == '"' && cité && i + 1 < ligne.size() && ligne[i + 1] == '"')
            r.back() += '"', ++i;
        else if (c == '"')
            cité = !cité;
        else if (c == sép && !cité)
            r.emplace_back();
        else if (c != '\r')
            r.back() += c;
    }
    if (r.front().rfind("\xEF\xBB\xBF", 0) == 0) r.front().erase(0, 3);  // a byte-order mark
    return r;
}

// The cells of a line that name what the file holds (a timestamp, a measurement, a column the
// user named).
std::size_t cellulesConnues(const std::vector<std::string>& cellules, const OptionsEntrée& o) {
    return static_cast<std::size_t>(
        std::count_if(cellules.begin(), cellules.end(), [&](const std::string& c) {
            return c.find_first_not_of(" \t") != std::string::npos && ColonneLue(c, o);
        }));
}

// Where a spreadsheet's header is, and the separator of its cells. Most files begin with it; an
// export may put title lines above it (the header is then the first line of which two cells name
// known quantities), and a data logger's TOA5 file has a line about the logger above it and
// two below it, the units of each column and how the logger made each value (its header is its
// second line). The lines that are not the header's or the rows' are made blank, the file's
// lines keeping their numbers for the messages.
struct Disposition {
    char séparateur = ',';
    std::vector<std::string> unités;  // a line of units below the header, else empty
    bool lignesRetirées = false;
};
Disposition disposer(std::string& texte, const OptionsEntrée& o) {
    constexpr std::size_t lignesVues = 30;
    std::vector<std::pair<std::size_t, std::size_t>> lignes;  // the first lines: start, end
    for (std::size_t i = 0; i < texte.size() && lignes.size() < lignesVues;) {
        const std::size_t f = std::min(texte.find('\n', i), texte.size());
        lignes.emplace_back(i, f);
        i = f + 1;
    }
    const auto ligne = [&](std::size_t k) {
        return std::string_view(texte).substr(lignes[k].first, lignes[k].second - lignes[k].first);
    };
    Disposition d;
    d.séparateur = séparateurDe(texte);
    if (lignes.empty()) return d;
    std::vector<std::size_t> blanches;
    const auto première = cellulesDe(ligne(0), ',');
    if (première.front().find_first_not_of(' ') != std::string::npos &&
        première.front().substr(première.front().find_first_not_of(' ')).rfind("TOA5", 0) == 0 &&
        lignes.size() >= 4) {
        d.séparateur = ',';
        d.unités = cellulesDe(ligne(2), ',');
        blanches = {0, 2, 3};
    } else if (cellulesConnues(cellulesDe(ligne(0), d.séparateur), o) == 0) {
        for (std::size_t k = 1; k < lignes.size() && blanches.empty(); ++k)
            for (const char sép : {',', ';', '\t'})
                if (cellulesConnues(cellulesDe(ligne(k), sép), o) >= 2) {
                    d.séparateur = sép;
                    for (std::size_t j = 0; j < k; ++j) blanches.push_back(j);
                    break;
                }
    }
    for (auto k = blanches.rbegin(); k != blanches.rend(); ++k)
        texte.erase(lignes[*k].first, lignes[*k].second - lignes[*k].first);
    d.lignesRetirées = !blanches.empty();
    return d;
}

// The order of the numbers of a file's dates: ISO when every date reads as such; else day first
// when a first number is above 12, month first when a second one is, day first for dates with
// dots; nullopt when nothing tells (every number 12 or below), with the first such row in ligne.
std::optional<OrdreDate> ordreDesDates(const VuesCSV& t, std::size_t c, std::size_t& ligne) {
    bool autre = false, jour = false, mois = false, points = false, année = false;
    for (std::size_t r = 0; r < t.Lignes(); ++r) {
        const std::string_view x = t.Cellule(r, c);
        if (LireHorodatage(x)) continue;
        std::size_t i = x.find_first_not_of(' '), n1 = 0, n2 = 0;
        if (i == std::string_view::npos) continue;
        int a = 0, b = 0;
        for (; i < x.size() && x[i] >= '0' && x[i] <= '9' && n1 < 5; ++i, ++n1) a = a * 10 + (x[i] - '0');
        if (i >= x.size() || n1 == 0 || (x[i] != '/' && x[i] != '.')) continue;
        points |= x[i] == '.';
        for (++i; i < x.size() && x[i] >= '0' && x[i] <= '9' && n2 < 3; ++i, ++n2) b = b * 10 + (x[i] - '0');
        if (!autre) ligne = t.LigneFichier(r);
        autre = true;
        année |= n1 == 4;
        jour |= n1 <= 2 && a > 12;
        mois |= n2 <= 2 && b > 12;
    }
    if (!autre) return OrdreDate::ISO;
    if (année) return OrdreDate::AMJ;
    if (jour && !mois) return OrdreDate::JMA;
    if (mois && !jour) return OrdreDate::MJA;
    if (jour && mois) return OrdreDate::JMA;  // not one order: the rows that do not read say so
    if (points) return OrdreDate::JMA;
    return std::nullopt;
}

}  // namespace

Relevés RelevésCSV(std::string texte, const std::string& fichier, const OptionsEntrée& o) {
    if (o.latin1) {
        texte = latin1VersUTF8(texte);
    } else if (std::size_t mauvais = 0; !UTF8Valide(texte, &mauvais)) {
        std::size_t ligne = 1;
        for (std::size_t k = 0; k < mauvais; ++k) ligne += texte[k] == '\n';
        throw ErreurEntrée(fichier, ligne, 0,
                           "not valid UTF-8 (byte " + std::to_string(mauvais + 1) + "); " +
                               NomOption(o.interface, Option::Encodage, "latin1") +
                               " reads a file in Latin-1 (ISO 8859-1, Windows-1252)");
    }
    // a file with the old line ends of a CR alone: each one a line end
    if (texte.find('\n') == std::string::npos && texte.find('\r') != std::string::npos)
        std::replace(texte.begin(), texte.end(), '\r', '\n');
    const Disposition disposition = disposer(texte, o);
    const char séparateur = disposition.séparateur;
    if (texte.find('"') == std::string::npos && !disposition.lignesRetirées)
        if (auto r = relevésDirects(texte, fichier, séparateur, o)) return std::move(*r);
    const VuesCSV c = LireVuesCSV(texte, fichier, séparateur);
    const std::size_t lh = c.LigneEntête();
    Relevés r;
    r.fichiers = {fichier};
    r.nom = std::filesystem::path(fichier).stem().string();
    std::size_t colonne = 0;
    std::string message;
    const auto quantités = Quantités(entêtes(c), o, r.avertissements, colonne, message);
    if (!message.empty()) throw ErreurEntrée(fichier, lh, colonne == SIZE_MAX ? 0 : colonne + 1, message);
    const auto unités = UnitésDéclarées(entêtes(c), quantités, disposition.unités, o, colonne, message);
    if (!message.empty()) throw ErreurEntrée(fichier, lh, colonne + 1, message);
    // dates of three numbers: in the order the user gave, else the one the file's dates show
    OptionsEntrée lues = o;
    if (const auto d = std::find(quantités.begin(), quantités.end(), "dateHeure");
        d != quantités.end() && !o.ordreDonné) {
        std::size_t ligne = 0;
        const auto ordre = ordreDesDates(c, static_cast<std::size_t>(d - quantités.begin()), ligne);
        if (!ordre)
            throw ErreurEntrée(
                fichier, ligne, static_cast<std::size_t>(d - quantités.begin()) + 1,
                "the dates do not tell the day from the month (no number of either above 12 in the file): " +
                    NomOption(o.interface, Option::FormatDate, "DMY") + " reads them day first, " +
                    NomOption(o.interface, Option::FormatDate, "MDY") + " month first");
        lues.ordreDate = *ordre;
    }
    SourceFichier source{c, fichier, séparateur != ','};
    source.ordre = lues.ordreDate;
    r = construire(source, quantités, unités, lues, std::move(r));
    if (const auto f = enFahrenheit(r, quantités, unités, o))
        throw ErreurEntrée(fichier, lh, f->first + 1, f->second);
    return r;
}

Relevés RelevésColonnes(const std::vector<ColonneMémoire>& colonnes, const OptionsEntrée& o) {
    const SourceMémoire source{colonnes, o.ordreDate};
    std::vector<std::string> noms;
    for (const auto& c : colonnes) {
        if (std::count_if(colonnes.begin(), colonnes.end(), [&](const auto& x) { return x.nom == c.nom; }) >
            1)
            throw ErreurEntrée("", "column '" + c.nom + "' given twice");
        if (SourceMémoire::taille(c) != source.n())
            throw ErreurEntrée("", "column '" + c.nom + "' has " + std::to_string(SourceMémoire::taille(c)) +
                                       " values, '" + colonnes.front().nom + "' " +
                                       std::to_string(source.n()));
        noms.push_back(c.nom);
    }
    if (!colonnes.empty() && source.n() == 0) throw ErreurEntrée("", "the columns hold no values");
    Relevés r;
    std::size_t colonne = 0;
    std::string message;
    std::vector<Avertissement> ignorés;  // the front end names the columns it does not pass
    const auto quantités = Quantités(noms, o, ignorés, colonne, message);
    if (!message.empty())
        throw ErreurEntrée(colonne == SIZE_MAX ? "" : "column '" + noms[colonne] + "'", message);
    const auto d = std::find(quantités.begin(), quantités.end(), "dateHeure");
    if (d != quantités.end()) r.nomColonneDate = noms[static_cast<std::size_t>(d - quantités.begin())];
    const auto unités = UnitésDéclarées(noms, quantités, {}, o, colonne, message);
    if (!message.empty()) throw ErreurEntrée("column '" + noms[colonne] + "'", message);
    r = construire(source, quantités, unités, o, std::move(r));
    if (const auto f = enFahrenheit(r, quantités, unités, o))
        throw ErreurEntrée("column '" + noms[f->first] + "'", f->second);
    return r;
}

Station StationDepuisTexte(const std::string& texte, const std::string& fichier) {
    return EntréeDepuisTexte(texte, fichier, OptionsEntrée{});
}

ErreurEntrée FauteStation(const Station& s, const std::string& message) {
    return s.fichier.empty() ? ErreurEntrée("", message) : ErreurEntrée(s.fichier, 0, 0, message);
}

bool ColonneLue(std::string_view nom) {
    return nom == "dateHeure" || nom == "codeDonnée" ||
           std::find(colonnesMesures.begin(), colonnesMesures.end(), nom) != colonnesMesures.end();
}

Station StationDepuisColonnes(const std::vector<ColonneMémoire>& colonnes) {
    return StationDepuisColonnes(colonnes, OptionsEntrée{});
}

Station LireStation(const std::string& chemin) {
    return LireEntrée({chemin}, OptionsEntrée{});
}

Date JourDe(Date d, BaseHoraire base) {
    // A row labelled 00:00 by the end of its hour belongs to the day before.
    const double l = VersLinéaire(d) - (base == BaseHoraire::FinDHeure ? 1.0 / 86400 : 0.0);
    return DepuisLinéaire(std::floor(l));
}

namespace {
// How a column's hours make its day (a mean for a column the table does not know).
Réunion réunion(const std::string& nom) {
    const QuantitéStation* q = QuantitéStationDe(nom);
    return q ? q->jour : Réunion::Moyenne;
}

// The value of each day of a column: op applied over the day's rows in order.
template <class Op>
void cumuler(const float* v, const std::vector<std::size_t>& débuts, double initial, Op op,
             std::vector<double>& cumul) {
    for (std::size_t k = 0; k + 1 < débuts.size(); ++k) {
        double c = initial;
        for (std::size_t r = débuts[k]; r < débuts[k + 1]; ++r) c = op(c, v[r]);
        cumul[k] = c;
    }
}
}  // namespace

Journalier Agréger(const Station& s, BaseHoraire base) {
    Journalier j;
    if (s.Journalière()) {
        // the rows are the days, labelled by their date
        for (Date d : s.dateHeure) j.jour.push_back(JourDe(d, BaseHoraire::DébutDHeure));
        j.codeDonnée = s.codeDonnée;
        for (const auto& [nom, v] : s.mesures) {
            auto& sortie = j.mesures[nom];
            sortie = v;
            if (réunion(nom) == Réunion::Énergie)  // the day's mean power
                for (auto& x : sortie) x = static_cast<float>(static_cast<double>(x) * 86400 / 1e6);
        }
        return j;
    }
    // the days, each from its first row to the next day's: a row whose instant, less the base's
    // second, lies in [D, D + 1) of the day D before it is of that day (floor would give D), and
    // only the others take JourDe
    std::vector<std::size_t> débuts;
    const double avant = base == BaseHoraire::FinDHeure ? 1.0 / 86400 : 0.0;
    double jour = 0;
    for (std::size_t r = 0; r < s.dateHeure.size(); ++r) {
        const double t = VersLinéaire(s.dateHeure[r]) - avant;
        if (!j.jour.empty() && t >= jour && t < jour + 1) continue;
        const Date d = JourDe(s.dateHeure[r], base);
        if (j.jour.empty() || d != j.jour.back()) {
            j.jour.push_back(d);
            débuts.push_back(r);
            jour = VersLinéaire(d);
        }
    }
    débuts.push_back(s.dateHeure.size());
    const std::size_t jours = j.jour.size();
    j.codeDonnée.resize(jours);
    for (std::size_t k = 0; k < jours; ++k) j.codeDonnée[k] = s.codeDonnée[débuts[k + 1] - 1];
    // each column day by day, its rows in order (the same sums as row by row)
    std::vector<double> cumul(jours);
    std::vector<std::size_t> débutsCourts;
    for (const auto& [nom, v] : s.mesures) {
        const float* x = v.data();
        const Réunion r = réunion(nom);
        // a column that ends before the rows (a quantity the forecast lacks): its days up to its
        // last row
        const std::vector<std::size_t>* d = &débuts;
        if (v.size() < s.dateHeure.size()) {
            débutsCourts.clear();
            for (std::size_t k = 0; k < jours && débuts[k] < v.size(); ++k) débutsCourts.push_back(débuts[k]);
            débutsCourts.push_back(v.size());
            d = &débutsCourts;
        }
        const std::vector<std::size_t>& bornes = *d;
        const std::size_t n = bornes.size() - 1;
        if (r == Réunion::Maximum)
            cumuler(
                x, bornes, -1e30, [](double c, float y) { return std::max(c, static_cast<double>(y)); },
                cumul);
        else if (r == Réunion::Minimum)
            cumuler(
                x, bornes, 1e30, [](double c, float y) { return std::min(c, static_cast<double>(y)); },
                cumul);
        else
            cumuler(
                x, bornes, 0.0, [](double c, float y) { return c + static_cast<double>(y); }, cumul);
        std::vector<float>& sortie = j.mesures[nom];
        sortie.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            double c = cumul[k];
            if (r == Réunion::Énergie) c = c * 3600 / 1e6;  // hours of mean W/m²
            if (r == Réunion::Moyenne) c /= static_cast<double>(bornes[k + 1] - bornes[k]);
            sortie[k] = static_cast<float>(c);
        }
    }
    return j;
}

}  // namespace qel_saison
