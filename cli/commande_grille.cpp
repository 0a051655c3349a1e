#include "cli/commande_grille.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "frame/fichiers_surs.hpp"

extern char** environ;

namespace vimbo {

namespace fs = std::filesystem;

CLI::App* AjouterGrille(CLI::App& app, OptionsGrille& o) {
    auto* c = app.add_subcommand("grid",
                                 "Run every cell of a weather grid (Zarr, NetCDF) as a station on Dask and "
                                 "write its headlines");
    // every argument, --help included, goes to the module, which reads them
    c->prefix_command();
    c->set_help_flag();
    c->allow_extras();
    c->parse_complete_callback([c, &o] { o.arguments = c->remaining(); });
    return c;
}

#if defined(QEL_PYTHON_EXE) && defined(QEL_PYTHON_DEPUIS_PROGRAMMES) && defined(QEL_PYTHON_CONSTRUCTION) && \
    defined(QEL_PROGRAMMES_CONSTRUCTION_GRILLE)

int CommandeGrille(const OptionsGrille& o, std::ostream& err) {
    // the module of this installation: the build tree's for the vimbo of the build tree, else the
    // one installed beside the program; never one found on a search path
    fs::path dossier;
    try {
        dossier = QEL_Vimbo10::DossierInstallé(QEL_PROGRAMMES_CONSTRUCTION_GRILLE, QEL_PYTHON_CONSTRUCTION,
                                               QEL_PYTHON_DEPUIS_PROGRAMMES);
    } catch (const std::exception& e) {
        err << "vimbo grid: " << e.what() << "\n";
        return 1;
    }
    std::error_code e;
    if (!fs::is_regular_file(dossier / "qel_vimbo10" / "grille.py", e)) {
        err << "vimbo grid: the Python module qel_vimbo10 is not installed beside vimbo (looked in "
            << dossier.string() << ")\n";
        return 1;
    }
    const std::string interpréteur = QEL_PYTHON_EXE;
    std::vector<std::string> arguments{interpréteur, "-m", "qel_vimbo10.grille"};
    arguments.insert(arguments.end(), o.arguments.begin(), o.arguments.end());
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);

    // the environment with the module's folder first on PYTHONPATH
    std::vector<std::string> variables;
    std::string chemin = "PYTHONPATH=" + dossier.string();
    for (char** v = environ; *v; ++v) {
        if (std::strncmp(*v, "PYTHONPATH=", 11) == 0) {
            if ((*v)[11]) chemin += std::string(":") + (*v + 11);
        } else {
            variables.emplace_back(*v);
        }
    }
    variables.push_back(chemin);
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);

    pid_t enfant = 0;
    const int r = ::posix_spawn(&enfant, interpréteur.c_str(), nullptr, nullptr, argv.data(), envp.data());
    if (r != 0) {
        err << "vimbo grid: " << interpréteur << " cannot be run: " << std::strerror(r) << "\n";
        return 1;
    }
    // Ctrl-C reaches the interpreter too (same process group), which stops its cluster and says so;
    // vimbo waits for it
    int statut = 0;
    while (::waitpid(enfant, &statut, 0) < 0) {
        if (errno != EINTR) {
            err << "vimbo grid: waiting for " << interpréteur << ": " << std::strerror(errno) << "\n";
            return 1;
        }
    }
    if (WIFEXITED(statut)) return WEXITSTATUS(statut);
    if (WIFSIGNALED(statut)) {
        err << "vimbo grid: " << interpréteur << " ended by signal " << WTERMSIG(statut) << "\n";
        return 128 + WTERMSIG(statut);
    }
    return 1;
}

#else

int CommandeGrille(const OptionsGrille&, std::ostream& err) {
    err << "vimbo grid: this vimbo was built without the Python module (QEL_PYTHON=OFF)\n";
    return 1;
}

#endif

}  // namespace vimbo
