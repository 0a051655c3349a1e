// The CSV file of each computation, laid out as its table: the date or date-time (or the row
// number of a details computation) first, then the outputs, each number written as the
// shortest decimal that reads back to it.
//
// A season writes some fifty thousand rows, most of them hours whose outputs repeat from one
// hour to the next (a risk at 0 all night, a degree-day sum unchanged until the next day), so
// the text is written through a pointer into one buffer, each column's type is resolved once,
// each column remembers the text of its last value, and the dates column, the same in most
// files, is formatted once.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "saison/csv.hpp"
#include "saison/rapport.hpp"
#include "saison/table.hpp"
#include "saison/texte.hpp"

namespace qel_saison {

using namespace QEL_Vimbo10;

namespace {

// The text of a file, written through a pointer; room is made for a row at a time (a text cell,
// of any length, makes its own).
class Tampon {
  public:
    // Room for n more characters at p.
    char* place(char* p, std::size_t n) {
        if (static_cast<std::size_t>(fin_ - p) >= n) return p;
        const std::size_t écrits = static_cast<std::size_t>(p - texte_.data());
        texte_.resize(std::max(2 * texte_.size(), écrits + n));
        fin_ = texte_.data() + texte_.size();
        return texte_.data() + écrits;
    }
    char* début() {
        if (texte_.empty()) texte_.resize(1 << 16);
        fin_ = texte_.data() + texte_.size();
        return texte_.data();
    }
    std::string_view jusquÀ(const char* p) const {
        return {texte_.data(), static_cast<std::size_t>(p - texte_.data())};
    }

  private:
    std::string texte_;
    char* fin_ = nullptr;
};

// The most characters a number or a date cell takes (a Double's shortest form is 24 at most).
constexpr std::size_t celluleMax = 32;

char* copier(char* p, std::string_view t) {
    std::memcpy(p, t.data(), t.size());
    return p + t.size();
}

// A text cell, quoted when it holds a separator, a quote or a line end, and made text for a
// spreadsheet when it would read as a formula; room for it is made here.
char* ajouterCellule(Tampon& tampon, char* p, std::string_view t) {
    const bool formule = FormuleTableur(t);
    if (t.find_first_of(",\"\r\n") == std::string_view::npos) {
        p = tampon.place(p, t.size() + 1);
        if (formule) *p++ = '\'';
        return copier(p, t);
    }
    p = tampon.place(p, 2 * t.size() + 3);
    *p++ = '"';
    if (formule) *p++ = '\'';
    for (char c : t) {
        if (c == '"') *p++ = '"';
        *p++ = c;
    }
    *p++ = '"';
    return p;
}

// Dates of a column written fast: the calendar part is worked out once per day, the time of day
// from the whole seconds. The text is TexteDate's (the date alone when !avecHeure): a time that
// rounds to midnight is the next day's, as there.
class ÉcrivainDates {
  public:
    // Writes at p, which has room for celluleMax characters.
    char* ajouter(char* p, Date d, bool avecHeure) {
        if (!DateValide(d)) return copier(p, TexteDate(d));
        calendrier::JourEtSeconde js;
        try {
            js = calendrier::Arrondir(d);
        } catch (const Erreur&) {
            // the last half second of the calendar, which rounds out of it
            const std::string t = TexteDate(d);
            return copier(p, avecHeure ? std::string_view(t) : std::string_view(t).substr(0, 10));
        }
        return écrire(p, js.jours, js.secondes, avecHeure);
    }

  private:
    // The day's text kept from the last date of that day (one calendar call a day), then the
    // time of day after it.
    char* écrire(char* p, int64_t j, int64_t secondes, bool avecHeure) {
        if (j != jour_) {
            jour_ = j;
            const ChampsDate c = Décomposer(DepuisLinéaire(static_cast<double>(j)));
            const auto chiffres = [&](int pos, int n, int v) {
                for (int k = pos + n - 1; k >= pos; --k, v /= 10)
                    texteJour_[k] = static_cast<char>('0' + v % 10);
            };
            chiffres(0, 4, c.année);
            chiffres(5, 2, c.mois);
            chiffres(8, 2, c.jour);
        }
        std::memcpy(p, texteJour_, 10);
        if (!avecHeure) return p + 10;
        const auto deux = [](char* q, int64_t n) {
            q[0] = static_cast<char>('0' + n / 10);
            q[1] = static_cast<char>('0' + n % 10);
        };
        p[10] = 'T';
        deux(p + 11, secondes / 3600);
        p[13] = ':';
        deux(p + 14, secondes / 60 % 60);
        p[16] = ':';
        deux(p + 17, secondes % 60);
        return p + 19;
    }

    std::optional<int64_t> jour_;
    char texteJour_[10] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0'};
};

// The dates columns of the files, each formatted once for every computation over the same dates
// (most run over the season's hours or its days, a few from a later start).
class ColonnesDates {
  public:
    // The column of these dates, formatted now unless it was already.
    const ColonnesDates& préparer(const std::vector<Date>& dates, bool horaire) {
        for (std::size_t n = 0; n < colonnes_.size(); ++n)
            if (colonnes_[n].pareille(dates, horaire)) {
                courante_ = n;
                return *this;
            }
        if (colonnes_.size() < 8) colonnes_.emplace_back();
        courante_ = colonnes_.size() < 8 ? colonnes_.size() - 1 : (courante_ + 1) % 8;
        colonnes_[courante_].formater(dates, horaire, écrivain_);
        return *this;
    }
    // Writes the date of row i at p, which has room for celluleMax characters.
    char* écrire(char* p, std::size_t i) const { return colonnes_[courante_].écrire(p, i); }

  private:
    struct Colonne {
        bool horaire = false;
        std::vector<Date> dates;
        std::string textes;              // celluleMax characters a date
        std::vector<uint8_t> longueurs;  // the length of each

        bool pareille(const std::vector<Date>& d, bool h) const {
            return h == horaire && d.size() == dates.size() &&
                   (d.empty() || std::memcmp(d.data(), dates.data(), d.size() * sizeof(Date)) == 0);
        }
        void formater(const std::vector<Date>& d, bool h, ÉcrivainDates& écrivain) {
            horaire = h;
            dates = d;
            textes.assign(d.size() * celluleMax, ' ');
            longueurs.resize(d.size());
            for (std::size_t i = 0; i < d.size(); ++i) {
                char* p = textes.data() + i * celluleMax;
                longueurs[i] = static_cast<uint8_t>(écrivain.ajouter(p, d[i], h) - p);
            }
        }
        char* écrire(char* p, std::size_t i) const {
            std::memcpy(p, textes.data() + i * celluleMax, celluleMax);
            return p + longueurs[i];
        }
    };
    std::vector<Colonne> colonnes_;
    std::size_t courante_ = 0;
    ÉcrivainDates écrivain_;
};

// One output column, its type resolved once, with the text of its last value.
class Colonne {
  public:
    explicit Colonne(const Valeur& v) {
        std::visit(
            [&](const auto& x) {
                using X = std::decay_t<decltype(x)>;
                if constexpr (estTableau<X>) {
                    using T = typename X::value_type;
                    valeurs_ = x.Valeurs().data();
                    taille_ = x.Taille();
                    if constexpr (std::is_same_v<T, int16_t>)
                        sorte_ = Sorte::Integer;
                    else if constexpr (std::is_same_v<T, int32_t>)
                        sorte_ = Sorte::Long;
                    else if constexpr (std::is_same_v<T, float>)
                        sorte_ = Sorte::Single;
                    else if constexpr (std::is_same_v<T, double>)
                        sorte_ = Sorte::Double;
                    else if constexpr (std::is_same_v<T, Date>)
                        sorte_ = Sorte::Date;
                    else
                        sorte_ = Sorte::String;
                }
            },
            v);
    }

    // Appends element i (nothing where the array lacks it) at p, which has room for celluleMax
    // characters, and leaves room for reste more.
    char* ajouter(Tampon& tampon, char* p, std::size_t i, std::size_t reste) {
        if (i >= taille_) return p;
        switch (sorte_) {
            case Sorte::Aucune:
                return p;
            case Sorte::Integer:
                return std::to_chars(p, p + celluleMax, élément<int16_t>(i)).ptr;
            case Sorte::Long:
                return std::to_chars(p, p + celluleMax, élément<int32_t>(i)).ptr;
            case Sorte::Single:
                return nombre(p, élément<float>(i));
            case Sorte::Double:
                return nombre(p, élément<double>(i));
            case Sorte::Date: {
                const Date d = élément<Date>(i);
                return mémorisé(p, d.valeur, [&](char* q) { return dates_.ajouter(q, d, true); });
            }
            case Sorte::String:
                return tampon.place(ajouterCellule(tampon, p, élément<std::string>(i)), reste);
        }
        return p;
    }

  private:
    enum class Sorte { Aucune, Integer, Long, Single, Double, Date, String };

    template <class T>
    const T& élément(std::size_t i) const {
        return static_cast<const T*>(valeurs_)[i];
    }

    template <class T>
    char* nombre(char* p, T e) {
        return mémorisé(p, e, [&](char* q) {
            if (e == 0) {  // the commonest value of risks, levels and shares, of either sign
                *q = '0';
                return q + 1;
            }
            if (!std::isfinite(e)) return copier(q, TexteDouble(e));
            return std::to_chars(q, q + celluleMax, e).ptr;
        });
    }

    // The value's text, copied from the last one when the value is the same to the bit.
    template <class T, class Écrire>
    char* mémorisé(char* p, T e, Écrire écrire) {
        uint64_t bits = 0;
        std::memcpy(&bits, &e, sizeof e);
        if (connu_ && bits == dernier_) {
            std::memcpy(p, texte_, celluleMax);
            return p + longueur_;
        }
        char* f = écrire(p);
        longueur_ = static_cast<std::size_t>(f - p);
        std::memcpy(texte_, p, celluleMax);  // (p has room past the text)
        dernier_ = bits;
        connu_ = true;
        return f;
    }

    Sorte sorte_ = Sorte::Aucune;
    const void* valeurs_ = nullptr;
    std::size_t taille_ = 0;
    bool connu_ = false;
    uint64_t dernier_ = 0;
    std::size_t longueur_ = 0;
    char texte_[celluleMax] = {};
    ÉcrivainDates dates_;
};

}  // namespace

void ÉcrireCSV(const Saison& s,
               const std::function<void(const std::string& nom, std::string_view texte)>& écrire) {
    Tampon tampon;
    ColonnesDates dates;
    std::vector<Colonne> colonnes;
    for (const auto& cs : s.classes)
        for (const auto& c : cs.calculs) {
            if (!c.Lancé()) continue;
            const std::string nom =
                cs.classe->nom + "-" + c.méthode->nom + (c.statut.ok() ? ".csv" : ".failed.csv");
            const TableCalcul t = Table(c);
            char* p = tampon.début();
            p = copier(tampon.place(p, t.première.size()), t.première);
            colonnes.clear();
            for (const auto* x : t.sorties) {
                p = tampon.place(p, 1);
                *p++ = ',';
                p = ajouterCellule(tampon, p, x->first);
                colonnes.emplace_back(x->second);
            }
            p = tampon.place(p, 1);
            *p++ = '\n';
            if (!c.statut.ok()) {
                // What a failed computation left in its outputs is not a result: its file holds
                // the header and one row with the status, whatever the length of the season.
                p = ajouterCellule(tampon, p, ÉtatCalcul(c, s.options.anglais));
                p = tampon.place(p, colonnes.size() + 1);
                for (std::size_t k = 0; k < colonnes.size(); ++k) *p++ = ',';
                *p++ = '\n';
                écrire(nom, tampon.jusquÀ(p));
                continue;
            }
            const ColonnesDates& jours = t.détails ? dates : dates.préparer(c.dates, c.horaire);
            // a row's most characters but for its text cells, which make room for themselves
            const std::size_t ligneMax = celluleMax + colonnes.size() * (1 + celluleMax) + 1;
            for (std::size_t i = 0; i < t.lignes; ++i) {
                p = tampon.place(p, ligneMax);
                p = t.détails ? std::to_chars(p, p + celluleMax, i).ptr : jours.écrire(p, i);
                for (auto& colonne : colonnes) {
                    *p++ = ',';
                    p = colonne.ajouter(tampon, p, i, ligneMax);
                }
                *p++ = '\n';
            }
            écrire(nom, tampon.jusquÀ(p));
        }
}

}  // namespace qel_saison
