// The CSV file of each computation, laid out as its table: the date or date-time (or the row
// number of a details computation) first, then the outputs, each number written as the
// shortest decimal that reads back to it.
#include <charconv>
#include <cmath>

#include "saison/rapport.hpp"
#include "saison/table.hpp"
#include "saison/texte.hpp"

namespace vimbo {

using namespace QEL_Vimbo10;

namespace {

void ajouterCellule(std::string& out, std::string_view t) {
    if (t.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(t);
        return;
    }
    out += '"';
    for (char c : t) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// Dates of a column written fast: the calendar part is worked out once per day.
class ÉcrivainDates {
  public:
    void ajouter(std::string& out, Date d, bool avecHeure) {
        if (!DateValide(d)) {
            out.append(TexteDate(d));
            return;
        }
        const double l = VersLinéaire(d), j = std::floor(l);
        const long long secondes = std::llround((l - j) * 86400.0);
        if (secondes >= 86400) {
            out.append(avecHeure ? TexteDate(d) : TexteDate(d).substr(0, 10));
            return;
        }
        if (j != jour_) {
            jour_ = j;
            const std::string t = FormatISO(DepuisLinéaire(j));
            std::copy(t.begin(), t.begin() + 10, tampon_);
        }
        if (!avecHeure) {
            out.append(tampon_, 10);
            return;
        }
        const auto deux = [&](int pos, long long v) {
            tampon_[pos] = static_cast<char>('0' + v / 10);
            tampon_[pos + 1] = static_cast<char>('0' + v % 10);
        };
        deux(11, secondes / 3600);
        deux(14, secondes / 60 % 60);
        deux(17, secondes % 60);
        out.append(tampon_, 19);
    }

  private:
    double jour_ = std::nan("");
    char tampon_[19] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0',
                        'T', '0', '0', ':', '0', '0', ':', '0', '0'};
};

// Appends element i of an output array (nothing where the array lacks it).
void ajouterÉlément(std::string& out, const Valeur& v, std::size_t i, ÉcrivainDates& dates) {
    char b[64];
    std::visit(
        [&](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (estTableau<X>) {
                using T = typename X::value_type;
                if (i >= x.Taille()) return;
                const T& e = x.Valeurs()[i];
                if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                    if (e == 0)
                        out += '0';  // the commonest value of risks, levels and shares
                    else if (!std::isfinite(e))
                        out.append(TexteDouble(e));
                    else if constexpr (std::is_same_v<T, float>)
                        out.append(b, ÉcrireSingle(b, b + sizeof b, e));
                    else
                        out.append(b, std::to_chars(b, b + sizeof b, e).ptr);
                } else if constexpr (std::is_same_v<T, Date>) {
                    dates.ajouter(out, e, true);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    ajouterCellule(out, e);
                } else {
                    out.append(b, std::to_chars(b, b + sizeof b, e).ptr);
                }
            }
        },
        v);
}
}  // namespace

void ÉcrireCSV(const Saison& s,
               const std::function<void(const std::string& nom, std::string_view texte)>& écrire) {
    std::string texte;
    ÉcrivainDates datesLignes, datesValeurs;
    for (const auto& cs : s.classes)
        for (const auto& c : cs.calculs) {
            if (!c.Lancé()) continue;
            const std::string nom =
                cs.classe->nom + "-" + c.méthode->nom + (c.statut.ok() ? ".csv" : ".failed.csv");
            const TableCalcul t = Table(c);
            texte.clear();
            texte += t.première;
            for (const auto* x : t.sorties) {
                texte += ',';
                ajouterCellule(texte, x->first);
            }
            texte += '\n';
            texte.reserve(texte.size() + t.lignes * (20 + 12 * t.sorties.size()));
            for (std::size_t i = 0; i < t.lignes; ++i) {
                if (t.détails)
                    texte += std::to_string(i);
                else
                    datesLignes.ajouter(texte, c.dates[i], c.horaire);
                for (const auto* x : t.sorties) {
                    texte += ',';
                    ajouterÉlément(texte, x->second, i, datesValeurs);
                }
                texte += '\n';
            }
            écrire(nom, texte);
        }
}

}  // namespace vimbo
