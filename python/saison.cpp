// qel_vimbo10.saison(): the season host on a station file or on columns held in memory, with
// the outputs of each computation as a table of NumPy columns laid out as the host lays out its
// tables. This file converts Python values to the host's and back; the host checks them.
#include "python/saison.hpp"

#include <pybind11/eval.h>
#include <pybind11/numpy.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "frame/enumerations.hpp"
#include "frame/registre.hpp"
#include "python/conversions.hpp"
#include "saison/calcul.hpp"
#include "saison/csv.hpp"
#include "saison/execution.hpp"
#include "saison/options.hpp"
#include "saison/prevision.hpp"
#include "saison/station.hpp"
#include "saison/table.hpp"
#include "saison/texte.hpp"

namespace qel_python {
namespace {

using namespace QEL_Vimbo10;

// The Python half of the module, run by DéfinirSaison in the module's own namespace, where
// saison() finds _saison at call time. Source passes first through _colonnes_unités, which returns
// it untouched unless a column is given as (values, unit), and then works on a new dict, so the
// caller's mapping keeps its columns. The arguments handed to _saison after source are read by
// position in C++: heure_début is index 0, format 8, prévision 14, format_date 16. An option added
// or moved here has to move in OptionsSaisonPython too.
constexpr const char* codePython = R"py(
import types as _types


class Saison(dict):
    """The results of saison(): "CLASS.METHOD" -> table, where a table is a dict of column
    name -> NumPy array. Besides the tables:

    année: the season year
    station: the station's name (its file name without folder and extension); None for columns
    état: why a computation has no table or what went wrong with it, in the report's words:
        "CLASS.METHOD" -> "non lancé : ..." / "not run: ..." (no table),
        "CLASS.METHOD" -> "échec : statut N: ..." / "failed: statut N: ..." (its table holds
        the outputs as the model left them), "CLASS" -> "non créé : ..." / "not created: ...";
        empty when everything ran well
    fenêtres: class name -> (start, end) of its season, as numpy.datetime64[s]
    stades: class name -> its stages as the report labels the outputs with them: "noms" (list of
        str, in the chosen language), "valeurs" (float32 thresholds) and, for stages that are
        windows, "max" (float32 upper ends)
    avertissements: the station's warnings (missing hours), also issued as UserWarning
    """

    # what an instance made by __new__ alone has: no season, and nothing in its other attributes
    année = None
    station = None
    état = fenêtres = stades = _types.MappingProxyType({})
    avertissements = ()

    def __init__(self, tables=(), année=None, station=None, état=None, fenêtres=None, stades=None,
                 avertissements=None):
        super().__init__(tables)
        self.année = année
        self.station = station
        self.état = {} if état is None else état
        self.fenêtres = {} if fenêtres is None else fenêtres
        self.stades = {} if stades is None else stades
        self.avertissements = [] if avertissements is None else avertissements

    def __repr__(self):
        nom = "(columns)" if self.station is None else self.station
        return f"<Saison {self.année} {nom}: {len(self)} tables, {len(self.état)} in état>"


def _colonnes_unités(source):
    """A mapping of columns whose measurement columns may be declared with a unit,
    (values, "kg m-2 s-1"), as qel_vimbo10.unites reads units: those converted, a dewpoint
    (pointDeRosée) made humiditéRelative with températureMoyAir. Anything else as it is."""
    if isinstance(source, (str, bytes)) or not hasattr(source, "keys"):
        return source
    from qel_vimbo10 import unites
    déclarées = [k for k in source.keys()
                 if k in unites.UNITÉS_DÉCLARABLES and isinstance(source[k], tuple) and len(source[k]) == 2
                 and isinstance(source[k][1], str) and not isinstance(source[k][0], str)]
    if not déclarées:
        return source
    r = {k: source[k] for k in source.keys()}
    for k in déclarées:
        r[k] = unites.convertir(k, r[k][0], r[k][1], f"column {k!r}")
    if unites.ROSÉE in r:
        if "températureMoyAir" not in r or "humiditéRelative" in r:
            raise ValueError(f"column {unites.ROSÉE!r}: a dewpoint makes humiditéRelative with températureMoyAir")
        r["humiditéRelative"] = unites.humidité_depuis_rosée(r["températureMoyAir"], r.pop(unites.ROSÉE))
    return r


def saison(source, *, heure_début=False, année=None, langue="fr", scénario=1, biofix=None, bouton_rose=None,
           site=None, arguments=None, format="auto", fuseau=None, unités=None, colonnes=None,
           encodage="utf-8", combler_trous=0, prévision=None, aujourdhui=None, format_date=None):
    return _saison(_colonnes_unités(source), heure_début, année, langue, scénario, biofix, bouton_rose, site, arguments, format,
                   fuseau, unités, colonnes, encodage, combler_trous, prévision, aujourdhui, format_date)
)py";

// Attached to saison() as its __doc__ once codePython has run, because the def there carries no
// docstring of its own.
constexpr const char* documentation =
    R"doc(Runs every registered model on one station's season, as `vimbo season` does, and returns the
numbers of its report as a Saison: a dict "CLASS.METHOD" -> table, one per computation that ran
(a failing one included), in the report's order. Its attribute état says what did not run or
failed ("CLASS.METHOD" -> reason, in the report's words; empty when all went well); année,
station, fenêtres (the season of each class), stades (stage names and thresholds) and
avertissements (the station's warnings) tell the rest: help(qel_vimbo10.Saison).

source: the path of a station file (str, bytes or os.PathLike), a list of the paths of one
    station's files (yearly USCRN files, joined in time order), or its columns: a
    mapping (dict, or any object with keys() and [] such as a data frame) of column name ->
    array or sequence. dateHeure holds numpy.datetime64 or datetime.datetime values (or their
    text); the measurement columns (températureMoyAir, températureMaxAir, températureMinAir,
    humiditéRelative, précipitations, débutPluieHeureMinute, radiationSolaire,
    températureSol5cm) numbers, NaN or None for an empty cell; codeDonnée str. Columns are
    checked as a file's are; other columns are ignored with a UserWarning. A measurement
    column given as (values, unit) is converted from that unit as qel_vimbo10.unites reads
    it ("K", "degF", "kg m-2 s-1", "m", "1", "J m-2", "… cumul" for accumulated values); a
    dewpoint pointDeRosée with its unit becomes humiditéRelative.
heure_début: the rows are labelled by the beginning of their hour (default: by its end)
année: the season year (default: the year of most rows)
langue: 'fr' or 'en' (or FRANÇAIS, ANGLAIS): stage names and the texts of état
scénario: the fire blight risk-class scenario, 1, 2 or 3
biofix: {class name or identifier: date} season start of classes with no calendar start
bouton_rose: the pink-bud date of the fire blight model
site: (latitude, longitude, fuseauHoraire) of the station
arguments: {parameter name: value} other by-value parameters a model needs; a value a model
    cannot read leaves it not run, with the reason in état. site and arguments may hold
    numbers, bool, dates or their text.
The station's data as it comes, as `vimbo season` reads it (its --format, --tz, --units,
--column, --encoding, --fill-gaps and --date-format):
format: 'auto' (found from the content), 'csv' or 'uscrn' (NOAA USCRN hourly02 files)
fuseau: the IANA zone of the data's clock (e.g. 'America/New_York'), daylight-saving time
    included; the rows are taken to its local standard time. Needed for timestamps with a UTC
    offset.
unités: 'metric' or 'imperial' (°F and inches); None (the default): each column as its header
    declares it, else metric
colonnes: {quantity: header} the column holding a quantity (e.g. {'températureMoyAir': 'Air T'})
    beside the layout's own names and the common English headers
encodage: 'utf-8' or 'latin1'
combler_trous: fill runs of at most that many missing hours (linearly, rain 0), marked E in
    codeDonnée; 0 fills none
format_date: 'DMY', 'MDY' or 'YMD', the order of dates such as "03/01/2015 00:00"; None (the
    default): as the file's dates show it (dates whose day and month no number tells apart are
    refused)
prévision: forecast hours to join after the last observation (a path or columns, as source,
    read with the same options); its hours at or before the last observation are dropped, with a
    warning
aujourdhui: the as-of day: observations after it are not used
Dates may be datetime.date, datetime.datetime, numpy.datetime64 or "YYYY-MM-DD" text.

A table lays out the computation as the report's CSV file does. A computation with one value per
input record has first its dates, "dateHeure" (hourly models) or "date" (daily models, at
midnight) as numpy.datetime64[s], then one column per output. A computation whose outputs have
one row per period of their own (the details computations) has first "indice" (the row number
0, 1, …, as int32) and then its outputs, its own dates among them. Outputs keep their element type
(float32 for Single, int16, int32, float64, datetime64[s], str); where an output has no element
for a row it holds NaN, NaT or "" (an integer output with such gaps comes as float64).

Raises ValueError for a station that fails the checks (the message names the file, row and
column as vimbo does, or the column and element of columns) and for unusable options,
TypeError for arguments of the wrong kind, FileNotFoundError for a missing file. A model's
failure raises nothing: it is in état.)doc";

// The name as the C type records it: a type from an extension usually has its module in front
// ("numpy.ndarray"), a built-in one does not ("dict").
std::string nomType(py::handle x) {
    return Py_TYPE(x.ptr())->tp_name;
}

// The [[noreturn]] here and on fauteValeur is relied on: functions such as texteArgument and
// cellule end in one of these calls with no return statement after it.
[[noreturn]] void fauteType(const std::string& texte) {
    Lever(PyExc_TypeError, "saison(): " + texte);
}
[[noreturn]] void fauteValeur(const std::string& texte) {
    Lever(PyExc_ValueError, "saison(): " + texte);
}

// NumPy's bool is not a subclass of Python's, so both have to be tested.
bool estBooléen(py::handle x) {
    return PyBool_Check(x.ptr()) || py::isinstance(x, Réf().booléenNumPy);
}
// Python's bool is a subclass of int; without the first test, scénario=True would be taken for 1
// instead of being refused.
bool estEntier(py::handle x) {
    return !estBooléen(x) && py::isinstance(x, Réf().nombreEntier);
}
// Callers test estEntier before this one, so that an integer keeps its digits and does not pass
// through a double.
bool estRéel(py::handle x) {
    return !estBooléen(x) && py::isinstance(x, Réf().nombreRéel);
}
bool estDate(py::handle x) {
    return py::isinstance(x, Réf().dateType) || py::isinstance(x, Réf().datetime64);
}

// Copies the text of a str; x must already be known to be one. The length is passed along, so a
// NUL inside the text does not cut it short.
std::string utf8(py::handle x, const std::string& quoi) {
    Py_ssize_t n = 0;
    const char* s = PyUnicode_AsUTF8AndSize(x.ptr(), &n);
    if (!s) {
        // The pending UnicodeEncodeError is dropped so that the ValueError raised next, which
        // names the option or cell, is the one the user sees.
        PyErr_Clear();
        fauteValeur(quoi + ": the text is not valid Unicode (lone surrogate)");
    }
    return {s, static_cast<std::size_t>(n)};
}

// An integer as text, whatever its size (a NumPy integer or an IntEnum member included).
std::string texteEntier(py::handle x) {
    // Going through the index value gives the digits of the number, not the text an enum member
    // might print, and sets no limit on size: 10**30 keeps its 31 digits.
    const auto i = py::reinterpret_steal<py::object>(PyNumber_Index(x.ptr()));
    if (!i) throw py::error_already_set();
    return py::str(i).cast<std::string>();
}

double réel(py::handle x) {
    const double d = PyFloat_AsDouble(x.ptr());
    // -1.0 is both the error mark and a legitimate value, so it counts as a failure only when
    // Python has an exception pending.
    if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return d;
}

// Converts a single value with the same routine as a whole column and takes the one date it gives.
// The error's deType flag chooses between TypeError and ValueError, and quoi puts the option's
// name in front of the message.
Date uneDate(py::handle x, const std::string& quoi) {
    try {
        return VersDates(x, true).front();
    } catch (const ErreurConversion& e) {
        if (e.deType) fauteType(quoi + ": " + e.texte);
        fauteValeur(quoi + ": " + e.texte);
    }
}

// A date option: its text as given, or the text of a date object.
std::string texteDate(py::handle x, const std::string& quoi) {
    // Text is not parsed here: it goes on as typed, and Valider judges it with the other options.
    if (PyUnicode_Check(x.ptr())) return utf8(x, quoi);
    return qel_saison::TexteDate(uneDate(x, quoi));
}

// The text of a by-value argument, as the command line would be given it; the pipeline reads
// it with the type of the parameter that takes it.
std::string texteArgument(py::handle x, const std::string& quoi) {
    if (PyUnicode_Check(x.ptr())) return utf8(x, quoi);
    // Booleans become the lowercase words, not Python's "True" and "False".
    if (estBooléen(x)) return PyObject_IsTrue(x.ptr()) == 1 ? "true" : "false";
    // Integers come before reals because a double holds whole numbers exactly only up to 2^53:
    // 9007199254740993 would otherwise end in 2.
    if (estEntier(x)) return texteEntier(x);
    if (estRéel(x)) return qel_saison::TexteDouble(réel(x));
    if (estDate(x)) return qel_saison::TexteDate(uneDate(x, quoi));
    fauteType(quoi + ": expected a number, a bool, a date or str, got " + nomType(x));
}

// Reads an integer option into 64 bits. Floats are refused even when whole, so 2015.0 is a
// TypeError, as is True.
int64_t entier(py::handle x, const std::string& quoi) {
    if (!estEntier(x)) fauteType(quoi + ": expected an integer, got " + nomType(x));
    const auto i = py::reinterpret_steal<py::object>(PyNumber_Index(x.ptr()));
    if (!i) throw py::error_already_set();
    int dépasse = 0;
    const long long v = PyLong_AsLongLongAndOverflow(i.ptr(), &dépasse);
    // A number too large for 64 bits is clamped to the nearer end of the range instead of raising
    // here: 10**30 goes on as 9223372036854775807 and meets the same option checks as an ordinary
    // number.
    if (dépasse)
        return dépasse > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return v;
}

// (key, value) pairs of a mapping option.
std::vector<std::pair<py::object, py::object>> paires(py::handle x, const std::string& quoi) {
    if (!py::hasattr(x, "items")) fauteType(quoi + ": expected a dict, got " + nomType(x));
    std::vector<std::pair<py::object, py::object>> r;
    for (auto e : x.attr("items")()) {
        const auto p = py::reinterpret_borrow<py::tuple>(e);
        r.emplace_back(p[0], p[1]);
    }
    return r;
}

std::string clé(py::handle k, const std::string& quoi) {
    if (!PyUnicode_Check(k.ptr())) fauteType(quoi + ": the keys must be str, got " + nomType(k));
    return utf8(k, quoi);
}

// The options as the host takes them: Python values to the text or numbers a user types.
qel_saison::DemandeSaison demande(py::handle heureDébut, py::handle année, py::handle langue, py::handle scénario,
                             py::handle biofix, py::handle boutonRose, py::handle site,
                             py::handle arguments) {
    qel_saison::DemandeSaison d;
    // A real bool is required: 0, 1 or a string would be accepted by Python's truth test, and the
    // text "False" would then count as true.
    if (!estBooléen(heureDébut)) fauteType("heure_début: expected a bool, got " + nomType(heureDébut));
    d.heureDébut = PyObject_IsTrue(heureDébut.ptr()) == 1;
    // None leaves the field as DemandeSaison initialises it, which is how the host knows that no
    // year was asked for. The other optional arguments below work the same way.
    if (!année.is_none()) d.année = entier(année, "année");
    if (PyUnicode_Check(langue.ptr())) {
        d.langue = utf8(langue, "langue");
    } else if (estEntier(langue)) {
        const int64_t l = entier(langue, "langue");
        // An integer other than the two language constants is passed on as its digits, so that it
        // is judged as an unknown language by Valider and not here.
        d.langue = l == FRANÇAIS ? "fr" : l == ANGLAIS ? "en" : std::to_string(l);
    } else {
        fauteType("langue: expected \"fr\" or \"en\", got " + nomType(langue));
    }
    d.scénario = entier(scénario, "scénario");
    if (!biofix.is_none())
        for (const auto& [k, v] : paires(biofix, "biofix")) {
            const std::string nom = clé(k, "biofix");
            // The label carries the key, so a bad date under "X" is reported as biofix["X"] and
            // can be found among several.
            d.biofix.emplace_back(nom, texteDate(v, "biofix[\"" + nom + "\"]"));
        }
    if (!boutonRose.is_none()) d.boutonRose = texteDate(boutonRose, "bouton_rose");
    if (!site.is_none()) {
        // str and bytes are sequences too, and would be split into characters or byte values if
        // they were not excluded first.
        if (PyUnicode_Check(site.ptr()) || PyBytes_Check(site.ptr()) || !PySequence_Check(site.ptr()))
            fauteType("site: expected (latitude, longitude, fuseauHoraire), got " + nomType(site));
        const auto p = py::reinterpret_borrow<py::sequence>(site);
        const char* noms[] = {"latitude", "longitude", "fuseauHoraire"};
        std::string texte;
        // Joins the elements with commas into one text: (46, -71, -5) becomes "46,-71,-5". The
        // number of elements is not checked here. The index into noms stops at 2, so a fourth
        // element is still converted, under the last label, without reading past the array.
        for (std::size_t k = 0; k < p.size(); ++k)
            texte += (k ? "," : "") +
                     texteArgument(p[k], std::string("site: ") + noms[std::min<std::size_t>(k, 2)]);
        d.site = texte;
    }
    if (!arguments.is_none())
        for (const auto& [k, v] : paires(arguments, "arguments")) {
            const std::string nom = clé(k, "arguments");
            d.arguments.emplace_back(nom, texteArgument(v, "arguments[\"" + nom + "\"]"));
        }
    return d;
}

// The input options, (format, fuseau, unités, colonnes, encodage, combler_trous), as the host
// takes them.
qel_saison::DemandeEntrée demandeEntrée(py::tuple t) {
    qel_saison::DemandeEntrée d;
    d.interface = qel_saison::Interface::Python;  // the messages name the keywords
    // Requires str and nothing else; options that may be None are tested before they reach it.
    const auto texte = [&](py::handle x, const char* quoi) {
        if (!PyUnicode_Check(x.ptr())) fauteType(std::string(quoi) + ": expected str, got " + nomType(x));
        return utf8(x, quoi);
    };
    d.format = texte(t[0], "format");
    if (!t[1].is_none()) d.fuseau = texte(t[1], "fuseau");
    if (!t[2].is_none()) d.unités = texte(t[2], "unités");
    if (!t[3].is_none())
        for (const auto& [k, v] : paires(t[3], "colonnes")) {
            const std::string q = clé(k, "colonnes");
            d.colonnes.emplace_back(q, texte(v, ("colonnes[\"" + q + "\"]").c_str()));
        }
    d.encodage = texte(t[4], "encodage");
    d.combler = entier(t[5], "combler_trous");
    return d;
}

// ---- Columns to the host's columns --------------------------------------------------------

// A text cell of an object array, as a file would hold it (None is an empty cell).
std::string cellule(py::handle e, const std::string& quoi, std::size_t i) {
    if (e.is_none()) return "";
    // The index counts from 0, as in Python, so the message points to the element the user gets
    // with column[i].
    const std::string où = quoi + ", element " + std::to_string(i);
    if (PyUnicode_Check(e.ptr())) return utf8(e, où);
    if (estBooléen(e)) return PyObject_IsTrue(e.ptr()) == 1 ? "true" : "false";
    if (estEntier(e)) return texteEntier(e);
    if (estRéel(e)) {
        const double d = réel(e);
        // NaN is an empty cell like None. Written out as a number's text it would no longer be
        // read as missing.
        return std::isnan(d) ? "" : qel_saison::TexteDouble(d);
    }
    if (estDate(e)) return qel_saison::TexteDate(uneDate(e, où));
    fauteType(où + " is " + nomType(e) + ", expected a number, a date or str");
}

// The values of an array as a vector of T. NumPy does the conversion, so other element types,
// strides and byte orders are dealt with before the copy. The vector owns its data, which the host
// needs because it runs without the interpreter lock and the caller's array could change
// meanwhile.
template <class T>
std::vector<T> copie(const py::array& a) {
    const auto v = py::array_t<T, py::array::c_style | py::array::forcecast>(a);
    return std::vector<T>(v.data(), v.data() + v.size());
}

// One column: numbers and dates as they are, cells of object or text arrays as text.
qel_saison::ColonneMémoire colonneEntrée(py::handle x, const std::string& nom) {
    const std::string quoi = "column '" + nom + "'";
    if (PyUnicode_Check(x.ptr()) || PyBytes_Check(x.ptr()))
        fauteType(quoi + ": expected an array or a sequence, got " + nomType(x));
    try {
        // This has to come before the conversion to an array: np.asarray drops a mask and keeps
        // the values beneath it, so masked cells would pass for measurements.
        RefuserMasqués(x);
    } catch (const ErreurConversion& e) {
        fauteValeur(quoi + ": " + e.texte);
    }
    py::array a;
    try {
        a = py::reinterpret_borrow<py::array>(Réf().asarray(x));
    } catch (py::error_already_set& e) {
        // These two are what NumPy raises for data it cannot arrange, such as nested lists of
        // unequal length; they are raised again with the column's name. Others, such as
        // MemoryError or KeyboardInterrupt, go through unchanged.
        if (!e.matches(PyExc_ValueError) && !e.matches(PyExc_TypeError)) throw;
        fauteValeur(quoi + ": cannot be read as an array: " + py::str(e.value()).cast<std::string>());
    }
    // No dimension means that a single value was given (5.0, say), which is a wrong kind of
    // argument and so a TypeError; a table of two dimensions is the right kind with a wrong shape
    // and gives ValueError.
    if (a.ndim() == 0) fauteType(quoi + ": expected an array or a sequence, got " + nomType(x));
    if (a.ndim() != 1)
        fauteValeur(quoi + ": expected a one-dimensional array, got " + std::to_string(a.ndim()) +
                    " dimensions");
    qel_saison::ColonneMémoire c{nom, {}};
    switch (a.dtype().kind()) {
        case 'f':
            // float32 stays float, so its values reach the host without a change of precision. The
            // other floating types, float16 included, become double.
            if (a.dtype().itemsize() == 4)
                c.valeurs = copie<float>(a);
            else
                c.valeurs = copie<double>(a);
            break;
        case 'i':
        case 'u':
            // Integers of up to 32 bits are exact in a double; 64-bit ones are exact up to 2^53.
            c.valeurs = copie<double>(a);
            break;
        case 'b': {
            std::vector<std::string> t;
            // read as bytes: a view of other data may hold bytes other than 0 and 1, which
            // are not values of bool; NumPy takes any non-zero byte for true
            const auto v = py::array_t<bool, py::array::c_style | py::array::forcecast>(a);
            const auto* octet = reinterpret_cast<const unsigned char*>(v.data());
            t.reserve(static_cast<std::size_t>(v.size()));
            for (py::ssize_t i = 0; i < v.size(); ++i) t.emplace_back(octet[i] != 0 ? "true" : "false");
            c.valeurs = std::move(t);
            break;
        }
        case 'M':
            try {
                c.valeurs = VersDates(a, false);
            } catch (const ErreurConversion& e) {
                fauteValeur(quoi + ": " + e.texte);
            }
            break;
        // Text and object arrays share one path because the elements of a text array are str as
        // well. In an object array each cell is converted by its own type, so numbers, dates, text
        // and None may be mixed in one column.
        case 'U':
        case 'O': {
            std::vector<std::string> t;
            t.reserve(static_cast<std::size_t>(a.size()));
            std::size_t i = 0;
            for (auto e : a) t.push_back(cellule(e, quoi, i++));
            c.valeurs = std::move(t);
            break;
        }
        // Reached by bytes, complex, timedelta and structured arrays, among others.
        default:
            fauteType(quoi + ": expected numbers, dates or str, got an array of " +
                      py::str(a.dtype()).cast<std::string>());
    }
    return c;
}

// The columns the station reads; the others are named in a warning.
}  // namespace

// Walks the mapping's keys in their order, converts the columns that ColonneLue accepts under the
// given options, and adds the names of the rest to ignorées, leaving it to the caller to report
// them.
std::vector<qel_saison::ColonneMémoire> ColonnesPython(py::handle source, const qel_saison::OptionsEntrée& entrée,
                                                  std::vector<std::string>& ignorées) {
    std::vector<qel_saison::ColonneMémoire> c;
    const py::object normaliser = py::module_::import("unicodedata").attr("normalize");
    for (auto k : source.attr("keys")()) {
        if (!PyUnicode_Check(k.ptr())) fauteType("column names must be str, got " + nomType(k));
        // a name typed in decomposed form is still the column's name
        const std::string nom = utf8(normaliser("NFC", k), "column name");
        // The test comes before the conversion, so a column the season does not read may hold
        // anything, even data colonneEntrée would refuse, without stopping the run.
        if (!qel_saison::ColonneLue(nom, entrée)) {
            ignorées.push_back(nom);
            continue;
        }
        // The lookup uses the key as the mapping holds it. The normalised name could be a
        // different string, which the mapping would not find.
        c.push_back(colonneEntrée(source[k], nom));
    }
    return c;
}

namespace {

// The columns the station reads; the others are named in a warning.
std::vector<qel_saison::ColonneMémoire> colonnes(py::handle source, const qel_saison::OptionsEntrée& entrée) {
    std::vector<std::string> ignorées;
    auto c = ColonnesPython(source, entrée, ignorées);
    if (!ignorées.empty()) {
        std::string m = "saison(): column(s) ignored, the season reads none of them: ";
        for (std::size_t k = 0; k < ignorées.size(); ++k) m += (k ? ", '" : "'") + ignorées[k] + "'";
        // Level 2 places the warning at the caller of the Python function saison(), since this C++
        // code has no Python frame of its own. A nonzero result means that the user's filters turn
        // warnings into errors; the exception is then already set and has to be passed on.
        if (PyErr_WarnEx(PyExc_UserWarning, m.c_str(), 2) != 0) throw py::error_already_set();
    }
    return c;
}

// ---- Results to tables ------------------------------------------------------------------

// The dates of the computations, as seconds: most computations of a season share their records'
// dates, converted once and copied for each table (each has its own array).
class Dates {
  public:
    py::object operator()(const std::vector<Date>& d) {
        auto a = NouveauTableau<int64_t>(d.size());
        int64_t* p = a.mutable_data();
        // Compares contents, not addresses: computations hold separate vectors that are often
        // equal. The lengths are compared first, both to bound the memcmp and because equal dates
        // at the start do not make equal vectors. Empty vectors match without a memcmp, as their
        // data pointer may be null.
        const auto même = [&](const Converties& c) {
            return c.dates->size() == d.size() &&
                   (d.empty() || std::memcmp(c.dates->data(), d.data(), d.size() * sizeof(Date)) == 0);
        };
        if (const auto c = std::find_if(converties_.begin(), converties_.end(), même);
            c != converties_.end()) {
            if (!d.empty()) std::memcpy(p, c->secondes, d.size() * sizeof(int64_t));
        } else {
            for (std::size_t i = 0; i < d.size(); ++i) p[i] = SecondesUnix(d[i]);
            // What is kept is the address of d and the buffer of the array just filled, not
            // copies. The vectors must therefore outlive this object, and the first table's dates
            // must not be written to while others are still being made from them. In saison() both
            // hold, as the result lives until the function ends.
            converties_.push_back({&d, p, a});
        }
        // The view reads the same 64-bit counts as seconds since 1970, without another copy.
        return a.attr("view")("datetime64[s]");
    }

  private:
    struct Converties {
        const std::vector<Date>* dates;
        const int64_t* secondes;
        py::object tableau;  // keeps secondes alive
    };
    // Searched from the start for each table, which stays cheap as long as few distinct date
    // vectors occur.
    std::vector<Converties> converties_;
};

py::object vide(std::size_t n) {
    auto a = NouveauTableau<double>(n);
    std::fill_n(a.mutable_data(), n, std::numeric_limits<double>::quiet_NaN());
    return a;
}

// The first n elements of an output, in order, with NaN, NaT or "" past its end. Like the CSV
// file, a table lists an output's elements from its first, whatever its lower bound.
template <class T>
py::object colonne(const Tableau<T>& t, std::size_t n) {
    const auto& v = t.Valeurs();
    // The number of elements that exist for the n rows. With n = 5 and three values, m = 3 and
    // rows 3 and 4 are filled as gaps; with seven values, m = 5 and the last two are left out.
    const std::size_t m = std::min(n, v.size());
    if constexpr (std::is_same_v<T, Date>) {
        auto a = NouveauTableau<int64_t>(n);
        for (std::size_t i = 0; i < n; ++i)
            a.mutable_data()[i] = i < m ? SecondesUnix(v[i]) : std::numeric_limits<int64_t>::min();
        return a.attr("view")("datetime64[s]");
    } else if constexpr (std::is_same_v<T, std::string>) {
        py::list l;
        for (std::size_t i = 0; i < n; ++i) l.append(i < m ? TextePython(v[i]) : py::str(""));
        // The type is stated because NumPy would make an empty list float64. With "U" the width
        // follows the longest text.
        return Réf().array(l, py::arg("dtype") = "U");
    } else if constexpr (std::is_floating_point_v<T>) {
        auto a = NouveauTableau<T>(n);
        std::copy_n(v.begin(), m, a.mutable_data());
        // Floating types have their own NaN, so a float32 output remains float32 even with gaps.
        std::fill(a.mutable_data() + m, a.mutable_data() + n, std::numeric_limits<T>::quiet_NaN());
        return a;
    } else if (m == n) {
        auto a = NouveauTableau<T>(n);
        std::copy_n(v.begin(), n, a.mutable_data());
        return a;
    } else {  // an integer output with gaps: NaN needs floating point
        auto a = NouveauTableau<double>(n);
        std::copy_n(v.begin(), m, a.mutable_data());
        std::fill(a.mutable_data() + m, a.mutable_data() + n, std::numeric_limits<double>::quiet_NaN());
        return a;
    }
}

// Finds the type held in the variant at run time and passes an array on to the template above.
py::object colonne(const Valeur& v, std::size_t n) {
    return std::visit(
        [&](const auto& x) -> py::object {
            if constexpr (estTableau<std::decay_t<decltype(x)>>)
                return colonne(x, n);
            else
                return vide(n);  // a scalar left in a by-reference output: the file has no cells for it
        },
        v);
}

// Builds one computation's table. Python dicts keep insertion order, so the first column has to be
// inserted before the outputs for the table to follow the report's layout.
py::dict table(const qel_saison::Calcul& c, Dates& dates) {
    const qel_saison::TableCalcul tc = qel_saison::Table(c);
    py::dict t;
    if (tc.détails) {
        auto indice = NouveauTableau<int32_t>(tc.lignes);
        for (std::size_t i = 0; i < tc.lignes; ++i) indice.mutable_data()[i] = static_cast<int32_t>(i);
        t[py::str(tc.première)] = indice;
    } else {
        t[py::str(tc.première)] = dates(c.dates);
    }
    for (const auto* s : tc.sorties) t[py::str(s->first)] = colonne(s->second, tc.lignes);
    return t;
}

// The source of a season as the host takes it, its columns converted now; a path that names
// no file or a folder is refused as Python's own file functions refuse it.
qel_saison::SourceStation sourceHôte(py::handle x, const std::string& quoi, const qel_saison::OptionsEntrée& o) {
    SourcePython source = DécoderSource(x);
    if (source.faute) {
        if (source.faute->deType) fauteType(quoi + ": " + source.faute->texte);
        fauteValeur(quoi + ": " + source.faute->texte);
    }
    qel_saison::SourceStation r;
    if (source.fichiers.empty()) {
        r.colonnes = colonnes(source.colonnes, o);
        return r;
    }
    const py::module_ os = py::module_::import("os");
    for (const auto& f : source.fichiers) {
        // With an error code, status() reports failure in its result instead of throwing a C++
        // exception that would not carry Python's error type.
        std::error_code e;
        const auto état = std::filesystem::status(f, e);
        const auto leverOS = [&](PyObject* type, int numéro) {
            const py::object nom = os.attr("fsdecode")(py::bytes(f));
            // An OSError built from (number, text, name) fills errno, strerror and filename, so
            // callers can examine it like the one open() raises. The name is decoded back from its
            // bytes for that purpose.
            PyErr_SetObject(type, py::make_tuple(numéro, std::strerror(numéro), nom).ptr());
            throw py::error_already_set();
        };
        if (!std::filesystem::exists(état)) leverOS(PyExc_FileNotFoundError, ENOENT);
        if (std::filesystem::is_directory(état)) leverOS(PyExc_IsADirectoryError, EISDIR);
    }
    r.fichiers = std::move(source.fichiers);
    return r;
}

}  // namespace

// Sorts a source into paths or columns without reading either. A fault is returned, not raised, so
// that the caller can add the name of the argument it came from. On return, either faute is set,
// or fichiers has at least one path, or colonnes holds the mapping.
SourcePython DécoderSource(py::handle source) {
    SourcePython r;
    const py::module_ os = py::module_::import("os");
    const auto estChemin = [&](py::handle x) {
        return PyUnicode_Check(x.ptr()) || PyBytes_Check(x.ptr()) || py::isinstance(x, os.attr("PathLike"));
    };
    // fsencode turns str and path objects into the bytes the system uses and leaves bytes as they
    // are, so names that are not valid text survive the trip.
    const auto chemin = [&](py::handle x) { return os.attr("fsencode")(x).cast<std::string>(); };
    // Paths are tested first: a str also has __getitem__ and must not be examined as a container.
    if (estChemin(source)) {
        r.fichiers.push_back(chemin(source));
    } else if (PyList_Check(source.ptr()) || PyTuple_Check(source.ptr())) {
        for (auto x : source) {
            if (!estChemin(x)) {
                r.faute = ErreurConversion{true, "expected a list of paths, got an element " + nomType(x)};
                return r;
            }
            r.fichiers.push_back(chemin(x));
        }
        // Without this, an empty list would leave fichiers empty, which sourceHôte takes to mean
        // columns, and it would then use a mapping that was never set.
        if (r.fichiers.empty()) r.faute = ErreurConversion{false, "an empty list of files"};
    } else if (py::hasattr(source, "keys") && py::hasattr(source, "__getitem__")) {
        r.colonnes = py::reinterpret_borrow<py::object>(source);
    } else {
        r.faute = ErreurConversion{
            true, "expected the path of a station file or a mapping of columns, got " + nomType(source)};
    }
    return r;
}

// Turns the positional options into the host's validated ones. Index 14, the forecast, is skipped:
// it is a source, which saison() converts itself once these options are known.
qel_saison::OptionsSaison OptionsSaisonPython(const py::args& o) {
    if (o.size() != nombreOptions)
        throw py::type_error("saison(): expected " + std::to_string(nombreOptions) + " options, got " +
                             std::to_string(o.size()));
    try {
        qel_saison::DemandeSaison d = demande(o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7]);
        d.entrée = demandeEntrée(py::make_tuple(o[8], o[9], o[10], o[11], o[12], o[13]));
        if (!o[15].is_none()) d.aujourdhui = texteDate(o[15], "aujourdhui");
        if (!o[16].is_none()) {
            if (!PyUnicode_Check(o[16].ptr())) fauteType("format_date: expected str, got " + nomType(o[16]));
            d.entrée.formatDate = utf8(o[16], "format_date");
        }
        // Valider runs last, when the request is complete. Its ErreurOption becomes a ValueError;
        // faults of type were already raised during the conversion above and are not caught here.
        return qel_saison::Valider(d);
    } catch (const qel_saison::ErreurOption& e) {
        fauteValeur(e.what());
    }
}

namespace {

// Does the whole run: options, then sources, then the host without the interpreter lock, then
// errors, then tables. The options come first because opt.entrée decides which columns are read
// from a mapping.
py::object saison(py::handle source, const py::args& options) {
    const qel_saison::OptionsSaison opt = OptionsSaisonPython(options);
    const py::handle prévision = options[indicePrévision];
    const qel_saison::SourceStation principale = sourceHôte(source, "source", opt.entrée);
    const std::optional<qel_saison::SourceStation> prévue =
        prévision.is_none() ? std::nullopt : std::optional(sourceHôte(prévision, "prévision", opt.entrée));
    // Whether the main source is files. It decides the kind of error raised, the prefix of the
    // warnings and whether the result has a station name.
    const bool chemin = !principale.fichiers.empty();

    // Declared outside the block below because they carry its outcome across the point where the
    // lock is taken back.
    qel_saison::Station station;
    std::optional<qel_saison::Saison> résultat;
    std::optional<qel_saison::ErreurEntrée> fauteEntrée;
    std::optional<Erreur> fauteModèle;
    qel_saison::Étape étape = qel_saison::Étape::Lecture;
    {
        // Other Python threads may run from here to the end of the block, so nothing in it may
        // touch a Python object. That is possible because both sources were converted to C++
        // values beforehand. The two kinds of error are stored and raised later, since raising a
        // Python exception needs the lock.
        py::gil_scoped_release libre;
        try {
            résultat = qel_saison::ExécuterSaison(principale, prévue ? &*prévue : nullptr, opt, station, &étape);
        } catch (const qel_saison::ErreurEntrée& e) {
            fauteEntrée = e;
        } catch (const Erreur& e) {
            fauteModèle = e;
        }
    }
    // The host updates étape as it goes, so after a failure it still tells which reading was under
    // way.
    const bool fautePrévision = étape == qel_saison::Étape::LecturePrévision;
    // The prefix is added when the forecast came as columns, to set them apart from those of
    // source. The last condition is reached only once the step has shown that a forecast was being
    // read.
    if (fauteEntrée && fautePrévision && prévue->fichiers.empty())
        fauteValeur("prévision: " + std::string(fauteEntrée->what()));
    if (fauteEntrée) {
        if (!chemin) fauteValeur(fauteEntrée->what());
        // the file could not be read at all
        if (fauteEntrée->Lecture()) Lever(PyExc_OSError, "saison(): " + std::string(fauteEntrée->what()));
        fauteValeur(fauteEntrée->what());
    }
    // An error that stopped the season as a whole, unlike the failure of one computation, which is
    // reported in état. Past this line résultat holds a value, because the caught errors that
    // leave it empty have been raised.
    if (fauteModèle) LeverErreurVimbo(fauteModèle->numéro(), fauteModèle->description());

    py::dict tables, état, fenêtres, stades;
    Dates dates;
    py::list avertissements;
    for (const auto& cs : résultat->classes) {
        const py::str nomClasse(cs.classe->nom);
        // A class that could not be created gets its reason in état and nothing else: no season,
        // stages or tables.
        if (!cs.erreur.empty()) {
            état[nomClasse] = qel_saison::ÉtatClasse(cs, opt.anglais);
            continue;
        }
        fenêtres[nomClasse] = py::make_tuple(VersPython(Valeur(cs.début)), VersPython(Valeur(cs.fin)));
        if (cs.stades) {
            py::dict st;
            py::list noms;
            for (const auto& n : cs.stades->noms) noms.append(VersPython(Valeur(n)));
            st["noms"] = noms;
            // Given no owner object, the array copies the values, so it stays valid after résultat
            // is destroyed.
            st["valeurs"] = py::array_t<float>(static_cast<py::ssize_t>(cs.stades->valeurs.size()),
                                               cs.stades->valeurs.data());
            if (cs.stades->Fenêtres())
                st["max"] = py::array_t<float>(static_cast<py::ssize_t>(cs.stades->max.size()),
                                               cs.stades->max.data());
            stades[nomClasse] = st;
        }
        for (const auto& c : cs.calculs) {
            const py::str clé(cs.classe->nom + "." + c.méthode->nom);
            // The two tests are independent. A computation that succeeded has a table only, one
            // not run has a reason only, and one that failed while running has both.
            if (const std::string e = qel_saison::ÉtatCalcul(c, opt.anglais); !e.empty()) état[clé] = e;
            if (c.Lancé()) tables[clé] = table(c, dates);
        }
    }
    for (const auto& av : station.avertissements) {
        const std::string& a = av.Texte(opt.anglais);
        avertissements.append(py::str(a));
        // Only the issued warning gets the station's name in front; the list in the result holds
        // the bare text.
        const std::string m = (chemin ? station.nom + ": " : std::string()) + a;
        if (PyErr_WarnEx(PyExc_UserWarning, m.c_str(), 2) != 0) throw py::error_already_set();
    }
    // The arguments follow the order of Saison.__init__ in codePython; a change to one has to be
    // made in the other.
    return Réf().classeSaison(tables, résultat->année,
                              chemin ? py::object(py::str(station.nom)) : py::object(py::none()), état,
                              fenêtres, stades, avertissements);
}

}  // namespace

void DéfinirSaison(py::module_& m) {
    // saison() itself is a Python function, for its signature (keyword-only options with their
    // defaults) as help() and notebooks show it; it hands everything to _saison.
    m.def("_saison", &saison, "The work of saison(), its arguments in order.");
    // Running the code with the module's dict as globals makes Saison and saison attributes of the
    // module and lets saison() see _saison.
    py::exec(codePython, m.attr("__dict__"));
    // The class body has already used _types for its default values, so the name can be removed
    // from the module's public contents.
    py::delattr(m, "_types");
    m.attr("saison").attr("__doc__") = documentation;
    // Kept for the end of saison(), which calls this class to build its result; it has to be set
    // before the first call.
    Réf().classeSaison = m.attr("Saison");
}

}  // namespace qel_python
