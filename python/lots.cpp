// qel_vimbo10.saisons(): many stations in one call, run by the host's worker loop with the GIL
// released, each reduced to its headline results: one row per station in a table of NumPy
// columns. And qel_vimbo10.vérifier_installation(), the check a worker makes before it takes
// stations. This file converts; the host runs and reads the seasons (saison/titres.hpp).
#include "python/lots.hpp"

#include <pybind11/eval.h>
#include <pybind11/numpy.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/statut.hpp"
#include "python/conversions.hpp"
#include "python/saison.hpp"
#include "saison/csv.hpp"
#include "saison/entree.hpp"
#include "saison/execution.hpp"
#include "saison/installation.hpp"
#include "saison/titres.hpp"

namespace qel_python {
namespace {

using namespace QEL_Vimbo10;

// DéfinirLots runs this text in the module's own dictionary, so names such as _signature_saison
// and _saisons are looked up there at call time. saisons() and titres_possibles() bind the options
// to saison()'s signature with None in the place of the source, fill in the defaults and drop that
// first value. The C++ side thus gets each option by position, in saison()'s order, and an unknown
// option is a TypeError from bind.
constexpr const char* codePython = R"py(
class Titres(dict):
    """The results of saisons(): a table of NumPy columns, one row per station, in the order of
    the sources. pandas.DataFrame(titres) makes a data frame of it.

    indice: the station's position among the sources (int64)
    station: its name (the file name without folder and extension, also when it cannot be
        read; "" for columns)
    statut: "succès"; "échec_calcul" (a computation failed or a class could not be created: its
        headlines have no value, erreur says which); "entrée" (the station's data or an option
        did not pass the checks: no headline has a value); "échec" (the run itself failed)
    erreur: why, in one line; "" for a success
    avertissements: the station's warnings and the computations not run, one per line
    heures_manquantes: the hours missing between its first and last rows, after any filling
        (int64; days for a daily station)
    heures_remplies: its rows marked E in codeDonnée, those combler_trous filled among them
    non_lancés: the computations that did not run (each named in avertissements)
    then one column per headline (titres lists them), named "CLASS.METHOD:LABEL:GENRE":
        ...:date and ...:fin, datetime64[s]: when a stage (a window's upper end) is first
            reached; NaT when it is not, or has no value
        ...:jours, int64: the days whose highest value falls in a stage's band ("(hors classes)"
            / "(outside the classes)": in none); −1 when it has no value
        ...:périodes, int64: the infection periods of a severity, or in all without a label;
            −1 when it has no value
    """

    titres = ()  # an instance made by __new__ alone has no headlines

    def __init__(self, colonnes=(), titres=()):
        super().__init__(colonnes)
        self.titres = list(titres)

    def __repr__(self):
        n = len(self["indice"]) if "indice" in self else 0
        return f"<Titres: {n} stations, {len(self.titres)} headlines>"


def titres_possibles(langue="fr", **options):
    """Every headline a season with these options may give (saison()'s options, langue naming
    the stages), as Titres column names in the report's order: each computation of a class
    with stages by its stage dates and by its days per band, a details computation by its
    periods. Made from the registry, not from any station: saisons(titres=titres_possibles())
    gives every batch the same columns, which is what qel_vimbo10.dask does by default."""
    lié = _signature_saison.bind(None, langue=langue, **options)
    lié.apply_defaults()
    return _titres_possibles(*list(lié.arguments.values())[1:])


def saisons(sources, *, jobs=1, titres=None, **options):
    lié = _signature_saison.bind(None, **options)
    lié.apply_defaults()
    if not isinstance(sources, (str, bytes)) and not hasattr(sources, "keys"):
        sources = map(_colonnes_unités, sources)
    return _saisons(sources, jobs, titres, *list(lié.arguments.values())[1:])
)py";

// Set as the __doc__ of saisons() by DéfinirLots, since the Python definition above carries no
// docstring.
constexpr const char* documentation =
    R"doc(Runs the season of many stations in one call and returns their headline results as a Titres,
one row per station: help(qel_vimbo10.Titres) describes its columns. The stations run in C++ on
`jobs` threads with the GIL released; a station that fails is a row with its status and error,
never an exception that loses the others.

sources: an iterable of stations, each the path of a station file (str, bytes, os.PathLike), a
    list of the paths of one station's files or a mapping of its columns, as saison() takes them (a column it does not read is a warning of
    its row). Columns are converted as each station starts, so the batch holds only the
    converted columns of the stations running.
jobs: the threads (0: one per core)
titres: the headlines to give, as names of Titres columns ("CLASS.METHOD:LABEL:GENRE"): every
    station is read on those, whatever its own reading, so that batches line up (the Dask layer
    fixes them once for all its partitions). Default: the headlines the report gives of each
    station, the union over the batch in first-seen order; a station without one of them has
    no value there.
options: those of saison() (heure_début, année, langue, scénario, biofix, bouton_rose, site,
    arguments), for every station; checked once, before any station runs (ValueError,
    TypeError).)doc";

// It does not return, so a caller may use the checked value straight after, as saisons() does with
// *col.
[[noreturn]] void fauteValeur(const std::string& texte) {
    throw py::value_error("saisons(): " + texte);
}

// The words of the column statut, in the order of the issues, as Titres gives them and the Dask
// layer indexes them (qel_vimbo10.dask.STATUTS).
constexpr const char* statuts[] = {"succès", "échec_calcul", "entrée", "échec"};
// The enumerator's value is the index into statuts, so the two must keep the same order: Échec is
// 3 and gives "échec".
const char* texteIssue(qel_saison::BilanStation::Issue i) {
    using I = qel_saison::BilanStation::Issue;
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when one is added.
    switch (i) {
        case I::Succès:
        case I::ÉchecCalcul:
        case I::Entrée:
        case I::Échec:
            return statuts[static_cast<std::size_t>(i)];
    }
    // Reached only by a value that is none of the enumerators; it reads as a failed run rather
    // than indexing past the table.
    return statuts[static_cast<std::size_t>(I::Échec)];
}
// Holds the table to one word per issue as long as Échec stays last. It compares the count alone,
// so a change in the order of the enumerators has to be carried over to the words by hand.
static_assert(static_cast<std::size_t>(qel_saison::BilanStation::Issue::Échec) + 1 == std::size(statuts));
// A cell of a grid with no value at all is not run: its status comes after the stations' own.
constexpr const char* statutSansDonnées = "sans_données";

// What a row tells of its station's data besides its warnings' text.
struct Relevé {
    // A station that fails before relevé() runs keeps these zeros in its row.
    int64_t manquantes = 0, remplies = 0;
    // saisons() subtracts this from the row's full count of warnings to get non_lancés.
    std::size_t avertissements = 0;  // the station's own warnings, before the computations not run
};
// Called on the prepared station, inside a worker without the GIL, so it must touch no Python
// object.
Relevé relevé(const qel_saison::Station& s) {
    Relevé r;
    r.avertissements = s.avertissements.size();
    for (const auto& c : s.codeDonnée) r.remplies += c == "E";
    // The step is in minutes and becomes a fraction of a day, the unit of the date differences
    // below: 60 gives 1/24, 1440 gives 1.
    const double pas = s.pas / 1440.0;
    for (std::size_t i = 1; i < s.dateHeure.size(); ++i) {
        // The gap between two neighbouring rows, counted in steps: 1 when nothing is missing, 3
        // between hourly rows at 10:00 and 13:00.
        const double écart = (VersLinéaire(s.dateHeure[i]) - VersLinéaire(s.dateHeure[i - 1])) / pas;
        // The margin of half a step keeps rounding in the dates, or a row slightly late, from
        // counting as a gap. A gap of 3 steps adds 2 missing rows, one of 1.4 adds none, and rows
        // that repeat or go back in time add none either.
        if (écart > 1.5) r.manquantes += static_cast<int64_t>(std::llround(écart)) - 1;
    }
    return r;
}

// Settles both the fill value of a column and its final type in saisons(). The two must agree,
// because the int64 minimum means "no value" only once the column is viewed as dates.
bool estDate(qel_saison::GenreTitre g) {
    return g == qel_saison::GenreTitre::Date || g == qel_saison::GenreTitre::Fin;
}

// Reads the whole iterable, with the GIL held, before any station runs; a generator is used up
// here. The position in the returned list becomes the station's row.
std::vector<SourcePython> lireSources(py::handle sources) {
    // These three would also iterate, but wrongly: a str by characters, bytes by integers and a
    // mapping by its column names, each then taken for a station.
    if (PyUnicode_Check(sources.ptr()) || PyBytes_Check(sources.ptr()) || py::hasattr(sources, "keys"))
        throw py::type_error(
            "saisons(): sources: expected an iterable of stations (paths, lists of one station's paths or "
            "mappings of columns), got one station; pass [station]");
    std::vector<SourcePython> r;
    for (auto s : py::iter(sources)) r.push_back(DécoderSource(s));
    return r;
}

// The source of a station as the host takes it, its columns converted with the GIL taken for that
// time only; a fault of the source or of its conversion is that station's input fault.
qel_saison::SourceStation sourceHôte(const SourcePython& s, const qel_saison::OptionsEntrée& entrée) {
    // A fault noted while the sources were decoded is raised only now, inside the station's own
    // work, so it marks one row and not the call.
    if (s.faute) throw qel_saison::ErreurEntrée("", s.faute->texte);
    qel_saison::SourceStation r;
    // Paths need nothing from Python any more, so a station read from files never waits for the
    // GIL here.
    if (!s.fichiers.empty()) {
        r.fichiers = s.fichiers;
        return r;
    }
    std::vector<std::string> ignorées;
    // Carries the message out of the block below as plain text. The Python exception is read and
    // destroyed while the GIL is held, and the C++ exception is thrown after it has been given
    // back.
    std::optional<std::string> faute;
    {
        py::gil_scoped_acquire gil;
        try {
            r.colonnes = ColonnesPython(s.colonnes, entrée, ignorées);
        } catch (py::error_already_set& e) {
            faute = e.what();
        } catch (const std::exception& e) {
            faute = e.what();
        }
    }
    if (faute) throw qel_saison::ErreurEntrée("", *faute);
    if (!ignorées.empty()) {
        std::string liste;
        // Quotes and joins the names: a and b give 'a', 'b'.
        for (std::size_t k = 0; k < ignorées.size(); ++k) liste += (k ? ", '" : "'") + ignorées[k] + "'";
        r.avertissements.push_back({"colonne(s) ignorée(s), la saison n'en lit aucune : " + liste,
                                    "column(s) ignored, the season reads none of them: " + liste});
    }
    return r;
}

// Builds an array of dtype object holding Python str, so that texts of different lengths need no
// common width. The GIL must be held.
py::object colonneTexte(const std::vector<std::string>& t) {
    py::array a(py::dtype("O"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(t.size())},
                std::vector<py::ssize_t>{});
    auto** p = static_cast<PyObject**>(a.mutable_data());
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Bytes that are not valid UTF-8, as a file name may hold, become the replacement
        // character instead of losing the whole table to an exception.
        PyObject* s = PyUnicode_DecodeUTF8(t[i].data(), static_cast<Py_ssize_t>(t[i].size()), "replace");
        if (!s) throw py::error_already_set();
        // The cell's former content, null or a reference, is released first. The array then owns
        // the new reference, so s is not released here.
        Py_XDECREF(p[i]);
        p[i] = s;
    }
    return a;
}

// Works in three stages: with the GIL held, it checks the options and decodes the sources; with it
// released, the host runs the stations; with it held again, the rows are turned into columns.
// Whatever is wrong with the call itself is raised in the first stage, before a station starts.
py::object saisons(py::handle sources, py::handle jobs, py::handle colonnes, const py::args& options) {
    const qel_saison::OptionsSaison opt = OptionsSaisonPython(options);
    if (!options[indicePrévision].is_none())
        fauteValeur("prévision: a forecast goes with one station; saison() takes it");
    // bool is a subclass of int in Python, so True would otherwise pass for one thread.
    if (PyBool_Check(jobs.ptr()) || !py::isinstance<py::int_>(jobs))
        throw py::type_error(std::string("saisons(): jobs: expected an integer, got ") +
                             Py_TYPE(jobs.ptr())->tp_name);
    const long long fils = jobs.cast<long long>();
    if (fils < 0 || fils > 4096)
        fauteValeur("jobs: expected 0 (one per core) to 4096, got " + std::to_string(fils));

    // Unset and empty differ: None leaves the columns to the stations, while an empty sequence
    // asks for a table without headline columns.
    std::optional<std::vector<qel_saison::ColonneTitre>> demandées;
    if (!colonnes.is_none()) {
        // A str is a sequence too and would be read as one name per character.
        if (PyUnicode_Check(colonnes.ptr()))
            throw py::type_error("saisons(): titres: expected a sequence of column names, got str");
        demandées.emplace();
        for (auto c : py::iter(colonnes)) {
            if (!PyUnicode_Check(c.ptr()))
                throw py::type_error(std::string("saisons(): titres: expected str, got ") +
                                     Py_TYPE(c.ptr())->tp_name);
            const std::string nom = c.cast<std::string>();
            const auto col = qel_saison::ColonneDepuisNom(nom);
            if (!col) fauteValeur("titres: '" + nom + "' is not a headline name (CLASS.METHOD:LABEL:GENRE)");
            demandées->push_back(*col);
        }
    }
    // Must outlive the run, as the workers read it by reference. It holds Python objects, so it is
    // also destroyed with the GIL held, when the function returns.
    const std::vector<SourcePython> liste = lireSources(sources);

    std::vector<qel_saison::LigneTitres> lignes;
    // Sized before the run so that each worker writes its own element k, with no lock and no
    // reallocation under the others.
    std::vector<Relevé> relevés(liste.size());
    {
        // Needed for more than speed: sourceHôte() takes the GIL in the workers to convert
        // columns, and they would wait forever if this thread kept it while waiting for them.
        py::gil_scoped_release libre;
        lignes = qel_saison::TitresLot(
            liste.size(),
            [&](std::size_t k) {
                // An exception from either call leaves the lambda before relevés[k] is written.
                qel_saison::Station s = qel_saison::StationPréparée(sourceHôte(liste[k], opt.entrée), nullptr, opt);
                // Taken before the station is handed over, while its warnings are still only its
                // own.
                relevés[k] = relevé(s);
                return s;
            },
            opt, demandées ? &*demandées : nullptr, static_cast<unsigned>(fils));
    }
    // Without columns asked for, the union of the stations' own, in first-seen order.
    std::vector<qel_saison::ColonneTitre> titres;
    // Stays empty per row when columns were asked for, since the values then follow the order of
    // demandées.
    std::vector<std::vector<std::size_t>> places(lignes.size());  // per row, the index of each of its columns
    if (demandées) {
        titres = *demandées;
    } else {
        // Maps a column's name to its index in titres. If the first row has A and B and the second
        // B and C, titres becomes A, B, C and places[1] is {1, 2}.
        std::map<std::string, std::size_t> vus;
        for (std::size_t r = 0; r < lignes.size(); ++r)
            for (const auto& c : lignes[r].colonnes) {
                // The size before the insertion is the index a new column is about to get; for a
                // name already seen, emplace changes nothing and gives back the earlier index.
                const auto [i, nouveau] = vus.emplace(c.Nom(), titres.size());
                if (nouveau) titres.push_back(c);
                places[r].push_back(i->second);
            }
    }

    // From here on, row r is matched with liste[r] and relevés[r], which relies on the host
    // returning one row per source in the order of the sources.
    const std::size_t n = lignes.size();
    py::dict t;
    py::array_t<int64_t> indice(static_cast<py::ssize_t>(n)), manquantes(static_cast<py::ssize_t>(n)),
        remplies(static_cast<py::ssize_t>(n)), nonLancés(static_cast<py::ssize_t>(n));
    // The local statuts hides the table of words of the same name; texteIssue() still reads the
    // table.
    std::vector<std::string> stations, statuts, erreurs, avertissements;
    for (std::size_t r = 0; r < n; ++r) {
        indice.mutable_data()[r] = static_cast<int64_t>(r);
        manquantes.mutable_data()[r] = relevés[r].manquantes;
        remplies.mutable_data()[r] = relevés[r].remplies;
        const std::size_t av = lignes[r].avertissements.size();
        // Five warnings of which three are the station's own give 2. The comparison comes first
        // because the counts are unsigned and a negative difference would wrap to a huge number.
        nonLancés.mutable_data()[r] =
            static_cast<int64_t>(av > relevés[r].avertissements ? av - relevés[r].avertissements : 0);
        // a station that could not be read is still named by its file
        if (lignes[r].station.empty() && !liste[r].fichiers.empty())
            stations.push_back(std::filesystem::path(liste[r].fichiers.front()).stem().string());
        else
            stations.push_back(lignes[r].station);
        statuts.emplace_back(texteIssue(lignes[r].issue));
        erreurs.push_back(lignes[r].erreur);
        std::string a;
        for (const auto& x : lignes[r].avertissements) a += (a.empty() ? "" : "\n") + x;
        avertissements.push_back(std::move(a));
    }
    t["indice"] = indice;
    t["station"] = colonneTexte(stations);
    t["statut"] = colonneTexte(statuts);
    t["erreur"] = colonneTexte(erreurs);
    t["avertissements"] = colonneTexte(avertissements);
    t["heures_manquantes"] = manquantes;
    t["heures_remplies"] = remplies;
    t["non_lancés"] = nonLancés;
    std::vector<py::array_t<int64_t>> colonnesTitres;
    for (const auto& c : titres) {
        colonnesTitres.emplace_back(static_cast<py::ssize_t>(n));
        // Every cell starts as "no value". The int64 minimum is how NumPy stores NaT; counts use
        // −1 because 0 is a real result.
        std::fill_n(colonnesTitres.back().mutable_data(), n,
                    estDate(c.genre) ? std::numeric_limits<int64_t>::min() : int64_t{-1});
    }
    for (std::size_t r = 0; r < n; ++r) {
        const auto& valeurs = lignes[r].valeurs;
        for (std::size_t i = 0; i < valeurs.size(); ++i) {
            // The i-th value belongs to the i-th column asked for or, without a request, to the
            // column that places gives for this row.
            const std::size_t j = demandées ? i : places[r][i];
            int64_t& v = colonnesTitres[j].mutable_data()[r];
            // Dates are written as whole Unix seconds in an int64 cell; a value without a date
            // leaves the cell at its fill.
            if (estDate(titres[j].genre) && valeurs[i].date) v = SecondesUnix(*valeurs[i].date);
            if (!estDate(titres[j].genre) && valeurs[i].nombre) v = *valeurs[i].nombre;
        }
    }
    py::list noms;
    for (std::size_t j = 0; j < titres.size(); ++j) {
        const py::str nom(titres[j].Nom());
        noms.append(nom);
        // The view reads the same memory as datetime64[s] without converting it, which turns the
        // stored seconds into dates and the int64 minimum into NaT.
        t[nom] = estDate(titres[j].genre) ? colonnesTitres[j].attr("view")("datetime64[s]")
                                          : py::object(colonnesTitres[j]);
    }
    // The names go along as a list because Titres keeps them in its attribute titres, apart from
    // the fixed columns.
    return Réf().classeTitres(t, noms);
}

// Options are converted and names built with the GIL held; only the host's work in between runs
// without it.
py::list titresPossibles(const py::args& options) {
    const qel_saison::OptionsSaison opt = OptionsSaisonPython(options);
    std::vector<qel_saison::ColonneTitre> c;
    {
        py::gil_scoped_release libre;
        c = qel_saison::TitresPossibles(opt);
    }
    py::list noms;
    for (const auto& t : c) noms.append(py::str(t.Nom()));
    return noms;
}

py::dict vérifierInstallation() {
    std::optional<qel_saison::Installation> r;
    std::optional<Erreur> faute;
    {
        py::gil_scoped_release libre;
        try {
            r = qel_saison::VérifierInstallation();
        } catch (const Erreur& e) {
            // Copied out of the block because raising ErreurVimbo creates Python objects, which
            // has to wait until the GIL is held again.
            faute = e;
        }
    }
    // This call throws, so r is known to hold a value below.
    if (faute) LeverErreurVimbo(faute->numéro(), faute->description());
    py::dict d;
    d["dossier"] = py::str(r->dossier);
    d["base_phéno"] = py::str(r->basePhéno);
    d["classes"] = r->classes;
    return d;
}

}  // namespace

// Call it once saison() is defined on the module. The order inside matters as well: the Python
// text must have run before saisons() can be given its documentation and before Titres can be
// fetched.
void DéfinirLots(py::module_& m) {
    m.def("_saisons", &saisons,
          "The work of saisons(): sources, jobs, colonnes, then saison()'s options in order.");
    // Taken from saison() itself, so the batch functions follow its option names, order and
    // defaults without a second list to maintain.
    m.attr("_signature_saison") = py::module_::import("inspect").attr("signature")(m.attr("saison"));
    m.def("_titres_possibles", &titresPossibles,
          "The work of titres_possibles(): saison()'s options in order.");
    py::exec(codePython, m.attr("__dict__"));
    m.attr("saisons").attr("__doc__") = documentation;
    // the measurement columns a station reads, by which a grid's variables are recognised
    py::list mesures;
    for (const auto& c : qel_saison::colonnesMesures) mesures.append(py::str(c));
    m.attr("_colonnes_mesures") = py::tuple(mesures);
    py::list mots;
    // Here statuts is the table at namespace level, so the first four positions of _statuts equal
    // the values of Issue and "sans_données" gets index 4. A word inserted earlier would shift the
    // indices that users of the tuple rely on.
    for (const char* s : statuts) mots.append(py::str(s));
    mots.append(py::str(statutSansDonnées));
    m.attr("_statuts") = py::tuple(mots);
    // Kept so that saisons() can build its result without looking the class up in the module.
    Réf().classeTitres = m.attr("Titres");
    m.def("vérifier_installation", &vérifierInstallation,
          "vérifier_installation() -> dict\n\n"
          "Checks that this copy of the module can run seasons: every registered class is created and\n"
          "a day of BBCH phenology is computed, which opens the phenology database next to the model\n"
          "library. Returns {\"dossier\": the library's folder, \"base_phéno\": the database's path,\n"
          "\"classes\": the number of classes}; raises ErreurVimbo (53 for a missing database, 75 for\n"
          "one that cannot be read) where a season would give every station's BBCH table as a\n"
          "failure. A worker of a cluster runs it as it starts (qel_vimbo10.dask).");
}

}  // namespace qel_python
