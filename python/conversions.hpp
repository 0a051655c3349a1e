// Python values to the automation variants of a late-bound call and back: NumPy arrays and
// sequences to series of the parameter's element type, datetime and datetime64 to automation
// dates, series back to a lower bound and a NumPy array.
#pragma once

#include <cxxabi.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/valeur.hpp"

namespace qel_python {

namespace py = pybind11;

// A value the binding cannot hand to the parameter: of the wrong kind (TypeError) or of the
// right kind but unusable (ValueError). The caller adds the parameter's name.
struct ErreurConversion {
    bool deType;
    std::string texte;
};

// What a Série holds, as the conversions of an input series read it: its lower bound and its
// values.
struct VueSérie {
    int32_t borneInf = 0;
    py::array valeurs;
};
inline constexpr const char* créationSérie = "create it with qel_vimbo10.Série(borne_inf, valeurs)";

// Raises TypeError for an instance that holds no C++ value (made by Class.__new__(Class) and
// never initialised), saying how to make a usable one.
[[noreturn]] void RefuserNonInitialisé(py::handle h, const char* création);
// Raises pickle.PicklingError for the same, as pickling refuses what it cannot save.
[[noreturn]] void RefuserDécapage(py::handle h, const char* création);

// A C++ exception leaving a slot of the module's own types, turned into the Python exception
// pybind11 makes of it for the functions it binds: a Python error as it stands, pybind11's
// exceptions of a kind (value_error...), memory, and any other std::exception as RuntimeError.
// Returns false with the error set.
template <class F>
bool Protégé(F&& f) {
    try {
        f();
        return true;
    } catch (abi::__forced_unwind&) {
        throw;  // a thread cancelled: its unwinding goes on
    } catch (py::error_already_set& e) {
        e.restore();
    } catch (const py::builtin_exception& e) {
        e.set_error();
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
    } catch (...) {
        PyErr_SetString(PyExc_SystemError, "unknown C++ exception");
    }
    return false;
}
// The same for a slot that returns a new reference (null on failure).
template <class F>
PyObject* ProtégéObjet(F&& f) {
    PyObject* r = nullptr;
    if (!Protégé([&] { r = f().release().ptr(); })) return nullptr;
    return r;
}

}  // namespace qel_python

namespace qel_python {

// The Python objects the conversions need, looked up once at import.
struct Références {
    py::object asarray, array, float32, datetime64, nombreRéel, nombreEntier, dateType, booléenNumPy,
        typeSérie;
    // numpy.ndarray: an argument of exactly that type needs none of the checks of the other kinds
    PyTypeObject* typeTableau = nullptr;
    // numpy.datetime_data, and numpy.ma's array type, its masked constant and getmaskarray
    py::object donnéesDate, tableauMasqué, masqué, masqueDe;
    // the module's exception of a failing status, and the classes of saison()'s and saisons()' results
    py::object erreurVimbo, classeSaison, classeTitres;
    // enumerations of the type library, by their description
    std::vector<std::pair<const QEL_Vimbo10::DescriptionEnum*, py::object>> énumérations;
};
Références& Réf();
// Looks up the Python objects the conversions compare with (NumPy's, numbers', datetime's), as
// the module does at its import.
void ChercherRéférences();

// Refuses a masked array (numpy.ma) with a masked element, or a list or tuple holding
// numpy.ma.masked: reading it as an array would drop the mask and keep whatever lies under it.
// A masked array whose mask is all clear loses nothing and passes.
void RefuserMasqués(py::handle x);

// Whether x is a NumPy array of type numpy.ndarray itself (no subclass): no Série, masked array
// or sequence, and np.asarray returns it as it is.
inline bool EstTableauExact(py::handle x) {
    return Py_TYPE(x.ptr()) == Réf().typeTableau;
}

// A new one-dimensional array of n elements of T, left to be filled: C-contiguous, owning its
// data.
template <class T>
py::array_t<T> NouveauTableau(std::size_t n) {
    return py::array_t<T>(static_cast<py::ssize_t>(n));
}

// Adds the class Série to the module. The type it makes is the one of every Série the
// conversions give out; Réf().typeSérie names it.
void DéfinirSérie(py::module_& m);
// The lower bound and values of an instance of Série (or of a subclass), its values made now if
// they were not yet; none for anything else. Refuses an instance that holds no value.
std::optional<VueSérie> LireSérie(py::handle x);

// Text of the library (UTF-8, possibly holding NUL) as a Python str, invalid bytes replaced.
py::str TextePython(std::string_view texte);
// Raises the Python exception `type` with the whole of texte as its message: going through a
// C string would end it at a NUL quoted from a name or a value.
[[noreturn]] void Lever(PyObject* type, std::string_view texte);

// Raises the module's ErreurVimbo for a failing status: its number, its description and the
// outputs as they stood (None when there are none to give).
[[noreturn]] void LeverErreurVimbo(int32_t numéro, std::string_view description,
                                   py::object sorties = py::none());

// A by-value argument, converted to the parameter's type t (a scalar).
QEL_Vimbo10::Valeur VersScalaire(py::handle x, const QEL_Vimbo10::TypeAuto& t);

// An input series of element type t (t.tableau): a Série keeps its own lower bound, an array
// or sequence takes borneInf.
QEL_Vimbo10::Valeur VersTableau(py::handle x, const QEL_Vimbo10::TypeAuto& t, int32_t borneInf);

// Automation dates of a datetime, date or datetime64, or of a sequence or array of them.
std::vector<QEL_Vimbo10::Date> VersDates(py::handle x, bool scalaire);

// A value coming back: numbers as int, numpy.float32 (Single) or float, dates as
// numpy.datetime64[s], enumerations as their member, series as Série (None when never
// dimensioned). t, when given, names the enumeration of a Long. A Série keeps the C++ series and
// makes its NumPy array when its values are first read: a call whose outputs are not all read
// makes no array for the others.
py::object VersPython(const QEL_Vimbo10::Valeur& v, const QEL_Vimbo10::TypeAuto* t = nullptr);
// The same, the series taken over rather than copied.
py::object VersPython(QEL_Vimbo10::Valeur&& v, const QEL_Vimbo10::TypeAuto* t = nullptr);

// Seconds since 1970-01-01 of an automation date, to the nearest second (as its fields are
// read); INT64_MIN (NaT) for a value that is no date.
int64_t SecondesUnix(QEL_Vimbo10::Date d);

}  // namespace qel_python
