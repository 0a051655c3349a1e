// The input layer: the options checked once, the headers a spreadsheet may carry, the readers
// chosen by format, several files of one station joined, and the normalised layout written.
#include "saison/entree.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "frame/fichiers_surs.hpp"
#include "saison/arret.hpp"
#include "saison/csv.hpp"
#include "saison/ecriture.hpp"
#include "saison/options.hpp"
#include "saison/quantites.hpp"
#include "saison/releves.hpp"
#include "saison/texte.hpp"

namespace fs = std::filesystem;

namespace qel_saison {

using namespace QEL_Vimbo10;

namespace {

// Common English headers, compared in their normalised form (see normaliser): those of the
// timestamp, each measurement's from its row of the station table, then the data code's.
const std::vector<std::pair<std::string_view, std::string_view>> entêtesConnus = [] {
    std::vector<std::pair<std::string_view, std::string_view>> e{{"date", "dateHeure"},
                                                                 {"datetime", "dateHeure"},
                                                                 {"date/time", "dateHeure"},
                                                                 {"timestamp", "dateHeure"}};
    for (const QuantitéStation& q : QuantitésStation())
        for (std::string_view a : q.alias)
            if (!a.empty()) e.emplace_back(a, q.nom);
    e.insert(e.end(), {{"flag", "codeDonnée"}, {"code", "codeDonnée"}});
    return e;
}();

std::string_view rogner(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A header as it is compared: units in brackets left out, ASCII letters in lower case, and
// nothing but letters and digits kept ("Temp (°C)" is "temp", "Precip. Amount (mm)"
// "precipamount", "soil_temp_5cm" "soiltemp5cm").
std::string normaliser(std::string_view h) {
    std::string r;
    int profondeur = 0;
    for (char c : h) {
        if (c == '(' || c == '[') {
            ++profondeur;
        } else if (c == ')' || c == ']') {
            profondeur = std::max(0, profondeur - 1);
        } else if (profondeur == 0) {
            const auto o = static_cast<unsigned char>(c);
            if (o >= 'A' && o <= 'Z')
                r += static_cast<char>(o - 'A' + 'a');
            else if ((o >= 'a' && o <= 'z') || (o >= '0' && o <= '9') || o >= 0x80)
                r += c;
        }
    }
    // a degree sign outside brackets is a unit too
    for (std::size_t p; (p = r.find("\xC2\xB0")) != std::string::npos;) r.erase(p, 2);
    return r;
}

// The quantity a header names by itself: a name of the normalised layout, or a known header.
std::string quantitéDe(std::string_view entête) {
    if (ColonneLue(entête)) return std::string(entête);
    const std::string n = normaliser(entête);
    if (n.empty()) return "";
    for (const auto& [connu, q] : entêtesConnus)
        if (normaliser(connu) == n) return std::string(q);
    return "";
}

// The known name closest to a header, compared as headers are; "" when none is close.
std::string plusProche(std::string_view entête) {
    std::vector<std::string> noms{"dateHeure"}, normalisés;
    noms.insert(noms.end(), colonnesMesures.begin(), colonnesMesures.end());
    noms.push_back("codeDonnée");
    for (const auto& [connu, q] : entêtesConnus) noms.emplace_back(connu);
    for (const auto& n : noms) normalisés.push_back(normaliser(n));
    const std::string proche = NomProche(normaliser(entête), normalisés);
    if (proche.empty()) return "";
    return noms[static_cast<std::size_t>(std::find(normalisés.begin(), normalisés.end(), proche) -
                                         normalisés.begin())];
}

Relevés relevés(std::string texte, const std::string& fichier, const OptionsEntrée& o) {
    const bool uscrn = o.format == FormatEntrée::USCRN || (o.format == FormatEntrée::Auto && EstUSCRN(texte));
    return uscrn ? RelevésUSCRN(texte, fichier, o) : RelevésCSV(std::move(texte), fichier, o);
}

std::string minuscules(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::string StationUSCRN(const fs::path& p) {
    const std::string n = p.filename().string();
    if (n.size() <= 18 || n.rfind("CRNH0203-", 0) != 0 || n[13] != '-' || p.extension() != ".txt") return "";
    for (std::size_t k = 9; k < 13; ++k)
        if (n[k] < '0' || n[k] > '9') return "";
    return n.substr(14, n.size() - 18);
}

const std::vector<std::pair<std::string_view, std::string_view>>& EntêtesConnus() {
    return entêtesConnus;
}

std::vector<std::string> Quantités(const std::vector<std::string>& entêtes, const OptionsEntrée& o,
                                   std::vector<Avertissement>& avertissements, std::size_t& colonne,
                                   std::string& message) {
    std::vector<std::string> q(entêtes.size());
    // the user's --column first, by the header as written, else as compared
    for (const auto& [quantité, entête] : o.colonnes) {
        std::size_t k = 0;
        while (k < entêtes.size() && rogner(entêtes[k]) != rogner(entête)) ++k;
        if (k == entêtes.size()) {
            k = 0;
            while (k < entêtes.size() && normaliser(entêtes[k]) != normaliser(entête)) ++k;
        }
        if (k == entêtes.size()) {
            colonne = SIZE_MAX;  // the header as a whole
            message =
                NomColonne(o.interface, quantité, entête) + ": no column \"" + entête + "\" in the header";
            return q;
        }
        q[k] = quantité;
    }
    for (std::size_t k = 0; k < entêtes.size(); ++k) {
        if (!q[k].empty()) continue;
        const std::string_view h = rogner(entêtes[k]);
        const std::string quantité = quantitéDe(h);
        if (quantité.empty()) {
            if (!h.empty()) {
                const std::string proche = plusProche(h);
                avertissements.push_back(
                    {"colonne « " + Extrait(h) + " » non lue (" +
                         (proche.empty() ? "aucun nom connu n'en est proche"
                                         : "le nom connu le plus proche est " + proche) +
                         " ; " + NomColonne(o.interface, "QUANTITÉ", "ENTÊTE") + " dit ce qu'elle contient)",
                     "column \"" + Extrait(h) + "\" is not read (" +
                         (proche.empty() ? "no known name is close" : "the closest known name is " + proche) +
                         "; " + NomColonne(o.interface, "QUANTITY", "HEADER") + " names what it holds)"});
            }
            continue;
        }
        if (o.colonnes.count(quantité)) {
            const std::string option = NomColonne(o.interface, quantité, o.colonnes.at(quantité));
            avertissements.push_back(
                {"colonne « " + Extrait(h) + " » non lue : " + option + " donne " + quantité,
                 "column \"" + Extrait(h) + "\" is not read: " + option + " gives " + quantité});
            continue;
        }
        for (std::size_t j = 0; j < k; ++j)
            if (q[j] == quantité) {
                colonne = k;
                message = "columns \"" + Extrait(rogner(entêtes[j])) + "\" and \"" + Extrait(h) +
                          "\" both hold " + quantité + ": " + NomColonne(o.interface, quantité, "HEADER") +
                          " says which to read";
                return q;
            }
        q[k] = quantité;
    }
    return q;
}

OptionsEntrée ValiderEntrée(const DemandeEntrée& d, bool heureDébut) {
    OptionsEntrée o;
    o.base = heureDébut ? BaseHoraire::DébutDHeure : BaseHoraire::FinDHeure;
    o.interface = d.interface;
    const std::string format = minuscules(d.format);
    if (format == "auto")
        o.format = FormatEntrée::Auto;
    else if (format == "csv")
        o.format = FormatEntrée::CSV;
    else if (format == "uscrn")
        o.format = FormatEntrée::USCRN;
    else
        throw ErreurOption("the input format is auto, csv or uscrn, not \"" + d.format + "\"");
    if (d.fuseau) {
        if (d.fuseau->empty() || !FuseauConnu(*d.fuseau))
            throw ErreurOption(
                NomOption(d.interface, Option::Fuseau) + ": no time zone \"" + *d.fuseau +
                "\" in the system's time zone database (an IANA name such as America/New_York)");
        o.fuseau = *d.fuseau;
    }
    const std::string unités = minuscules(d.unités);
    if (unités != "metric" && unités != "imperial")
        throw ErreurOption("the units are metric or imperial, not \"" + d.unités + "\"");
    o.impériales = unités == "imperial";
    const std::string encodage = minuscules(d.encodage);
    if (encodage == "latin1" || encodage == "latin-1" || encodage == "iso-8859-1")
        o.latin1 = true;
    else if (encodage != "utf-8" && encodage != "utf8")
        throw ErreurOption("the encoding is utf-8 or latin1, not \"" + d.encodage + "\"");
    for (const auto& [quantité, entête] : d.colonnes) {
        const std::string q = quantitéDe(quantité);
        if (q.empty())
            throw ErreurOption(
                NomColonne(d.interface, quantité, entête) +
                ": unknown quantity (dateHeure, one of the measurements such as températureMoyAir, "
                "or codeDonnée" +
                (plusProche(quantité).empty() ? "" : "; the closest is " + plusProche(quantité)) + ")");
        if (rogner(entête).empty())
            throw ErreurOption(NomColonne(d.interface, quantité, "") + " names no header");
        if (!o.colonnes.emplace(q, entête).second)
            throw ErreurOption((d.interface == Interface::Python ? "colonnes: " : "--column ") + q +
                               " given twice");
    }
    if (d.combler < 0 || d.combler > 10000)
        throw ErreurOption(NomOption(d.interface, Option::Combler, std::to_string(d.combler)) +
                           ": the longest run filled is 0 to 10000");
    o.combler = static_cast<int>(d.combler);
    return o;
}

bool ColonneLue(std::string_view nom, const OptionsEntrée& o) {
    for (const auto& [q, entête] : o.colonnes)
        if (rogner(nom) == rogner(entête) || normaliser(nom) == normaliser(entête)) return true;
    return !quantitéDe(rogner(nom)).empty();
}

Station EntréeDepuisTexte(const std::string& texte, const std::string& fichier, const OptionsEntrée& o) {
    return Terminer(relevés(texte, fichier, o), o);
}

Station LireEntrée(const std::vector<std::string>& fichiers, const OptionsEntrée& o) {
    if (fichiers.empty()) throw ErreurEntrée("", "no station file");
    if (fichiers.size() == 1) return Terminer(relevés(LireTexte(fichiers.front()), fichiers.front(), o), o);
    std::vector<Relevés> parties;
    for (const auto& f : fichiers) parties.push_back(relevés(LireTexte(f), f, o));
    return Terminer(Joindre(std::move(parties), !o.fuseau.empty()), o);
}

Station StationDepuisColonnes(const std::vector<ColonneMémoire>& colonnes, const OptionsEntrée& o) {
    return Terminer(RelevésColonnes(colonnes, o), o);
}

std::string NomDeStation(const std::string& fichier) {
    const std::string uscrn = StationUSCRN(fs::path(fichier));
    return uscrn.empty() ? fs::path(fichier).stem().string() : uscrn;
}

std::vector<std::vector<std::string>> GrouperStations(const std::vector<std::string>& fichiers) {
    std::vector<std::vector<std::string>> groupes;
    std::vector<std::string> clés;
    for (const auto& f : fichiers) {
        const fs::path p(f);
        const std::string station = StationUSCRN(p);
        const std::string clé = station.empty() ? "" : (p.parent_path() / station).string();
        const auto g = clé.empty() ? clés.end() : std::find(clés.begin(), clés.end(), clé);
        if (g == clés.end()) {
            groupes.push_back({f});
            clés.push_back(clé);
        } else {
            groupes[static_cast<std::size_t>(g - clés.begin())].push_back(f);
        }
    }
    return groupes;
}

namespace {

// The normalised file's text, in one string: a row's timestamp from its day's text, worked out
// once a day (the text TexteDate gives), and each measure by the Single writer.
std::string texteStation(const Station& s) {
    std::string t = "dateHeure";
    for (const auto& m : colonnesMesures) (t += ",") += m;
    t += ",codeDonnée\n";
    std::vector<const std::vector<float>*> colonnes;
    for (const auto& m : colonnesMesures) colonnes.push_back(s.A(m) ? &s.mesures.at(m) : nullptr);
    // a row: its timestamp, a cell of at most 64 characters for each measure, the ends
    const std::size_t ligneMax = 19 + colonnes.size() * 65 + 2;
    t.reserve(t.size() + s.dateHeure.size() * 64);
    int64_t jourConnu = INT64_MIN;
    char jour[11] = {};  // "YYYY-MM-DDT"
    const auto chiffres = [](char* p, int n, int64_t v) {
        for (int k = n - 1; k >= 0; --k, v /= 10) p[k] = static_cast<char>('0' + v % 10);
    };
    for (std::size_t r = 0; r < s.dateHeure.size(); ++r) {
        VérifierArrêt(r);
        const std::size_t début = t.size();
        t.resize(début + ligneMax);
        char* p = t.data() + début;
        const Date d = s.dateHeure[r];
        if (DateValide(d)) {
            const calendrier::JourEtSeconde js = calendrier::Arrondir(d);
            if (js.jours != jourConnu) {
                const calendrier::JourCivil c = calendrier::DepuisJours(js.jours);
                chiffres(jour, 4, c.année);
                jour[4] = '-', jour[7] = '-', jour[10] = 'T';
                chiffres(jour + 5, 2, c.mois);
                chiffres(jour + 8, 2, c.jour);
                jourConnu = js.jours;
            }
            std::memcpy(p, jour, sizeof jour);
            chiffres(p + 11, 2, js.secondes / 3600);
            p[13] = ':';
            chiffres(p + 14, 2, js.secondes / 60 % 60);
            p[16] = ':';
            chiffres(p + 17, 2, js.secondes % 60);
            p += 19;
        } else {
            const std::string x = TexteDate(d);
            t.resize(début + x.size() + ligneMax);
            p = t.data() + début;
            p = std::copy(x.begin(), x.end(), p);
        }
        for (const auto* c : colonnes) {
            *p++ = ',';
            if (c) p = std::to_chars(p, p + 64, (*c)[r]).ptr;
        }
        *p++ = ',';
        t.resize(static_cast<std::size_t>(p - t.data()));
        if (!s.codeDonnée[r].empty()) t += CelluleTableur(s.codeDonnée[r]);
        t += '\n';
    }
    return t;
}

}  // namespace

void ÉcrireStationCSV(const Station& s, std::ostream& out) {
    out << texteStation(s);
}

namespace {

// The mark a file must hold to be replaced without --force: NUL bytes, which no text file holds,
// so that without --force no existing file is ever taken for one the command may replace.
constexpr char texteAucuneMarque[] = "\0vimbo convert replaces a file only with --force\0";
constexpr std::string_view aucuneMarque{texteAucuneMarque, sizeof texteAucuneMarque - 1};

}  // namespace

Station Convertir(const std::vector<std::string>& fichiers, const std::string& sortie, const OptionsEntrée& o,
                  bool forcer) {
    if (sortie.empty()) throw ErreurOption("convert needs --out FILE, the normalised file to write");
    std::error_code e;
    for (const auto& f : fichiers)
        if (fs::exists(sortie, e) && fs::equivalent(f, sortie, e))
            throw ErreurOption("--out " + sortie + " is the input file " + f +
                               ": convert never writes over its input");
    if (fs::is_directory(sortie, e)) throw ErreurOption("--out " + sortie + " is a folder, not a file");
    // refused before the reading, which may take a while: whatever is there (a link too) is the
    // user's until they say otherwise
    struct stat st {};
    if (::lstat(sortie.c_str(), &st) == 0) {
        // a device, a FIFO or a socket is never replaced, --force or not
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            throw ErreurOption("--out " + sortie + " exists and is " + QEL_Vimbo10::GenreFichier(st.st_mode) +
                               "; convert writes only regular files");
        if (!forcer)
            throw ErreurOption("--out " + sortie +
                               " exists; convert leaves it as it is (--force replaces it)");
    }
    Station s = LireEntrée(fichiers, o);
    // written whole or not at all, over the file the user named
    const std::string texte = texteStation(s);
    VérifierArrêt();
    RemplacerFichier(sortie, texte, aucuneMarque, forcer);
    return s;
}

}  // namespace qel_saison
