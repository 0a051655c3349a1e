// libFuzzer target: how the Python module turns NumPy columns into the host's series, in an
// embedded interpreter. The bytes make an array of any dtype (every width and byte order of the
// numbers, datetime64 of every unit, bool, text, objects), of any length, strided, reversed,
// two-dimensional or as a list, and hand it to the conversion of a series of each element
// type, of dates, or of a station's columns. Checks:
// - the conversion ends with its own error (ErreurConversion) or a Python TypeError,
//   ValueError or OverflowError, never anything else;
// - the array as it is and its copy, contiguous in the machine's byte order, give the same
//   series (bit for bit) or the same kind of refusal: strides and byte order change nothing;
// - datetime64 in seconds are refused only outside the years 100 to 9999 (or NaT) and read
//   otherwise as the same second;
// - float32 read as Single keep their bits, integers read as Long their value;
// - a station made from such columns is refused with an input error or passes the checks of a
//   station read from a file.
#include <pybind11/embed.h>
#include <pybind11/eval.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "frame/date.hpp"
#include "fuzz/verification_csv.hpp"
#include "python/conversions.hpp"
#include "python/saison.hpp"
#include "saison/entree.hpp"

// The interpreter's objects live to the end of the process, and it frees little of what it
// keeps: no leak report for them.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

namespace py = pybind11;
using namespace QEL_Vimbo10;
using qel_fuzz::Octets;

// The Python objects the conversions look up, as the module takes them at its import.
void références() {
    qel_python::ChercherRéférences();
    auto& r = qel_python::Réf();
    // no input here is a Série: a class of its own that nothing is an instance of
    py::dict d;
    py::exec("class SérieAbsente:\n    pass\n", d);
    r.typeSérie = d["SérieAbsente"];
}

const char* const dtypes[] = {
    "<f4",     ">f4",     "<f8",      ">f8",     "<f2",    "<i1",    "<i2",    ">i2",    "<i4",    ">i4",
    "<i8",     ">i8",     "<u1",      "<u2",     ">u4",    "<u8",    "?",      "<M8[s]", ">M8[s]", "<M8[ms]",
    ">M8[ms]", "<M8[us]", "<M8[ns]",  ">M8[ns]", "<M8[m]", "<M8[h]", "<M8[D]", ">M8[D]", "<M8[W]", "<M8[M]",
    "<M8[Y]",  "<M8[ps]", "<M8[10s]", "<m8[s]",  "<U2",    "<c8",    "V4"};

struct Entrée {
    py::object x;      // what the conversion is given
    py::object natif;  // the same values, contiguous and in the machine's byte order (or None)
    std::string dtype;
};

// An array of the bytes' dtype over the next bytes, then viewed as the bytes choose.
Entrée tableau(Octets& o) {
    const auto numpy = py::module_::import("numpy");
    Entrée t;
    t.dtype = dtypes[o.Choix(std::size(dtypes))];
    const py::dtype type = py::dtype::from_args(py::str(t.dtype));
    const std::size_t taille = static_cast<std::size_t>(type.itemsize());
    const std::size_t n = o.Choix(12);
    std::string octets(n * taille, '\0');
    for (auto& c : octets) c = static_cast<char>(o.Octet());
    // a few whole values, which random bytes seldom make
    if (n > 0 && o.Octet() % 2) {
        static const int64_t entiers[] = {
            0,         1,         -1,    1652400000, -59011459200, 253402300799, 253402300800,
            INT64_MIN, INT64_MAX, 86400, 19000};
        const int64_t v = entiers[o.Choix(std::size(entiers))];
        if (taille == 8) std::memcpy(&octets[o.Choix(n) * 8], &v, 8);
    }
    // nor text arrays holding no character (a code above U+10FFFF), which NumPy cannot read back
    if (type.kind() == 'U')
        for (std::size_t k = 0; k + 4 <= octets.size(); k += 4) {
            uint32_t point;
            std::memcpy(&point, &octets[k], 4);
            point %= 0xD800;
            std::memcpy(&octets[k], &point, 4);
        }
    py::object a = numpy.attr("frombuffer")(py::bytes(octets), type).attr("copy")();
    const uint8_t vue = o.Octet();
    switch (vue % 8) {
        case 1:
            a = a[py::slice(py::none(), py::none(), py::int_(2))];
            break;
        case 2:
            a = a[py::slice(py::none(), py::none(), py::int_(-1))];
            break;
        case 3:
            a = a.attr("reshape")(py::make_tuple(1, -1));
            break;
        case 4:
            a = a.attr("tolist")();
            break;
        case 5:
            a = a.attr("astype")("O");
            break;
        case 6:
            a = numpy.attr("ma").attr("masked_array")(a, py::arg("mask") = (vue & 8) != 0);
            break;
        default:
            break;
    }
    t.x = a;
    t.natif = py::none();
    if (vue % 8 <= 2) {
        const py::object natif = numpy.attr("ascontiguousarray")(a);
        t.natif = natif.attr("astype")(natif.attr("dtype").attr("newbyteorder")("="));
    }
    return t;
}

// The outcome of a conversion, comparable: the value's bytes, or the kind of refusal.
struct Issue {
    std::optional<Valeur> valeur;
    std::string refus;  // "type", "valeur", or the Python exception's type
    std::string texte;
};

std::string faute;  // a broken check

template <class F>
Issue essayer(F&& f) {
    Issue i;
    try {
        i.valeur = f();
    } catch (const qel_python::ErreurConversion& e) {
        i.refus = e.deType ? "type" : "valeur";
        i.texte = e.texte;
    } catch (py::error_already_set& e) {
        i.texte = py::str(e.value()).cast<std::string>();
        if (e.matches(PyExc_TypeError) || e.matches(PyExc_ValueError) || e.matches(PyExc_OverflowError))
            i.refus = "Python";
        else
            faute = "a Python exception that is no refusal: " + py::repr(e.type()).cast<std::string>() + " " +
                    i.texte;
    } catch (const std::exception& e) {
        faute = std::string("an exception escaped the conversion: ") + e.what();
    }
    return i;
}

// Whether two values are the same series or scalar, bit for bit.
bool mêmes(const Valeur& a, const Valeur& b) {
    if (a.index() != b.index()) return false;
    return std::visit(
        [&](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            const auto& y = std::get<X>(b);
            if constexpr (estTableau<X>) {
                if (x.EstDimensionné() != y.EstDimensionné()) return false;
                if (!x.EstDimensionné()) return true;
                if (x.BorneInf() != y.BorneInf() || x.Taille() != y.Taille()) return false;
                for (int64_t i = x.BorneInf(); i < x.BorneInf() + static_cast<int64_t>(x.Taille()); ++i) {
                    const auto& u = x(i);
                    const auto& v = y(i);
                    using T = std::decay_t<decltype(u)>;
                    if constexpr (std::is_same_v<T, std::string>) {
                        if (u != v) return false;
                    } else if (std::memcmp(&u, &v, sizeof u) != 0) {
                        return false;
                    }
                }
                return true;
            } else if constexpr (std::is_same_v<X, std::string>) {
                return x == y;
            } else {
                return std::memcmp(&x, &y, sizeof x) == 0;
            }
        },
        a);
}

std::string vérifierSérie(Octets& o) {
    static const TypeBase bases[] = {TypeBase::Single, TypeBase::Double, TypeBase::Integer,
                                     TypeBase::Long,   TypeBase::Date,   TypeBase::String};
    const TypeAuto type{bases[o.Choix(std::size(bases))], true};
    const int32_t borne = static_cast<int32_t>(o.Mot()) - 32768;
    const Entrée t = tableau(o);
    const Issue i = essayer([&] { return qel_python::VersTableau(t.x, type, borne); });
    if (!faute.empty()) return faute;
    if (i.valeur) {
        if (const auto b = Bornes(*i.valeur); b && b->taille > 0 && b->inf != borne)
            return "a series of " + t.dtype + " not at the lower bound given";
    }
    if (!t.natif.is_none()) {
        const Issue j = essayer([&] { return qel_python::VersTableau(t.natif, type, borne); });
        if (!faute.empty()) return faute;
        if (i.valeur.has_value() != j.valeur.has_value() || i.refus != j.refus)
            return "an array of " + t.dtype + " and its native copy converted otherwise to " + type.Nom() +
                   ": " + (i.valeur ? "read" : i.refus + " " + i.texte) + " / " +
                   (j.valeur ? "read" : j.refus + " " + j.texte);
        if (i.valeur && !mêmes(*i.valeur, *j.valeur))
            return "an array of " + t.dtype + " and its native copy read as other " + type.Nom() + " values";
    }
    // the values themselves, where the element type holds them exactly
    if (!i.valeur && !t.natif.is_none() &&
        ((type.base == TypeBase::Single && t.dtype == "<f4") ||
         (type.base == TypeBase::Long && t.dtype == "<i4")))
        return "an array of " + t.dtype + " refused as " + type.Nom() + ": " + i.texte;
    if (i.valeur && !t.natif.is_none() && type.base == TypeBase::Single && t.dtype == "<f4") {
        const auto v = t.natif.cast<py::array_t<float>>();
        const auto& s = std::get<QEL_Vimbo10::Tableau<float>>(*i.valeur);
        for (py::ssize_t k = 0; k < v.size(); ++k)
            if (std::memcmp(&v.data()[k], &s(borne + k), 4) != 0)
                return "a float32 not kept as the same Single";
    }
    return "";
}

std::string vérifierDates(Octets& o) {
    const Entrée t = tableau(o);
    const Issue i = essayer([&]() -> Valeur {
        const auto d = qel_python::VersDates(t.x, false);
        return QEL_Vimbo10::Tableau<Date>(0, std::vector<Date>(d.begin(), d.end()));
    });
    if (!faute.empty()) return faute;
    if (!t.natif.is_none()) {
        const Issue j = essayer([&]() -> Valeur {
            const auto d = qel_python::VersDates(t.natif, false);
            return QEL_Vimbo10::Tableau<Date>(0, std::vector<Date>(d.begin(), d.end()));
        });
        if (!faute.empty()) return faute;
        if (i.valeur.has_value() != j.valeur.has_value() || i.refus != j.refus)
            return "dates of " + t.dtype + " and their native copy converted otherwise: " +
                   (i.valeur ? "read" : i.refus + " " + i.texte) + " / " +
                   (j.valeur ? "read" : j.refus + " " + j.texte);
        if (i.valeur && !mêmes(*i.valeur, *j.valeur))
            return "dates of " + t.dtype + " and their native copy differ";
        // seconds: refused only outside the calendar, read as the same second otherwise
        if (t.dtype == "<M8[s]" || t.dtype == ">M8[s]") {
            const auto v = t.natif.attr("view")("int64").cast<py::array_t<int64_t>>();
            bool dedans = true;
            for (py::ssize_t k = 0; k < v.size(); ++k)
                dedans &= v.data()[k] >= -59011459200 && v.data()[k] < 253402300800;
            if (dedans && !i.valeur) return "dates in seconds within the calendar refused: " + i.texte;
            if (i.valeur) {
                const auto& d = std::get<QEL_Vimbo10::Tableau<Date>>(*i.valeur);
                for (py::ssize_t k = 0; k < v.size(); ++k)
                    if (qel_python::SecondesUnix(d(k)) != v.data()[k])
                        return "a datetime64[s] read as another second: " + std::to_string(v.data()[k]) +
                               " as " + std::to_string(qel_python::SecondesUnix(d(k)));
            }
        }
    }
    return "";
}

std::string vérifierScalaire(Octets& o) {
    static const TypeBase bases[] = {TypeBase::Single, TypeBase::Double, TypeBase::Integer, TypeBase::Long,
                                     TypeBase::Date,   TypeBase::String, TypeBase::Boolean};
    const TypeAuto type{bases[o.Choix(std::size(bases))], false};
    const Entrée t = tableau(o);
    py::object x = t.x;
    if (py::isinstance<py::list>(x) && py::len(x) > 0)
        x = x[py::int_(0)];
    else if (py::hasattr(x, "ndim") && x.attr("ndim").cast<int>() == 1 && py::len(x) > 0)
        x = x[py::int_(0)];
    (void)essayer([&] { return qel_python::VersScalaire(x, type); });
    return faute;
}

// A station of columns: dateHeure and a few measurements of the bytes' arrays.
std::string vérifierColonnes(Octets& o) {
    const auto numpy = py::module_::import("numpy");
    py::dict source;
    const std::size_t n = 1 + o.Choix(8);
    const int64_t début = 1652400000 + 3600 * static_cast<int64_t>(o.Octet() % 4 - 1);
    if (o.Octet() % 4 != 1)
        source["dateHeure"] =
            numpy.attr("arange")(début, début + 3600 * static_cast<int64_t>(n), 3600).attr("astype")("M8[s]");
    else
        source["dateHeure"] = tableau(o).x;
    static const char* const noms[] = {"températureMoyAir", "températureMaxAir", "humiditéRelative",
                                       "précipitations",    "codeDonnée",        "inconnue",
                                       "dateHeure"};
    for (int k = o.Octet() % 4; k > 0; --k) source[noms[o.Choix(std::size(noms))]] = tableau(o).x;
    std::vector<std::string> ignorées;
    const qel_saison::OptionsEntrée entrée = qel_fuzz::détail_csv::optionsEntrée(o);
    std::vector<qel_saison::ColonneMémoire> colonnes;
    const Issue i = essayer([&]() -> Valeur {
        colonnes = qel_python::ColonnesPython(source, entrée, ignorées);
        return {};
    });
    if (!faute.empty() || !i.valeur) return faute;
    try {
        const qel_saison::Station s = qel_saison::StationDepuisColonnes(colonnes, entrée);
        if (std::string f = qel_fuzz::détail_csv::vérifierStation(s); !f.empty())
            return "a station of columns: " + f;
    } catch (const qel_saison::ErreurEntrée&) {
    }
    return "";
}

std::string VérifierPython(const uint8_t* données, std::size_t taille) {
    Octets o(données, taille);
    faute.clear();
    try {
        switch (o.Octet() % 4) {
            case 0:
                return vérifierSérie(o);
            case 1:
                return vérifierDates(o);
            case 2:
                return vérifierScalaire(o);
            default:
                return vérifierColonnes(o);
        }
    } catch (py::error_already_set& e) {
        // the harness's own NumPy calls may refuse what the bytes ask (a view of a V4 array)
        if (e.matches(PyExc_TypeError) || e.matches(PyExc_ValueError)) return "";
        return std::string("a Python exception in the harness: ") + e.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    py::initialize_interpreter();
    références();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* données, size_t taille) {
    const std::string f = VérifierPython(données, taille);
    if (!f.empty()) {
        std::fprintf(stderr, "fuzz_python: %s\n", f.c_str());
        __builtin_trap();
    }
    return 0;
}
