// The index page of a network of stations: one card per station with its state per topic.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <type_traits>

#include "frame/conventions.hpp"
#include "saison/analyse.hpp"
#include "saison/evenements.hpp"
#include "saison/quantites.hpp"
#include "saison/rapport_outils.hpp"
#include "saison/table.hpp"
#include "saison/texte.hpp"
#include "saison/titres.hpp"

namespace vimbo {

using namespace QEL_Vimbo10;
using namespace rapport;

std::vector<Manchette> Manchettes(const Saison& s) {
    return Manchettes(s, Événements(s));
}

std::vector<Manchette> Manchettes(const Saison& s, const std::vector<Événement>& es) {
    const Langue L{s.options.anglais};
    std::vector<Manchette> r;
    for (const Thème th : thèmes) {
        if (!aThème(s, th)) continue;
        Manchette m{NomThème(th, L), L("rien à signaler", "nothing to report")};
        for (const auto& e : es) {
            if (e.classe->classe->thème != th || e.prévu || e.aprèsAscospores || e.Jour() > s.aujourdhui)
                continue;
            m.texte = TexteÉvénement(e, L);
            // a risk or an infection of the last 7 days colours the topic
            if (e.genre != Événement::Genre::Stade && CetteSemaine(e, s) && e.classe->stades &&
                e.rang > m.rang)
                m.rang = e.rang, m.classes = e.classe->stades->valeurs.size();
        }
        r.push_back(std::move(m));
    }
    return r;
}

std::string HTMLIndex(const std::vector<EntréeIndex>& stations, bool anglais) {
    const Langue L{anglais};
    std::string texte;
    Flux<false> o(texte);
    o << "<!DOCTYPE html>\n<html lang=\"" << (anglais ? "en" : "fr") << "\"><head><meta charset=\"utf-8\">"
      << marqueIndex << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>"
      << L("Stations", "Stations") << "</title><style>" << style << "</style></head><body><h1>"
      << L("Réseau de stations", "Station network") << "</h1>\n<div class=\"défile\"><table><tr><th>"
      << L("Station", "Station") << "</th>";
    std::vector<std::string> thèmesVus;
    for (const auto& e : stations)
        for (const auto& m : e.manchettes)
            if (std::find(thèmesVus.begin(), thèmesVus.end(), m.thème) == thèmesVus.end())
                thèmesVus.push_back(m.thème);
    for (const auto& t : thèmesVus) o << "<th>" << h(t) << "</th>";
    o << "</tr>\n";
    for (const auto& e : stations) {
        o << "<tr><td><a href=\"" << échapper(EncoderURL(e.dossier)) << "/rapport.html\">" << h(e.dossier)
          << "</a><br><span class=\"technique\">" << h(e.fichier) << "</span></td>";
        for (const auto& t : thèmesVus) {
            const auto m = std::find_if(e.manchettes.begin(), e.manchettes.end(),
                                        [&](const auto& x) { return x.thème == t; });
            if (m == e.manchettes.end()) {
                o << "<td></td>";
                continue;
            }
            o << "<td";
            if (m->rang >= 0)
                o << " style=\"background:" << couleurRisque(static_cast<std::size_t>(m->rang), m->classes)
                  << "33\"";
            o << ">" << h(m->texte) << "</td>";
        }
        o << "</tr>\n";
    }
    o << "</table></div></body></html>\n";
    return texte;
}

}  // namespace vimbo
