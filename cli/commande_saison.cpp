#include "cli/commande_saison.hpp"

#include <unistd.h>

#include <ostream>

#include "saison/texte.hpp"

namespace vimbo {

namespace {

// NAME=VALUE as the command line joins them.
std::vector<std::pair<std::string, std::string>> paires(const std::vector<std::string>& textes,
                                                        const char* option, const char* forme) {
    std::vector<std::pair<std::string, std::string>> r;
    for (const auto& t : textes) {
        const auto égal = t.find('=');
        if (égal == std::string::npos || égal == 0)
            throw ErreurOption(std::string(option) + " expects " + forme + ", got \"" + t + "\"");
        r.emplace_back(t.substr(0, égal), t.substr(égal + 1));
    }
    return r;
}

}  // namespace

int CommandeSaison(const OptionsCommandeSaison& o, std::ostream& out, std::ostream& err) {
    OptionsSaison opt;
    std::vector<std::string> fichiers;
    try {
        DemandeSaison d = o.demande;
        d.biofix = paires(o.biofix, "--biofix", "CLASS=YYYY-MM-DD");
        d.arguments = paires(o.arguments, "--arg", "NAME=VALUE");
        opt = Valider(d);
        fichiers = Stations(o.fichiers);
    } catch (const ErreurOption& e) {
        err << "vimbo: " << UneLigne(e.what()) << "\n";
        return 2;
    }
    const bool plusieurs = fichiers.size() > 1, terminal = ::isatty(2);
    const auto progrès = [&](std::size_t fait, std::size_t total, const std::string& fichier) {
        if (terminal)
            err << "\r[" << fait << "/" << total << "] " << fichier << "\x1b[K" << std::flush;
        else if (plusieurs && (fait == total || fait % std::max<std::size_t>(1, total / 20) == 0))
            err << "[" << fait << "/" << total << "] " << fichier << "\n";
    };
    const auto bilans = ExécuterLot(fichiers, opt, o.sorties, o.jobs, progrès);
    if (terminal) err << "\r\x1b[K" << std::flush;

    int code = 0;
    for (const auto& b : bilans) {
        if (!b.erreur.empty()) {
            err << "vimbo: " << UneLigne(b.erreur) << "\n";
            code = 2;
            continue;
        }
        for (const auto& a : b.avertissements)
            err << "vimbo: " << UneLigne(b.fichier) << ": "
                << (opt.anglais ? "warning: " : "avertissement : ") << a << "\n";
        if (!b.résumé.empty())
            out << b.résumé;
        else if (plusieurs)
            out << b.fichier << " → " << b.dossier << "\n";
    }
    return code;
}

}  // namespace vimbo
