/*
 * Moves a station's data both ways between files and the store. Ingestion reads a text through the
 * input layer with the options of its FicheStation, flattens it to hourly rows and hands them to
 * the Magasin. Calculer goes the other way: it writes the stored rows out as CSV text, has the
 * input layer read that text, and runs the season on the result. Actualiser then records the
 * events found. Nothing is kept between calls here; what lasts is in the Magasin passed in.
 */
#include "saison/magasin.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

#include "saison/calcul.hpp"
#include "saison/csv.hpp"
#include "saison/lot.hpp"
#include "saison/prevision.hpp"
#include "saison/releves.hpp"
#include "saison/texte.hpp"

namespace qel_saison {

// Compares explicit ASCII ranges, so the locale plays no part and the bytes of an accented letter
// are refused. Dots are allowed inside but not first nor doubled, since the id goes into paths:
// "a.b" passes, ".a" and "a..b" do not.
bool IdentifiantValide(std::string_view id) {
    if (id.empty() || id.size() > 64 || id.front() == '.') return false;
    for (const char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_' || c == '.'))
            return false;
    return id.find("..") == std::string_view::npos;
}

int64_t Maintenant() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string TexteInstant(int64_t ms) {
    // Rounds down, also before 1970, so that the remainder below stays within 0 to 999. For ms =
    // -1, plain division would give second 0 and remainder -1; this gives second -1 and remainder
    // 999, that is 23:59:59.999 of the day before.
    const std::time_t s = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm t{};
    gmtime_r(&s, &t);
    char b[48];
    const auto reste = static_cast<int>(ms - static_cast<int64_t>(s) * 1000);
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, reste);
    return b;
}

// A text of digits alone, up to 15 of them, is taken as milliseconds before any date is tried;
// that length cannot overflow int64_t. Anything else goes to LireHorodatage, once its final Z and
// its fraction have been taken off.
std::optional<int64_t> LireInstant(std::string_view texte) {
    // milliseconds as a number
    if (!texte.empty() && texte.find_first_not_of("0123456789") == std::string_view::npos &&
        texte.size() < 16) {
        int64_t v = 0;
        for (const char c : texte) v = v * 10 + (c - '0');
        return v;
    }
    int64_t fraction = 0;
    std::string_view t = texte;
    if (t.ends_with('Z')) t.remove_suffix(1);
    if (const auto p = t.find('.'); p != std::string_view::npos) {
        const std::string_view f = t.substr(p + 1);
        if (f.empty() || f.size() > 3 || f.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        // Missing digits count as zeros on the right: ".5" goes 5, 50, 500 and gives 500 ms, not
        // 5.
        for (std::size_t k = 0; k < 3; ++k) fraction = fraction * 10 + (k < f.size() ? f[k] - '0' : 0);
        t = t.substr(0, p);
    }
    const auto h = LireHorodatage(t);
    // The fields are turned into seconds as they stand, as UTC, with no offset applied; a text
    // that brings an offset is therefore refused rather than read as another instant.
    if (!h || h->décalage) return std::nullopt;
    return Secondes(h->année, h->mois, h->jour, h->heure, h->minute, h->seconde) * 1000 + fraction;
}

namespace {

// Shared by EntréeDe and SaisonDe, so that a file is read and a season validated under the same
// input options. An empty fuseau is left unset, which keeps "no zone given" apart from a zone of
// empty text.
DemandeEntrée demandeEntrée(const FicheStation& f) {
    DemandeEntrée d;
    d.format = f.format;
    if (!f.fuseau.empty()) d.fuseau = f.fuseau;
    d.unités = f.unités;
    d.colonnes = f.colonnes;
    d.encodage = f.encodage;
    d.combler = f.combler;
    return d;
}

}  // namespace

OptionsEntrée EntréeDe(const FicheStation& f) {
    return ValiderEntrée(demandeEntrée(f), f.heureDébut);
}

OptionsSaison SaisonDe(const FicheStation& f, const std::optional<std::string>& aujourdhui) {
    DemandeSaison d;
    d.heureDébut = f.heureDébut;
    d.année = f.année;
    d.langue = f.langue;
    d.scénario = f.scénario;
    d.biofix = f.biofix;
    d.boutonRose = f.boutonRose;
    if (!f.site.empty()) d.site = f.site;
    d.arguments = f.arguments;
    d.aujourdhui = aujourdhui;
    d.entrée = demandeEntrée(f);
    return Valider(d);
}

// Turns columns into rows. valeurs[k] belongs to the k-th name of colonnesMesures, the order
// texteNormalisé relies on when it writes its header and cells. A measurement the station lacks
// has a null pointer here and becomes NaN in every row.
std::vector<Relevé> RelevésDe(const qel_saison::Station& s) {
    std::vector<const std::vector<float>*> colonnes;
    for (const auto& m : colonnesMesures) colonnes.push_back(s.A(m) ? &s.mesures.at(m) : nullptr);
    std::vector<Relevé> v(s.dateHeure.size());
    for (std::size_t r = 0; r < v.size(); ++r) {
        v[r].heure = Secondes(s.dateHeure[r]);
        for (std::size_t k = 0; k < nombreMesures; ++k)
            v[r].valeurs[k] = colonnes[k] ? (*colonnes[k])[r] : std::nanf("");
        if (s.aCodeDonnée && r < s.codeDonnée.size()) v[r].code = s.codeDonnée[r];
    }
    return v;
}

namespace {

// The station read from a text: by the input layer with the station's options, or, for an
// Open-Meteo forecast, from its layout on its own clock (metric, as it is converted).
Station lire(const FicheStation& f, const std::string& texte, const std::string& fichier,
             const std::string& format) {
    if (format != "open-meteo") {
        // Works on a copy, so that a format given for this one text overrides the station's own
        // without altering its record; an empty format keeps the station's.
        FicheStation g = f;
        if (!format.empty()) g.format = format;
        return EntréeDepuisTexte(texte, fichier, EntréeDe(g));
    }
    const PrévisionOpenMeteo p = DepuisOpenMeteo(texte, fichier);
    FicheStation g = f;
    g.format = "csv";
    g.fuseau = p.fuseau;
    g.unités = "metric";
    g.encodage = "utf-8";
    // The station's header names describe its own files, not the converted layout, so they must
    // not be applied to it.
    g.colonnes.clear();
    g.heureDébut = false;  // each value is that of the hour that ends at its time
    return EntréeDepuisTexte(p.csv, fichier, EntréeDe(g));
}

}  // namespace

BilanIngestion IngérerTexte(Magasin& m, const FicheStation& f, const std::string& texte,
                            const std::string& fichier, bool prévision, int64_t reçu,
                            const std::string& format) {
    // The text is read and checked in full before the store is touched: an input error thrown here
    // leaves the stored rows as they were.
    const Station s = lire(f, texte, fichier, format);
    const std::vector<Relevé> lignes = RelevésDe(s);
    return prévision ? m.RemplacerPrévision(f.id, fichier, lignes, reçu)
                     : m.Ingérer(f.id, fichier, lignes, reçu);
}

BilanIngestion IngérerFichier(Magasin& m, const FicheStation& f, const std::string& chemin, bool prévision,
                              int64_t reçu, const std::string& format) {
    const std::string nom = std::filesystem::path(chemin).filename().string();
    Station s;
    if (format == "open-meteo") {
        s = lire(f, LireTexte(chemin), nom, format);
    } else {
        FicheStation g = f;
        if (!format.empty()) g.format = format;
        s = LireEntrée({chemin}, EntréeDe(g));
    }
    const std::vector<Relevé> lignes = RelevésDe(s);
    return prévision ? m.RemplacerPrévision(f.id, nom, lignes, reçu) : m.Ingérer(f.id, nom, lignes, reçu);
}

namespace {

static_assert(nombreMesures == 8, "one stored column per measurement of a station file");

// The stored rows in the normalised layout of data/, read again by the input layer as a file of
// that layout is read: the season runs on what `vimbo season` would read from such a file.
std::string texteNormalisé(const std::vector<Relevé>& lignes) {
    std::string t = "dateHeure";
    for (const auto& m : colonnesMesures) (t += ',') += m;
    t += ",codeDonnée\n";
    char nombre[64];
    for (const auto& l : lignes) {
        t += TexteDate(DateDeSecondes(l.heure));
        for (const float v : l.valeurs) {
            t += ',';
            // to_chars gives the shortest text that parses back to the same float, whatever the
            // locale, and adds no final zero, hence the end pointer. NaN leaves the cell empty.
            if (!std::isnan(v)) t.append(nombre, std::to_chars(nombre, nombre + sizeof nombre, v).ptr);
        }
        t += ',';
        t += CelluleTableur(l.code);
        t += '\n';
    }
    return t;
}

Station stationDe(const FicheStation& f, const std::vector<Relevé>& lignes, const char* suffixe) {
    // Units, column names and zone were applied when the rows were ingested, so only the hour
    // convention is passed on; giving the units again would convert the values twice.
    OptionsEntrée o;
    o.base = f.heureDébut ? BaseHoraire::DébutDHeure : BaseHoraire::FinDHeure;
    Station s = EntréeDepuisTexte(texteNormalisé(lignes), f.id + suffixe + ".csv", o);
    // the events are named after the station's id, which stays; its pages show its display name
    s.nom = f.id + suffixe;
    s.titre = f.nom;
    return s;
}

}  // namespace

RésultatStation Calculer(Magasin& m, const FicheStation& f, const std::optional<std::string>& aujourdhui) {
    RésultatStation r;
    const Langue L{f.langue == "en"};
    const std::string nomFichier = f.id + ".csv";
    // Whatever the work throws, a refused option from SaisonDe included, ends up as text in
    // r.erreur; callers test that field instead of catching.
    Protéger(
        nomFichier,
        [&] {
            const OptionsSaison opt = SaisonDe(f, aujourdhui);
            const std::vector<Relevé> observations = m.Observations(f.id);
            if (observations.empty())
                throw ErreurEntrée(nomFichier, 0, 0, L("aucune observation encore", "no observation yet"));
            Station s = stationDe(f, observations, "");
            std::optional<Station> prévision;
            // The store keeps only the latest forecast, which says nothing of what was forecast on
            // an earlier day, so a replay runs on observations alone. The comparison of back()
            // below needs both lists in time order.
            if (!aujourdhui) {
                const std::vector<Relevé> p = m.Prévision(f.id);
                // a forecast wholly before the observations says nothing more: left out
                if (!p.empty() && p.back().heure > observations.back().heure)
                    prévision = stationDe(f, p, "-forecast");
            }
            Préparer(s, prévision ? &*prévision : nullptr, opt);
            // A station kept over several years shows the season of its latest: the year its
            // observations last reached into the orchard season (or the year asked for), with
            // that year's gaps.
            OptionsSaison oa = opt;
            // The last year is the latest: with years 2025 and 2026, the season run is 2026. oa is
            // a separate copy because opt is still the one the years were drawn from.
            if (const std::vector<int> années = AnnéesSaison(s, opt); années.size() > 1 || opt.année)
                LimiterÀLAnnée(s, oa, années.back());
            const Saison saison = CalculerSaison(s, oa);
            const std::vector<Événement> événements = Événements(saison);
            r.année = saison.année;
            r.aujourdhui = TexteDate(saison.aujourdhui).substr(0, 10);
            // The CSV files are collected in memory under their names; nothing is written to disk
            // here.
            ÉcrireCSV(saison,
                      [&](const std::string& nom, std::string_view texte) { r.fichiers[nom] = texte; });
            r.fichiers["events.csv"] = ÉvénementsCSV(événements);
            r.fichiers["rapport.html"] = HTML(saison, événements);
            r.manchettes = Manchettes(saison, événements);
            // an id that comes again in one season is its second occurrence, in date order
            std::map<std::string, int> fois;
            for (const auto& e : événements) {
                std::string ligne = ÉvénementsJSONL({e});
                if (!ligne.empty() && ligne.back() == '\n') ligne.pop_back();
                std::string clé = e.id;
                // Ids A, B, A give the keys A, B and A#2. The numbering follows the order of the
                // list, so a change in that order would move keys from one event to another.
                if (const int n = ++fois[clé]; n > 1) clé += "#" + std::to_string(n);
                r.événements.emplace_back(std::move(clé), std::move(ligne));
            }
        },
        r.erreur);
    // The work may have thrown after filling some of these, so they are emptied: a result with an
    // error carries no partial report.
    if (!r.erreur.empty()) {
        r.fichiers.clear();
        r.manchettes.clear();
        r.événements.clear();
    }
    return r;
}

// On an error r.événements is empty, and recording an empty list would mark the station's stored
// events as withdrawn; hence the early return with zero counts. r is filled in either case, so the
// caller can read the error from it.
ChangementsÉvénements Actualiser(Magasin& m, const FicheStation& f, RésultatStation& r, int64_t instant) {
    r = Calculer(m, f);
    // a station whose data cannot make a season keeps the events it had
    if (!r.erreur.empty()) return {};
    return m.EnregistrerÉvénements(f.id, r.événements, instant);
}

}  // namespace qel_saison
