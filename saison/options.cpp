#include "saison/options.hpp"

#include "frame/registre.hpp"
#include "saison/texte.hpp"

namespace vimbo {

using namespace QEL_Vimbo10;

OptionsSaison Valider(const DemandeSaison& d) {
    OptionsSaison o;
    o.base = d.heureDébut ? BaseHoraire::DébutDHeure : BaseHoraire::FinDHeure;
    if (d.année) {
        // the dates of a season must lie within the calendar of automation dates
        if (*d.année < 100 || *d.année > 9999)
            throw ErreurOption("the season year " + std::to_string(*d.année) + " is outside 100 to 9999");
        o.année = static_cast<int>(*d.année);
    }
    if (d.langue != "fr" && d.langue != "en")
        throw ErreurOption("the language is fr or en, not \"" + d.langue + "\"");
    o.anglais = d.langue == "en";
    if (d.scénario < 1 || d.scénario > 3)
        throw ErreurOption("the fire blight scenario is 1, 2 or 3, not " + std::to_string(d.scénario));
    o.scénario = static_cast<int16_t>(d.scénario);
    for (const auto& [classe, date] : d.biofix) {
        const DescriptionClasse* c = Registre::Instance().Trouver(classe);
        if (!c) throw ErreurOption("biofix: unknown class \"" + classe + "\" (vimbo list shows the classes)");
        const auto j = LireDate(date);
        if (!j) throw ErreurOption("biofix of " + c->nom + ": \"" + date + "\" is not a date (YYYY-MM-DD)");
        o.biofix[c->nom] = *j;
    }
    if (d.boutonRose) {
        o.boutonRose = LireDate(*d.boutonRose);
        if (!o.boutonRose)
            throw ErreurOption("pink bud: \"" + *d.boutonRose + "\" is not a date (YYYY-MM-DD)");
    }
    if (d.site) {
        std::vector<std::string> p{""};
        for (char c : *d.site) {
            if (c == ',')
                p.emplace_back();
            else
                p.back() += c;
        }
        if (p.size() != 3 || p[0].empty() || p[1].empty() || p[2].empty())
            throw ErreurOption("site: expected LATITUDE,LONGITUDE,TIMEZONE (e.g. 42.44,-76.25,-5), got \"" +
                               *d.site + "\"");
        o.arguments["latitude"] = p[0];
        o.arguments["longitude"] = p[1];
        o.arguments["fuseauHoraire"] = p[2];
    }
    for (const auto& [nom, valeur] : d.arguments) {
        if (nom.empty()) throw ErreurOption("argument with an empty parameter name");
        o.arguments[nom] = valeur;
    }
    return o;
}

}  // namespace vimbo
