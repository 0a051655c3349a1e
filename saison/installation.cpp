/*
 * Tests the model library by using it: finds its folder, creates one object of each registered
 * class, then runs a small phenology computation that needs the database. The first failure
 * throws, so a returned Installation means that all the steps passed.
 */
#include "saison/installation.hpp"

#include <filesystem>
#include <memory>
#include <system_error>

#include "frame/registre.hpp"
#include "fruit/pheno_bbch.hpp"

namespace vimbo {

using namespace QEL_Vimbo10;

Installation VérifierInstallation() {
    Installation r;
    // as the loader named it (with the "../" of a relative run path), then without them
    r.dossier = DossierBibliothèque();
    std::error_code e;
    // With the error code overload a path that cannot be resolved does not throw: the folder stays
    // as the loader named it.
    if (const auto net = std::filesystem::weakly_canonical(r.dossier, e); !e) r.dossier = net.string();
    r.basePhéno = CheminBasePhéno(r.dossier);
    for (const auto& c : Registre::Instance().Classes()) {
        std::unique_ptr<ObjetAuto> o;
        // The object is dropped at the end of each turn, since only its creation is tested.
        if (const Statut s = CréerObjet(c->progid, o); !s.ok())
            throw Erreur(s.numéro(), c->nom + " cannot be created: " + s.description());
        ++r.classes;
    }
    // With an empty registry the loop above tests nothing and would pass.
    if (r.classes == 0) throw Erreur(err::interne, "the model library registered no class");

    // One day of hourly records at 10 °C: the engine opens the database before it reads them.
    clsPhénoMcIntoshBBCH phéno;
    if (const Statut s = phéno.Class_Initialize(); !s.ok()) throw Erreur(s);
    std::vector<Date> heures;
    for (int h = 1; h <= 24; ++h) heures.push_back(DateHeure(2000, 3, 1, h));
    Tableau<std::string> code(0, std::vector<std::string>(heures.size())), codeSortie;
    Tableau<Date> dateHeure(0, heures), date, dateVeg, dateComm, dateReprod;
    Tableau<float> air(0, std::vector<float>(heures.size(), 10.f)), sol = air, veg, comm, reprod;
    // The output arrays are there only to satisfy the call; the status alone is read.
    const Statut s =
        phéno.VimboPhénoMcIntoshBBCH(intBBCH_00, 0, 45.f, -73.f, -5.f, code, dateHeure, air, sol, codeSortie,
                                     date, dateVeg, veg, dateComm, comm, dateReprod, reprod);
    if (!s.ok()) throw Erreur(s.numéro(), "the phenology database " + r.basePhéno + ": " + s.description());
    return r;
}

}  // namespace vimbo
