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
        m.aujourdhui = s.aujourdhui;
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
      << L("Réseau de stations", "Station network") << "</h1>\n<div class=\"cartes\">\n";
    // one card per station, which wraps on a phone: its topics one under the other
    for (const auto& e : stations) {
        o << "<div class=\"carte\">";
        if (!e.erreur.empty()) {
            o << "<h2>" << h(e.fichier) << "</h2><p class=\"échec\">" << L("Pas de rapport : ", "No report: ")
              << h(e.erreur) << "</p></div>\n";
            continue;
        }
        o << "<h2><a href=\"" << échapper(EncoderURL(e.dossier)) << "/rapport.html\">" << h(e.dossier)
          << "</a></h2><p class=\"technique\">" << h(e.fichier) << "</p>";
        if (!e.manchettes.empty())
            o << "<p>" << L("État au ", "As of ") << "<strong>"
              << h(JourLisible(e.manchettes.front().aujourdhui, L)) << "</strong></p>";
        o << "<ul class=\"thèmes\">";
        for (const auto& m : e.manchettes) {
            o << "<li";
            if (m.rang >= 0)
                o << " style=\"background:" << couleurRisque(static_cast<std::size_t>(m.rang), m.classes)
                  << "33\"";
            o << "><strong>" << h(m.thème) << "</strong>" << L(" : ", ": ") << h(m.texte) << "</li>";
        }
        o << "</ul></div>\n";
    }
    o << "</div></body></html>\n";
    return texte;
}

}  // namespace vimbo
