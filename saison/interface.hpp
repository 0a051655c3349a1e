// The front end a season is asked from: the command line or the Python module. The messages of
// the options and of the readers name an option as the user of that front end writes it, the
// command line's flag (--tz ZONE) or the Python keyword (fuseau='ZONE').
#pragma once

#include <string>
#include <string_view>

namespace qel_saison {

enum class Interface { LigneDeCommande, Python };

enum class Option { Aujourdhui, Fuseau, Unités, Encodage, Combler, FormatDate };

// The option alone (--tz, fuseau) or with a value, a placeholder such as ZONE included
// (--tz ZONE, fuseau='ZONE'; --fill-gaps 2, combler_trous=2).
inline std::string NomOption(Interface i, Option o, std::string_view valeur = {}) {
    struct Noms {
        const char *drapeau, *motClé;
        bool texte;  // a str keyword: its value quoted
    };
    static constexpr Noms noms[] = {{"--today", "aujourdhui", true},
                                    {"--tz", "fuseau", true},
                                    {"--units", "unités", true},
                                    {"--encoding", "encodage", true},
                                    {"--fill-gaps", "combler_trous", false},
                                    {"--date-format", "format_date", true}};
    const Noms& n = noms[static_cast<int>(o)];
    if (i == Interface::LigneDeCommande)
        return valeur.empty() ? n.drapeau : std::string(n.drapeau) + " " + std::string(valeur);
    if (valeur.empty()) return n.motClé;
    return std::string(n.motClé) + (n.texte ? "='" + std::string(valeur) + "'" : "=" + std::string(valeur));
}

// The column option for a quantity: --column QUANTITY=HEADER, colonnes={'QUANTITY': 'HEADER'}
// (the header left out when empty: --column QUANTITY=, colonnes={'QUANTITY': ''}).
inline std::string NomColonne(Interface i, std::string_view quantité, std::string_view entête) {
    if (i == Interface::LigneDeCommande)
        return "--column " + std::string(quantité) + "=" + std::string(entête);
    return "colonnes={'" + std::string(quantité) + "': '" + std::string(entête) + "'}";
}

// Where the user finds the registered classes.
inline const char* ListeDesClasses(Interface i) {
    return i == Interface::LigneDeCommande ? "vimbo list shows the classes"
                                           : "qel_vimbo10.classes() lists them";
}

}  // namespace qel_saison
