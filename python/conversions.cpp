/*
 * Converts values both ways between Python and the variant Valeur, and defines Série, the Python
 * type that carries a series with its lower bound. On the way in, VersScalaire and VersTableau
 * choose a converter from the declared parameter type, and a value that does not fit is thrown as
 * ErreurConversion, marked as a fault of type or of value. On the way out, VersPython turns
 * scalars into Python or NumPy scalars and wraps a dimensioned series in a Série, which builds its
 * NumPy array at the first reading. Dates come in through microseconds since 1970 and go out as
 * whole seconds. The conversions share the Python objects held by Réf(), so ChercherRéférences
 * must run before them, and DéfinirSérie before a Série is made or recognised.
 */
#include "python/conversions.hpp"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

#include "frame/date.hpp"
#include "frame/tableau.hpp"

namespace qel_python {

using namespace QEL_Vimbo10;

Références& Réf() {
    // Kept to the end of the process: the interpreter may be gone when static objects die.
    static Références* r = new Références;
    return *r;
}

// Looks up once the NumPy and standard library objects that the conversions use on every call. A
// failed import or lookup leaves as a Python exception and the fields after it stay unset.
void ChercherRéférences() {
    auto& r = Réf();
    const auto numpy = py::module_::import("numpy");
    r.asarray = numpy.attr("asarray");
    r.array = numpy.attr("array");
    // The cast yields a bare pointer and takes no reference; the type stays alive through the
    // numpy module, not through this field.
    r.typeTableau = reinterpret_cast<PyTypeObject*>(numpy.attr("ndarray").ptr());
    r.float32 = numpy.attr("float32");
    r.datetime64 = numpy.attr("datetime64");
    r.booléenNumPy = numpy.attr("bool_");
    r.nombreRéel = py::module_::import("numbers").attr("Real");
    r.nombreEntier = py::module_::import("numbers").attr("Integral");
    r.dateType = py::module_::import("datetime").attr("date");
    r.donnéesDate = numpy.attr("datetime_data");
    const auto ma = py::module_::import("numpy.ma");
    r.tableauMasqué = ma.attr("MaskedArray");
    r.masqué = ma.attr("masked");
    r.masqueDe = ma.attr("getmaskarray");
}

namespace {

constexpr int64_t µsParJour = 86400LL * 1000000LL;
constexpr int64_t jourUnix = 25569;  // 1 January 1970 as an automation date
// NumPy stores "not a time" as the smallest 64-bit integer. The same value serves in both
// directions: refused on input, and returned by SecondesUnix for a date it cannot express.
constexpr int64_t NaT = std::numeric_limits<int64_t>::min();

// The flag given to ErreurConversion tells a wrong type (true) from a wrong value (false);
// série_init, for one, turns it into TypeError or ValueError.
[[noreturn]] void fauteType(std::string texte) {
    throw ErreurConversion{true, std::move(texte)};
}
[[noreturn]] void fauteValeur(std::string texte) {
    throw ErreurConversion{false, std::move(texte)};
}

std::string nomType(py::handle x) {
    return Py_TYPE(x.ptr())->tp_name;
}
std::string texte(py::handle x) {
    return py::repr(x).cast<std::string>();
}
// Goes through Python's own repr, so that a message shows the number as the script's author would
// see it printed, 0.1 rather than 0.100000.
std::string nombre(double d) {
    return texte(py::float_(d));
}
std::string élément(bool scalaire, std::size_t i) {
    return scalaire ? "" : "element " + std::to_string(i) + ": ";
}

// Python's bool is a subclass of int and so counts as a number; the numeric converters call this
// before their own type tests, or True would pass as 1. NumPy's bool_ is a separate type and needs
// its own test.
bool estBooléen(py::handle x) {
    return PyBool_Check(x.ptr()) || py::isinstance(x, Réf().booléenNumPy);
}

// The bytes belong to the str object, hence the copy into a std::string. When the encoding fails,
// Python's pending error is cleared first, because the fault travels as a C++ exception instead.
std::string utf8(py::handle x) {
    Py_ssize_t n = 0;
    const char* s = PyUnicode_AsUTF8AndSize(x.ptr(), &n);
    if (!s) {
        PyErr_Clear();
        fauteValeur("the text is not valid Unicode (lone surrogate)");
    }
    return {s, static_cast<std::size_t>(n)};
}

// Integers, or numbers holding a whole value (a float column read from a file, say).
int64_t entier(py::handle x, int64_t min, int64_t max) {
    const auto horsLimites = [&](const std::string& v) {
        fauteValeur(v + " is outside " + std::to_string(min) + " to " + std::to_string(max));
    };
    if (estBooléen(x)) fauteType("expected an integer, got bool");
    if (py::isinstance(x, Réf().nombreEntier)) {
        // Turns any integral type, a numpy.int32 for example, into a plain Python int. The call
        // returns a new reference, which the steal takes over.
        const auto i = py::reinterpret_steal<py::object>(PyNumber_Index(x.ptr()));
        if (!i) throw py::error_already_set();
        int dépasse = 0;
        // An integer too large for 64 bits, such as 2**70, sets the flag and returns −1, which
        // would look in range; the flag therefore has to be tested before the value.
        const long long v = PyLong_AsLongLongAndOverflow(i.ptr(), &dépasse);
        if (dépasse || v < min || v > max) horsLimites(texte(i));
        return v;
    }
    if (py::isinstance(x, Réf().nombreRéel)) {
        const double d = PyFloat_AsDouble(x.ptr());
        // −1.0 is both a legal result and the C API's error mark, so only a pending Python error
        // tells the two apart.
        if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
        if (!std::isfinite(d) || d != std::trunc(d)) fauteValeur(texte(x) + " is not a whole number");
        // The range is tested while the value is still a Double, since casting one that does not
        // fit the integer is undefined in C++. The limits passed in are those of 16 or 32 bits,
        // which a Double holds exactly.
        if (d < static_cast<double>(min) || d > static_cast<double>(max)) horsLimites(texte(x));
        return static_cast<int64_t>(d);
    }
    fauteType("expected an integer, got " + nomType(x));
}

double réel(py::handle x) {
    if (estBooléen(x) || !py::isinstance(x, Réf().nombreRéel))
        fauteType("expected a number, got " + nomType(x));
    const double d = PyFloat_AsDouble(x.ptr());
    if (d == -1.0 && PyErr_Occurred()) {
        // Building this object takes the pending error out of the interpreter, so that repr can
        // then run for the message. An int such as 10**400 overflows and becomes a value fault;
        // any other error is passed on unchanged.
        py::error_already_set e;
        if (e.matches(PyExc_OverflowError)) fauteValeur(texte(x) + " is too large for a Double");
        throw e;
    }
    return d;
}

// Single keeps infinities and NaN; a finite value beyond its range is an overflow.
float simple(double d, const char* où = "", std::size_t i = 0) {
    // A finite Double too large for Single becomes infinite in the cast, which is how the overflow
    // is seen: 1e39 is refused, while an infinity given as such passes. The prefix and index only
    // serve the message of a series.
    const float f = static_cast<float>(d);
    if (std::isfinite(d) && !std::isfinite(f))
        fauteValeur((*où ? où + std::to_string(i) + ": " : std::string()) + nombre(d) +
                    " is outside the range of Single");
    return f;
}

// np.asarray of an input series, which must be one-dimensional.
py::array tableauNumPy(py::handle x) {
    if (PyUnicode_Check(x.ptr()) || PyBytes_Check(x.ptr()))
        fauteType("expected an array or a sequence, got " + nomType(x));
    if (EstTableauExact(x)) {
        auto t = py::reinterpret_borrow<py::array>(x);
        if (t.ndim() == 0) fauteType("expected an array or a sequence, got " + nomType(x));
        if (t.ndim() != 1)
            fauteValeur("expected a one-dimensional array, got " + std::to_string(t.ndim()) + " dimensions");
        return t;
    }
    // Must come before asarray, which would drop a mask and let the values hidden under it through
    // as data.
    RefuserMasqués(x);
    py::object a;
    try {
        a = Réf().asarray(x);
    } catch (py::error_already_set& e) {
        // These two errors mean that the input has no array form, nested lists of unequal lengths
        // for example. Others, such as running out of memory, are not the input's fault and go on
        // as they are.
        if (!e.matches(PyExc_ValueError) && !e.matches(PyExc_TypeError)) throw;
        fauteValeur("cannot be read as an array: " + py::str(e.value()).cast<std::string>());
    }
    auto t = py::reinterpret_borrow<py::array>(a);
    if (t.ndim() == 0) fauteType("expected an array or a sequence, got " + nomType(x));
    if (t.ndim() != 1)
        fauteValeur("expected a one-dimensional array, got " + std::to_string(t.ndim()) + " dimensions");
    return t;
}

// The numbers of an array of kind 'O' (a list mixing ints and floats, say), or the first
// element that is none.
void exigerNombres(const py::array& a) {
    // NumPy's kind letters: b for booleans, f for floats, i and u for signed and unsigned
    // integers, O for Python objects. Only objects need a look at each element; text, dates and
    // complex numbers are refused by their kind.
    const char k = a.dtype().kind();
    if (k == 'b') fauteType("expected numbers, got booleans");
    if (k == 'f' || k == 'i' || k == 'u') return;
    if (k != 'O') fauteType("expected numbers, got an array of " + py::str(a.dtype()).cast<std::string>());
    std::size_t i = 0;
    for (auto e : a) {
        if (estBooléen(e) || !py::isinstance(e, Réf().nombreRéel))
            fauteType("element " + std::to_string(i) + " is " + nomType(e) + ", expected a number");
        ++i;
    }
}

// Copies an array into a vector of T, converting where the type or layout differs. The conversion
// is a forced cast that reports no loss, so callers that need a range check first copy into a
// wider type and test each element themselves.
template <class T>
std::vector<T> copie(const py::array& a) {
    if (py::isinstance<py::array_t<T, py::array::c_style>>(a)) {
        // already of the type, in order: copied as it lies (it may be unaligned)
        std::vector<T> v(static_cast<std::size_t>(a.size()));
        if (!v.empty()) std::memcpy(v.data(), a.data(), v.size() * sizeof(T));
        return v;
    }
    // Reached for another element type, or for a layout with gaps such as a[::2]; NumPy then makes
    // a contiguous converted array that lives until the vector is filled.
    const py::array_t<T, py::array::c_style | py::array::forcecast> b(a);  // a view when it already is one
    return {b.data(), b.data() + b.size()};
}

// Brings whole numbers into 16 or 32 bits without silent wrapping. Each source kind is first
// copied into a type wide enough to test (uint64, int64 or Double), then checked and narrowed one
// by one, so that 32768 meant for int16_t is refused with its position instead of becoming −32768.
template <class T>
std::vector<T> entiers(const py::array& a) {
    constexpr int64_t min = std::numeric_limits<T>::min(), max = std::numeric_limits<T>::max();
    const auto horsLimites = [&](std::size_t i, const std::string& v) {
        fauteValeur("element " + std::to_string(i) + ": " + v + " is outside " + std::to_string(min) +
                    " to " + std::to_string(max));
    };
    // an array of the element type itself holds nothing out of range
    if (py::isinstance<py::array_t<T, py::array::c_style>>(a)) return copie<T>(a);
    std::vector<T> r;
    r.reserve(static_cast<std::size_t>(a.size()));
    const char k = a.dtype().kind();
    // Unsigned 64-bit values have a route of their own: read as int64_t, 2^64 − 1 would become −1
    // and pass the range test.
    if (k == 'u' && a.dtype().itemsize() == 8) {
        const auto v = copie<uint64_t>(a);
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (v[i] > static_cast<uint64_t>(max)) horsLimites(i, std::to_string(v[i]));
            r.push_back(static_cast<T>(v[i]));
        }
    } else if (k == 'i' || k == 'u') {
        const auto v = copie<int64_t>(a);
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (v[i] < min || v[i] > max) horsLimites(i, std::to_string(v[i]));
            r.push_back(static_cast<T>(v[i]));
        }
    } else {
        // Floats and object arrays meet here. NaN and infinities fail the whole-number test, 3.0
        // is accepted and 3.5 refused. Every value in range for T is exact as a Double, so the
        // comparison with the limits loses nothing.
        const auto v = copie<double>(a);
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!std::isfinite(v[i]) || v[i] != std::trunc(v[i]))
                fauteValeur("element " + std::to_string(i) + ": " + nombre(v[i]) + " is not a whole number");
            if (v[i] < static_cast<double>(min) || v[i] > static_cast<double>(max))
                horsLimites(i, nombre(v[i]));
            r.push_back(static_cast<T>(v[i]));
        }
    }
    return r;
}

// Single arrays are copied as they are. All others pass through Double so that simple can catch an
// overflow and name the element; a direct cast by NumPy would quietly give infinity.
std::vector<float> simples(const py::array& a) {
    if (a.dtype().kind() == 'f' && a.dtype().itemsize() == 4) return copie<float>(a);
    const auto v = copie<double>(a);
    std::vector<float> r;
    r.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) r.push_back(simple(v[i], "element ", i));
    return r;
}

std::vector<std::string> textes(py::handle x) {
    // A str can itself be iterated: without this test "abc" would be read as the three texts "a",
    // "b" and "c".
    if (PyUnicode_Check(x.ptr()) || PyBytes_Check(x.ptr()))
        fauteType("expected a sequence of str, got " + nomType(x));
    RefuserMasqués(x);
    py::iterator it;
    try {
        it = py::iter(x);
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_TypeError)) throw;
        fauteType("expected a sequence of str, got " + nomType(x));
    }
    std::vector<std::string> r;
    for (auto e : it) {
        // The size of the result doubles as the index of the current element, because each earlier
        // one has been added.
        if (!PyUnicode_Check(e.ptr()))
            fauteType("element " + std::to_string(r.size()) + " is " + nomType(e) + ", expected str");
        r.push_back(utf8(e));
    }
    return r;
}

// Microseconds since 1970 of a datetime64 value in its own unit, worked out in integers wide
// enough for any value of any unit: one outside the years 100 to 9999 is refused, not wrapped
// round as a cast to microseconds in 64 bits would (year 586564 coming out in 2010). Finer
// units are floored to the microsecond as NumPy's own cast does.
__extension__ typedef __int128 Entier128;

// A datetime64 unit as the conversion uses it: calendar years or months, or a whole number of
// microseconds per step (facteur) or of steps per microsecond (diviseur).
struct UnitéDate {
    // Years and months stand apart because their length varies; they need the calendar, whereas
    // the units from weeks down are fixed multiples or fractions of a microsecond.
    enum class Genre { Années, Mois, Microsecondes, SansUnité } genre;
    int64_t nombre;        // how many units one step is (datetime64[10s]: 10)
    int64_t facteur = 1;   // microseconds in a unit
    int64_t diviseur = 1;  // units in a microsecond
};

// numpy.datetime_data answers with a unit code and a count, ('s', 10) for datetime64[10s]. The
// count is kept apart and multiplied in by microsecondes. In the table one of factor and divisor
// is 1 in each row: an hour has factor 3 600 000 000, a nanosecond divisor 1000.
UnitéDate unitéLue(const py::dtype& type) {
    const auto u = Réf().donnéesDate(type).cast<py::tuple>();
    const auto code = u[0].cast<std::string>();
    const auto nombre = u[1].cast<int64_t>();
    using G = UnitéDate::Genre;
    if (code == "Y") return {G::Années, nombre};
    if (code == "M") return {G::Mois, nombre};
    if (code == "generic") return {G::SansUnité, nombre};
    static const std::tuple<const char*, int64_t, int64_t> unités[] = {{"W", 7 * µsParJour, 1},
                                                                       {"D", µsParJour, 1},
                                                                       {"h", 3600LL * 1000000, 1},
                                                                       {"m", 60LL * 1000000, 1},
                                                                       {"s", 1000000, 1},
                                                                       {"ms", 1000, 1},
                                                                       {"us", 1, 1},
                                                                       {"ns", 1, 1000},
                                                                       {"ps", 1, 1000000},
                                                                       {"fs", 1, 1000000000},
                                                                       {"as", 1, 1000000000000}};
    for (const auto& [nom, facteur, diviseur] : unités)
        if (code == nom) return {G::Microsecondes, nombre, facteur, diviseur};
    fauteValeur("datetime64 unit '" + code + "' is not supported");
}

// The unit of an array's datetime64 type. A type's unit never changes: the last few types seen
// are kept (alive, so that another cannot take the same address) with their units, so that a
// call on arrays of one type asks numpy.datetime_data once.
UnitéDate unitéDe(const py::array& a) {
    struct Connue {
        py::dtype type;
        UnitéDate unité;
    };
    static auto* connues = new std::vector<Connue>;  // kept to the end, like the module's references
    py::dtype type = a.dtype();
    // Compares addresses, not contents: an equal type held in another object is simply read again
    // and takes a place of its own.
    for (const auto& c : *connues)
        if (c.type.ptr() == type.ptr()) return c.unité;
    const UnitéDate u = unitéLue(type);
    constexpr std::size_t gardées = 8;
    // The entry that came in first leaves, however recently it was used, so the list never grows
    // past eight.
    if (connues->size() == gardées) connues->erase(connues->begin());
    connues->push_back({std::move(type), u});
    return u;
}

// The int64 values of a datetime64 array: in place when its type is in the machine's byte order;
// an array in the other order (a file written on another machine) is first swapped into it, since
// viewing its bytes as the machine's integers would read other dates.
std::vector<int64_t> valeursDates(const py::array& a) {
    const char ordre = a.dtype().byteorder();
    const bool natif =
        ordre == '=' || ordre == '|' || ordre == (std::endian::native == std::endian::little ? '<' : '>');
    // Recurses once: the swapped copy is in native order and takes the direct path.
    if (!natif) return valeursDates(a.attr("astype")(a.dtype().attr("newbyteorder")("=")).cast<py::array>());
    // The walk below needs eight-byte elements along a single dimension; any other shape goes
    // through an int64 view and an ordinary copy.
    if (a.dtype().itemsize() != 8 || a.ndim() != 1) return copie<int64_t>(a.attr("view")("int64"));
    std::vector<int64_t> v(static_cast<std::size_t>(a.size()));
    const auto* p = static_cast<const char*>(a.data());
    // The step is in bytes and signed: 16 for a[::2], −8 for a[::-1]. Each element is fetched by
    // memcpy because an array may start at an address unsuited to int64_t.
    const py::ssize_t pas = a.strides(0);
    for (std::size_t i = 0; i < v.size(); ++i)
        std::memcpy(&v[i], p + static_cast<py::ssize_t>(i) * pas, sizeof(int64_t));
    return v;
}

// C++ division rounds towards zero; this one rounds down, for a positive b. For −13 and 12 the
// quotient is −1, −1 × 12 differs from −13 and a is negative, so the result is −2.
Entier128 divisionPlancher(Entier128 a, int64_t b) {
    const Entier128 q = a / b;
    return q * b != a && a < 0 ? q - 1 : q;
}

// Where a date stands, for a message: "element 3: " in a series, nothing for a single value.
struct Où {
    bool scalaire;
    std::size_t i;
};
[[noreturn]] void fauteDate(Où où, const std::string& texte) {
    fauteValeur(élément(où.scalaire, où.i) + texte);
}
[[noreturn]] void horsCalendrier(Où où) {
    fauteDate(où, "the date is outside the years 100 to 9999");
}

// Microseconds known to lie in the calendar, checked before they become a Double, whose
// rounding could bring a time just before year 100 onto its first midnight.
int64_t dansCalendrier(Entier128 µs, Où où) {
    // The range is half open: the first microsecond of year 100 is in, the midnight that ends year
    // 9999 is out. The cast drops any time of day in dateMax before the day is added.
    constexpr int64_t µsMin = (static_cast<int64_t>(dateMin) - jourUnix) * µsParJour;      // 1 January 100
    constexpr int64_t µsFin = (static_cast<int64_t>(dateMax) + 1 - jourUnix) * µsParJour;  // 1 January 10000
    if (µs < µsMin || µs >= µsFin) horsCalendrier(où);
    // The narrowing loses nothing, since the bounds just checked lie well inside 64 bits (the
    // upper one is about 2.5 × 10^17).
    return static_cast<int64_t>(µs);
}

// Converts one stored count to microseconds since 1970. NaT is tested first because it would
// otherwise be taken for a huge negative count. The multiplication by the unit's count is done in
// 128 bits, where it cannot overflow.
int64_t microsecondes(int64_t valeur, const UnitéDate& u, Où où) {
    if (valeur == NaT) fauteDate(où, "NaT is no date");
    const Entier128 t = Entier128{valeur} * u.nombre;
    const auto débutDuMois = [&](Entier128 année, Entier128 mois) -> Entier128 {
        // The year is checked before the cast to int and before std::chrono::year, which holds
        // only −32767 to 32767; a larger one could come back as a plausible year.
        if (année < 100 || année > 9999) horsCalendrier(où);
        const std::chrono::year_month_day j{std::chrono::year{static_cast<int>(année)},
                                            std::chrono::month{static_cast<unsigned>(mois)},
                                            std::chrono::day{1}};
        return Entier128{std::chrono::sys_days{j}.time_since_epoch().count()} * µsParJour;
    };
    switch (u.genre) {
        case UnitéDate::Genre::Années:
            return dansCalendrier(débutDuMois(1970 + t, 1), où);
        case UnitéDate::Genre::Mois: {
            // Counts months from January 1970 and rounds down, so that the month is always 1 to
            // 12. A value of 14 gives 1 year and month 3, March 1971; −1 gives −1 year and month
            // 12, December 1969.
            const Entier128 années = divisionPlancher(t, 12);
            return dansCalendrier(débutDuMois(1970 + années, t - années * 12 + 1), où);
        }
        case UnitéDate::Genre::Microsecondes: {
            // t is below 2^94 in size; times a factor it could pass 128 bits, but from 2^80 steps
            // of a microsecond or more the date is far outside anyway
            constexpr Entier128 loin = Entier128{1} << 80;
            if (u.facteur > 1 && (t < -loin || t > loin)) horsCalendrier(où);
            // Rounding down matters before 1970: −1 ns becomes −1 µs, not 0.
            return dansCalendrier(
                u.diviseur == 1 ? t * u.facteur : divisionPlancher(t * u.facteur, u.diviseur), où);
        }
        case UnitéDate::Genre::SansUnité:
            break;
    }
    fauteDate(où, "a datetime64 without a unit is no date");
}

// The microseconds of a datetime64 array, element by element.
std::vector<int64_t> microsecondes(const py::array& a, bool scalaire) {
    // The unit is read once for the whole array, then each element is converted on its own so that
    // a fault can name its position.
    const UnitéDate u = unitéDe(a);
    const auto v = valeursDates(a);
    std::vector<int64_t> r(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) r[i] = microsecondes(v[i], u, {scalaire, i});
    return r;
}

// Splits the count into a whole day and a remainder that is never negative. Noon on 1 January 1970
// is 43 200 000 000 µs and gives 25569.5; −1 µs gives day −1 with 86 399 999 999 µs left, just
// before the midnight that begins day 25569.
Date depuisMicrosecondes(int64_t µs) {
    int64_t jours = µs / µsParJour, reste = µs % µsParJour;
    if (reste < 0) {
        reste += µsParJour;
        --jours;
    }
    return DepuisLinéaire(static_cast<double>(jours + jourUnix) + static_cast<double>(reste) / µsParJour);
}

template <class T>
Valeur série(int32_t borneInf, std::vector<T> valeurs) {
    // Read before the move, because the message below still needs the count once the vector has
    // been handed over.
    const std::size_t n = valeurs.size();
    try {
        return Tableau<T>(borneInf, std::move(valeurs));
    } catch (const Erreur&) {
        fauteValeur("lower bound " + std::to_string(borneInf) + " with " + std::to_string(n) +
                    " values runs past the Long range");
    }
}

// The NumPy array of a series' values.
template <class T>
py::array tableauDe(const std::vector<T>& v) {
    if constexpr (std::is_same_v<T, std::string>) {
        // The explicit text type matters for an empty series: without it NumPy would make an array
        // of floats. NumPy sets the width from the longest text.
        py::list l;
        for (const auto& e : v) l.append(TextePython(e));
        return Réf().array(l, py::arg("dtype") = "U");
    } else if constexpr (std::is_same_v<T, Date>) {
        // Written as 64-bit seconds, then viewed as datetime64[s] over the same memory. A date
        // that SecondesUnix cannot express is written as NaT and shows as such in Python, without
        // an error.
        auto a = NouveauTableau<int64_t>(v.size());
        auto* p = a.mutable_data();
        for (std::size_t i = 0; i < v.size(); ++i) p[i] = SecondesUnix(v[i]);
        return a.attr("view")("datetime64[s]");
    } else {
        auto a = NouveauTableau<T>(v.size());
        std::copy(v.begin(), v.end(), a.mutable_data());
        return a;
    }
}

// ---- Série ------------------------------------------------------------------------------
//
// A type of the Python C API rather than a class of pybind11: a model call gives out one per
// output, and most scripts read one or two of them, so a Série is cheap to make and makes its
// NumPy array only when its values are first read. One made by Série.__new__(Série) alone holds
// nothing (`initialisée` false) and refuses every use.

struct ObjetSérie {
    PyObject ob_base;  // what every Python object begins with
    // Three states are possible. All zero: nothing held. Initialised and waiting: the C++ series
    // is alive and `valeurs` is null. Initialised and not waiting: `valeurs` owns the array and
    // the storage holds no object. Whoever changes one of these fields must keep the others in
    // step.
    bool initialisée;
    bool enAttente;  // the C++ series in `série`, its array not made yet
    int32_t borneInf;
    Py_ssize_t taille;
    PyObject* valeurs;  // the NumPy array, once made
    // Raw bytes, because Python allocates the object as zeroed memory and runs no C++ constructor.
    // The Valeur is built here by placement new and must be destroyed by hand, exactly once.
    alignas(Valeur) unsigned char série[sizeof(Valeur)];

    // Only valid while enAttente is true; at other times no Valeur lives in these bytes.
    Valeur& SérieCpp() { return *std::launder(reinterpret_cast<Valeur*>(série)); }
};

// Null until DéfinirSérie has run. This pointer owns no reference; Réf().typeSérie holds the one
// that keeps the type alive.
PyTypeObject* typeSérieC = nullptr;

ObjetSérie* enSérie(PyObject* o) {
    return reinterpret_cast<ObjetSérie*>(o);
}

// The instance's value, or TypeError for one that holds none.
ObjetSérie& exiger(PyObject* o) {
    ObjetSérie& s = *enSérie(o);
    if (!s.initialisée) RefuserNonInitialisé(o, créationSérie);
    return s;
}

// Its values, made from the C++ series the first time.
py::array valeursDe(ObjetSérie& s) {
    if (s.enAttente) {
        // The array is complete before the C++ series is touched, so a failure here leaves the
        // Série waiting and a later reading can try again.
        py::array a = std::visit(
            [](auto& x) -> py::array {
                using X = std::decay_t<decltype(x)>;
                if constexpr (estTableau<X>)
                    return tableauDe(x.Valeurs());
                else
                    return py::array();
            },
            s.SérieCpp());
        // Destroys the C++ copy once the array has replaced it. The flag is cleared right after,
        // or série_dealloc would destroy it a second time.
        s.SérieCpp().~Valeur();
        s.enAttente = false;
        s.valeurs = a.release().ptr();
    }
    // Every reading hands out the same array with one more reference, so a change a script makes
    // through `valeurs` is seen by later readings.
    return py::reinterpret_borrow<py::array>(s.valeurs);
}

// A Série taking over a dimensioned C++ series.
py::object nouvelleSérie(Valeur&& v, int32_t borneInf, std::size_t taille) {
    if (!typeSérieC) throw std::logic_error("the type Série is not ready");
    // Allocates directly, without série_new or série_init, so this function has to fill the fields
    // itself. The memory comes zeroed, which leaves `valeurs` null as the waiting state requires.
    PyObject* o = typeSérieC->tp_alloc(typeSérieC, 0);
    if (!o) throw py::error_already_set();
    ObjetSérie& s = *enSérie(o);
    new (s.série) Valeur(std::move(v));
    s.enAttente = true;
    s.borneInf = borneInf;
    s.taille = static_cast<Py_ssize_t>(taille);
    s.initialisée = true;
    return py::reinterpret_steal<py::object>(o);
}

// Copies the series, which stays with its owner; the rvalue overload of VersPython moves it
// instead. A series that was never dimensioned becomes None.
template <class T>
py::object tableauPython(const Tableau<T>& t) {
    if (!t.EstDimensionné()) return py::none();
    return nouvelleSérie(Valeur(t), t.BorneInf(), t.Valeurs().size());
}

PyObject* série_new(PyTypeObject* type, PyObject*, PyObject*) {
    return type->tp_alloc(type, 0);  // zeroed: not initialised
}

void série_dealloc(PyObject* o) {
    ObjetSérie& s = *enSérie(o);
    // What has to be released depends on the state: the C++ series only while it waits, the array
    // only if there is one.
    if (s.enAttente) s.SérieCpp().~Valeur();
    Py_XDECREF(s.valeurs);
    // Each instance of a type made at run time holds a reference to that type. The pointer is read
    // before the memory is freed, and the reference is dropped last because tp_free is still
    // reached through the type.
    PyTypeObject* type = Py_TYPE(o);
    type->tp_free(o);
    Py_DECREF(type);
}

// Série(borne_inf, valeurs); a second __init__ leaves the value as it was.
int série_init(PyObject* o, PyObject* args, PyObject* kwargs) {
    if (enSérie(o)->initialisée) return 0;
    static const char* noms[] = {"borne_inf", "valeurs", nullptr};
    PyObject *borne = nullptr, *valeurs = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO:Série", const_cast<char**>(noms), &borne, &valeurs))
        return -1;
    return Protégé([&] {
        int32_t borneInf = 0;
        try {
            // Follows the same rules as a Long parameter: a bool is refused, and 3.0 is taken as
            // 3.
            borneInf = std::get<int32_t>(VersScalaire(borne, TypeAuto{TypeBase::Long}));
            RefuserMasqués(valeurs);
        } catch (const ErreurConversion& e) {
            Lever(e.deType ? PyExc_TypeError : PyExc_ValueError, "Série: " + e.texte);
        }
        // An ndarray is kept without a copy, so the Série and the caller share its memory. The
        // element type is not checked here; that happens in VersTableau when the Série is passed
        // to a model.
        auto a = py::reinterpret_borrow<py::array>(Réf().asarray(py::handle(valeurs)));
        if (a.ndim() != 1) throw py::value_error("Série: the values must be one-dimensional");
        // Worked out in 64 bits, where the sum cannot wrap. A lower bound of 2147483647 goes with
        // one value but not with two; an empty series always fits.
        if (borneInf + static_cast<int64_t>(a.size()) - 1 > INT32_MAX)
            throw py::value_error("Série: the upper bound runs past the Long range");
        ObjetSérie& s = *enSérie(o);
        s.borneInf = borneInf;
        s.taille = a.size();
        s.valeurs = a.release().ptr();
        // Set last: if a check above fails, the object still counts as empty and __init__ may be
        // called again.
        s.initialisée = true;
    })
               ? 0
               : -1;
}

PyObject* série_borneInf(PyObject* o, void*) {
    return ProtégéObjet([&] { return py::int_(exiger(o).borneInf); });
}
PyObject* série_borneSup(PyObject* o, void*) {
    return ProtégéObjet([&] {
        const ObjetSérie& s = exiger(o);
        // Added in 64 bits, since an empty series whose lower bound is the smallest Long has an
        // upper bound one below that range.
        return py::int_(static_cast<int64_t>(s.borneInf) + s.taille - 1);
    });
}
PyObject* série_valeurs(PyObject* o, void*) {
    return ProtégéObjet([&] { return valeursDe(exiger(o)); });
}
Py_ssize_t série_len(PyObject* o) {
    // −1 is how the C API signals an error from a length; it is returned only when exiger has
    // raised.
    Py_ssize_t n = -1;
    Protégé([&] { n = exiger(o).taille; });
    return n;
}

// pickled as the call that makes it again, whatever the protocol
PyObject* série_reduce(PyObject* o, PyObject*) {
    return ProtégéObjet([&] {
        if (!enSérie(o)->initialisée) RefuserDécapage(o, créationSérie);
        ObjetSérie& s = *enSérie(o);
        // Uses the object's actual type, so a subclass is restored as itself, by calling it with
        // the bound and the array.
        return py::make_tuple(py::type::handle_of(o), py::make_tuple(s.borneInf, valeursDe(s)));
    });
}

// The hook NumPy calls to read a Série as an array; a dtype of None keeps the element type of the
// values.
PyObject* série_array(PyObject* o, PyObject* args, PyObject* kwargs) {
    static const char* noms[] = {"dtype", "copy", nullptr};
    PyObject *dtype = Py_None, *copie = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|OO:__array__", const_cast<char**>(noms), &dtype, &copie))
        return nullptr;
    return ProtégéObjet([&] { return Réf().asarray(valeursDe(exiger(o)), py::handle(dtype)); });
}

PyObject* série_repr(PyObject* o) {
    return ProtégéObjet([&] {
        ObjetSérie& s = exiger(o);
        return py::str("Série(borne_inf=" + std::to_string(s.borneInf) +
                       ", valeurs=" + py::repr(valeursDe(s)).cast<std::string>() + ")");
    });
}

// Equal to another Série of the same lower bound and values; anything else is not compared.
PyObject* série_richcompare(PyObject* a, PyObject* b, int op) {
    // Python tries the other operand's comparison after NotImplemented, then falls back on
    // identity for == and !=; ordering two series with < raises TypeError.
    if ((op != Py_EQ && op != Py_NE) || !PyObject_TypeCheck(b, typeSérieC)) Py_RETURN_NOTIMPLEMENTED;
    return ProtégéObjet([&] {
        ObjetSérie &x = exiger(a), &y = exiger(b);
        // The bounds are compared first, which spares building the arrays when they differ. NaN
        // equals nothing in array_equal, so a series holding one is not even equal to itself.
        const bool égales =
            x.borneInf == y.borneInf &&
            py::module_::import("numpy").attr("array_equal")(valeursDe(x), valeursDe(y)).cast<bool>();
        return py::bool_(égales == (op == Py_EQ));
    });
}

PyGetSetDef sérieAttributs[] = {
    {"borne_inf", &série_borneInf, nullptr, "Lower bound", nullptr},
    {"valeurs", &série_valeurs, nullptr, "Values, in index order (NumPy array)", nullptr},
    {"borne_sup", &série_borneSup, nullptr, "Upper bound (borne_inf − 1 for an empty series)", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyMethodDef sérieMéthodes[] = {
    {"__reduce__", &série_reduce, METH_NOARGS, nullptr},
    {"__array__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&série_array)),
     METH_VARARGS | METH_KEYWORDS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Creates the type at run time and publishes it in the module. Until it has run, nouvelleSérie
// throws and LireSérie recognises nothing. As the slots define comparison without a hash, Python
// makes the instances unhashable: a Série cannot be a dictionary key.
void DéfinirSérie(py::module_& m) {
    static PyType_Slot slots[] = {
        {Py_tp_new, reinterpret_cast<void*>(&série_new)},
        {Py_tp_init, reinterpret_cast<void*>(&série_init)},
        {Py_tp_dealloc, reinterpret_cast<void*>(&série_dealloc)},
        {Py_tp_repr, reinterpret_cast<void*>(&série_repr)},
        {Py_tp_richcompare, reinterpret_cast<void*>(&série_richcompare)},
        {Py_sq_length, reinterpret_cast<void*>(&série_len)},
        {Py_tp_getset, sérieAttributs},
        {Py_tp_methods, sérieMéthodes},
        {Py_tp_doc,
         const_cast<char*>(
             "A series: its lower bound (borne_inf) and its values (valeurs, a NumPy array).\n"
             "Série(borne_inf, valeurs) makes one to pass as an input: it keeps its own lower bound\n"
             "(valeurs may be a masked array only when none of its elements is masked).")},
        {0, nullptr},
    };
    // The part of the name before the dot becomes the type's __module__, where pickle looks for
    // the class when it loads a Série.
    static PyType_Spec descriptionType = {"qel_vimbo10.Série", sizeof(ObjetSérie), 0,
                                          Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE, slots};
    auto type = py::reinterpret_steal<py::object>(PyType_FromSpec(&descriptionType));
    if (!type) throw py::error_already_set();
    typeSérieC = reinterpret_cast<PyTypeObject*>(type.ptr());
    m.attr("Série") = type;
    Réf().typeSérie = type;  // kept to the end of the process, as Réf() is
}

// Gives nothing for an object that is not a Série, so the caller can go on to read it as an
// ordinary sequence. An instance that was never initialised raises TypeError instead. Reading the
// values builds the array if it was still waiting.
std::optional<VueSérie> LireSérie(py::handle x) {
    if (!typeSérieC || !PyObject_TypeCheck(x.ptr(), typeSérieC)) return std::nullopt;
    ObjetSérie& s = exiger(x.ptr());
    return VueSérie{s.borneInf, valeursDe(s)};
}

void RefuserMasqués(py::handle x) {
    const auto& r = Réf();
    std::size_t premier = 0;
    if (EstTableauExact(x)) return;
    if (py::isinstance(x, r.tableauMasqué)) {
        // getmaskarray gives a full array of booleans even when no mask was set. In its flattened
        // form argmax finds the first true one, whose position goes into the message.
        const py::object masque = r.masqueDe(x);
        if (!masque.attr("any")().cast<bool>()) return;
        premier = masque.attr("ravel")().attr("argmax")().cast<std::size_t>();
    } else if (PyList_Check(x.ptr()) || PyTuple_Check(x.ptr())) {
        // A list or tuple may hold the constant numpy.ma.masked, a single object and therefore
        // found by identity. Only the top level is searched, and other kinds of sequence are let
        // through without a look.
        const auto liste = py::reinterpret_borrow<py::sequence>(x);
        const std::size_t n = liste.size();
        while (premier < n && py::object(liste[premier]).ptr() != r.masqué.ptr()) ++premier;
        if (premier == n) return;
    } else {
        return;
    }
    fauteValeur("element " + std::to_string(premier) +
                " is masked: its mask would be lost; fill the masked elements (numpy.ma.filled) or "
                "leave them out (compressed()) first");
}

void LeverErreurVimbo(int32_t numéro, std::string_view description, py::object sorties) {
    const py::object e = Réf().erreurVimbo(numéro, TextePython(description), std::move(sorties));
    // The exception must be pending before error_already_set is built, since that object picks up
    // the interpreter's current error. The outputs travel inside the exception, so a script can
    // still read them.
    PyErr_SetObject(Réf().erreurVimbo.ptr(), e.ptr());
    throw py::error_already_set();
}

// Bytes that are not valid UTF-8 become the replacement character instead of an error, so a badly
// encoded description cannot hide the error it describes.
py::str TextePython(std::string_view texte) {
    auto s = py::reinterpret_steal<py::str>(
        PyUnicode_DecodeUTF8(texte.data(), static_cast<Py_ssize_t>(texte.size()), "replace"));
    if (!s) throw py::error_already_set();
    return s;
}

namespace {
std::string nonInitialisé(py::handle h, const char* création) {
    // Takes the name from the object itself, so that a subclass is reported under its own name.
    const std::string classe = py::type::handle_of(h).attr("__name__").cast<std::string>();
    return "'" + classe + "' object was not initialised (made by __new__ without __init__); " + création;
}
}  // namespace

void RefuserNonInitialisé(py::handle h, const char* création) {
    Lever(PyExc_TypeError, nonInitialisé(h, création));
}

void RefuserDécapage(py::handle h, const char* création) {
    Lever(py::module_::import("pickle").attr("PicklingError").ptr(),
          "cannot pickle: " + nonInitialisé(h, création));
}

void Lever(PyObject* type, std::string_view texte) {
    const py::str message = TextePython(texte);
    PyErr_SetObject(type, message.ptr());
    throw py::error_already_set();
}

// Seconds since 1970 of a date, rounded to the nearest second, or NaT when it is not finite or
// lies beyond a billion days. For 25569.5 the day is 25569 and the seconds 43200, so the result is
// 43200.
int64_t SecondesUnix(Date d) {
    const double l = VersLinéaire(d);
    if (!std::isfinite(l) || std::fabs(l) > 1e9) return NaT;
    // floor(l), and the seconds of the day rounded half away from zero (llround), in integers:
    // within ±1e9 days the whole part and the seconds are exact in both
    auto jours = static_cast<int64_t>(l);
    // The cast rounds towards zero, so a negative day with a fraction needs one step down: −0.25
    // gives day −1 and 0.75 of a day, 64800 seconds.
    if (static_cast<double>(jours) > l) --jours;
    const double secondes = (l - static_cast<double>(jours)) * 86400.0;
    auto s = static_cast<int64_t>(secondes);
    // The seconds may reach 86400 here; the sum below then lands on the next midnight without
    // further care.
    if (secondes - static_cast<double>(s) >= 0.5) ++s;
    return (jours - jourUnix) * 86400 + s;
}

std::vector<Date> VersDates(py::handle x, bool scalaire) {
    auto& r = Réf();
    py::array a;
    if (scalaire) {
        // datetime.datetime derives from datetime.date, so this one test accepts both.
        if (!py::isinstance(x, r.dateType) && !py::isinstance(x, r.datetime64))
            fauteType("expected a datetime.datetime or numpy.datetime64, got " + nomType(x));
        // Wrapped in a list of one, a single date follows the same path as a series; VersScalaire
        // relies on getting exactly one date back.
        py::list l;
        l.append(x);
        a = r.asarray(l);
    } else {
        a = tableauNumPy(x);
    }
    // Must come before the test of the kind: NumPy reads an empty list as floats, which would be
    // refused as not being dates.
    if (a.size() == 0) return {};
    const char k = a.dtype().kind();
    std::vector<int64_t> µs;
    if (k == 'O') {
        // datetime64 elements each in their own unit; datetime and date objects (years 1 to 9999,
        // which microseconds hold) converted together
        µs.resize(static_cast<std::size_t>(a.size()));
        // Date objects are set aside with their positions and converted by one NumPy call. For a
        // datetime, a datetime64 and a date in that order, two objects are collected with
        // positions 0 and 2, and the results go back there.
        py::list objets;
        std::vector<std::size_t> oùObjets;
        std::size_t i = 0;
        for (auto e : a) {
            if (py::isinstance(e, r.dateType)) {
                if (py::hasattr(e, "utcoffset") && !e.attr("utcoffset")().is_none())
                    fauteValeur(élément(scalaire, i) + texte(e) +
                                " carries a time zone; automation dates are local times without one");
                objets.append(e);
                oùObjets.push_back(i);
            } else if (py::isinstance(e, r.datetime64)) {
                // Made into an array by itself, the element keeps its own unit, which unitéDe can
                // then read.
                const auto b = py::reinterpret_borrow<py::array>(r.asarray(e));
                µs[i] =
                    microsecondes(copie<int64_t>(b.attr("view")("int64")).front(), unitéDe(b), {scalaire, i});
            } else {
                fauteType(élément(scalaire, i) + "expected a datetime.datetime or numpy.datetime64, got " +
                          nomType(e));
            }
            ++i;
        }
        if (!oùObjets.empty()) {
            const auto v =
                copie<int64_t>(r.array(objets, py::arg("dtype") = "datetime64[us]").attr("view")("int64"));
            // Python dates start at year 1, so those of years 1 to 99 are refused here, under
            // their place in the original series.
            for (std::size_t j = 0; j < v.size(); ++j)
                µs[oùObjets[j]] = dansCalendrier(v[j], {scalaire, oùObjets[j]});
        }
    } else if (k == 'M') {
        µs = microsecondes(a, scalaire);
    } else {
        fauteType("expected datetime.datetime or numpy.datetime64 values, got an array of " +
                  py::str(a.dtype()).cast<std::string>());
    }
    std::vector<Date> dates;
    dates.reserve(µs.size());
    for (std::size_t i = 0; i < µs.size(); ++i) {
        const Date d = depuisMicrosecondes(µs[i]);
        // Near day 2958465 neighbouring Doubles are 2^-31 day apart, about 40 µs, so a time less
        // than some 20 µs before that midnight is rounded onto it although dansCalendrier accepted
        // the exact count.
        if (!DateValide(d)) horsCalendrier({scalaire, i});  // rounded onto 1 January 10000
        dates.push_back(d);
    }
    return dates;
}

// Converts one argument to the alternative of Valeur that matches the declared type. The casts to
// int16_t and int32_t matter, as they select the alternative stored, not just the range.
Valeur VersScalaire(py::handle x, const TypeAuto& t) {
    switch (t.base) {
        case TypeBase::Integer:
            return static_cast<int16_t>(entier(x, INT16_MIN, INT16_MAX));
        case TypeBase::Long:
            return static_cast<int32_t>(entier(x, INT32_MIN, INT32_MAX));
        case TypeBase::Single:
            return simple(réel(x));
        case TypeBase::Double:
            return réel(x);
        case TypeBase::Date:
            return VersDates(x, true).front();
        case TypeBase::String:
            if (!PyUnicode_Check(x.ptr())) fauteType("expected str, got " + nomType(x));
            return utf8(x);
        case TypeBase::Boolean:
            // Only real booleans count; 0, 1 and other values with a truth value are refused.
            if (!estBooléen(x)) fauteType("expected bool, got " + nomType(x));
            return PyObject_IsTrue(x.ptr()) == 1;
    }
    fauteType("unsupported parameter type " + t.Nom());
}

// Converts a series argument. A Série brings its own lower bound, which replaces the one passed
// in; any other sequence takes borneInf.
Valeur VersTableau(py::handle x, const TypeAuto& t, int32_t borneInf) {
    std::optional<VueSérie> s;
    if (!EstTableauExact(x) && (s = LireSérie(x))) {
        borneInf = s->borneInf;
        // The handle owns no reference: the array stays alive through `s`, which must last until
        // the conversion is over.
        x = s->valeurs;
    }
    switch (t.base) {
        case TypeBase::String:
            return série(borneInf, textes(x));
        case TypeBase::Date:
            return série(borneInf, VersDates(x, false));
        case TypeBase::Boolean:
            break;
        default: {
            const py::array a = tableauNumPy(x);
            // An empty array has nothing to check, so it is accepted whatever its element type.
            if (a.size() > 0) exigerNombres(a);
            switch (t.base) {
                case TypeBase::Integer:
                    return série(borneInf, entiers<int16_t>(a));
                case TypeBase::Long:
                    return série(borneInf, entiers<int32_t>(a));
                case TypeBase::Single:
                    return série(borneInf, simples(a));
                case TypeBase::Double:
                    return série(borneInf, copie<double>(a));
                default:
                    break;
            }
        }
    }
    fauteType("unsupported parameter type " + t.Nom());
}

py::object VersPython(const Valeur& v, const TypeAuto* t) {
    return std::visit(
        [&](const auto& x) -> py::object {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>) {
                return py::none();
            } else if constexpr (std::is_same_v<X, bool>) {
                return py::bool_(x);
            } else if constexpr (std::is_same_v<X, int16_t>) {
                return py::int_(x);
            } else if constexpr (std::is_same_v<X, int32_t>) {
                // Without a type description, or for an enumeration that has no registered class,
                // the value stays a plain int.
                if (t && t->énumération)
                    for (const auto& [d, classe] : Réf().énumérations)
                        if (d == t->énumération) {
                            // an enumeration may carry any value: a value without a member stays an int
                            const py::object membre = classe.attr("_value2member_map_").attr("get")(x);
                            if (!membre.is_none()) return membre;
                        }
                return py::int_(x);
            } else if constexpr (std::is_same_v<X, float>) {
                // Kept in single precision: as a Python float, a Single of 0.1 would print as
                // 0.10000000149011612.
                return Réf().float32(x);
            } else if constexpr (std::is_same_v<X, double>) {
                return py::float_(x);
            } else if constexpr (std::is_same_v<X, Date>) {
                const int64_t s = SecondesUnix(x);
                if (s == NaT) return Réf().datetime64("NaT", "s");
                return Réf().datetime64(s, "s");
            } else if constexpr (std::is_same_v<X, std::string>) {
                return TextePython(x);
            } else {
                return tableauPython(x);
            }
        },
        v);
}

py::object VersPython(Valeur&& v, const TypeAuto* t) {
    // The bound and the count are read before the move, which empties the source. Only a
    // dimensioned series is moved; scalars and undimensioned series go through the copying
    // overload, which gives None for the latter.
    const auto série = std::visit(
        [](const auto& x) -> std::optional<std::pair<int32_t, std::size_t>> {
            if constexpr (estTableau<std::decay_t<decltype(x)>>)
                if (x.EstDimensionné()) return std::pair{x.BorneInf(), x.Valeurs().size()};
            return std::nullopt;
        },
        v);
    if (série) return nouvelleSérie(std::move(v), série->first, série->second);
    return VersPython(static_cast<const Valeur&>(v), t);
}

}  // namespace qel_python
