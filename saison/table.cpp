/*
 * Decides how a computation's outputs are laid out: one row per date, unless a non-empty array
 * departs from the dates, then as many numbered rows as the longest output has elements.
 */
#include "saison/table.hpp"

#include <algorithm>

#include "saison/texte.hpp"

namespace qel_saison {

using namespace QEL_Vimbo10;

bool EstDétails(const Calcul& c) {
    for (const auto& [nom, v] : c.sorties)
        if (TailleTableau(v) > 0 && !ParEnregistrement(c, v)) return true;
    return false;
}

TableCalcul Table(const Calcul& c) {
    TableCalcul t;
    t.détails = EstDétails(c);
    t.première = t.détails ? "indice" : c.horaire ? "dateHeure" : "date";
    t.lignes = t.détails ? 0 : c.dates.size();
    for (const auto& s : c.sorties) {
        // Pointers into c.sorties: the table is usable only while c lives and its outputs stay in
        // place.
        t.sorties.push_back(&s);
        if (t.détails) t.lignes = std::max(t.lignes, TailleTableau(s.second));
    }
    return t;
}

bool ParEnregistrement(const Calcul& c, const Valeur& v) {
    const auto b = Bornes(v);
    return b && b->taille == c.dates.size() && b->taille > 0 && b->inf == 0;
}

std::string DateCalcul(const Calcul& c, std::size_t i) {
    if (i >= c.dates.size()) return "";
    return c.horaire ? TexteDate(c.dates[i]) : TexteDate(c.dates[i]).substr(0, 10);
}

}  // namespace qel_saison
