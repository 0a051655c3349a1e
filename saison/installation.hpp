// Whether this copy of the library can run a season: for a machine that runs stations for
// others (a worker of a cluster) and must fail at start-up, not with every station's phenology
// quietly missing because the database is not where the library looks for it.
#pragma once

#include <cstddef>
#include <string>

namespace qel_saison {

struct Installation {
    std::string dossier;    // the folder the model library was loaded from
    std::string basePhéno;  // the phenology database it reads, in that folder
    std::size_t classes = 0;
};

// Every registered class created, and a day of the BBCH phenology computed, which opens the
// database and reads its crop. Throws QEL_Vimbo10::Erreur with the failing status: 53 for a
// missing database, 75 for one that cannot be read or that another user can have put or changed
// (its message names the file and why), the creation failure of a class.
Installation VérifierInstallation();

}  // namespace qel_saison
