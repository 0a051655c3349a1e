// Python values to the automation variants of a late-bound call and back: NumPy arrays and
// sequences to series of the parameter's element type, datetime and datetime64 to automation
// dates, series back to a lower bound and a NumPy array.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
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

// A series returned by a member, or given to one: its lower bound and its values.
struct Série {
    int32_t borneInf = 0;
    py::array valeurs;
    static constexpr const char* création = "create it with qel_vimbo10.Série(borne_inf, valeurs)";
};

// Whether h, if an instance of the class bound to type (or of a subclass), holds its C++ value:
// one made by Class.__new__(Class) and never initialised holds none. Anything else is true: its
// cast refuses it its own way.
bool Initialisé(py::handle h, const std::type_info& type);
// Raises TypeError for an instance that holds no C++ value, saying how to make a usable one.
[[noreturn]] void RefuserNonInitialisé(py::handle h, const char* création);
// Raises pickle.PicklingError for the same, as pickling refuses what it cannot save.
void RefuserDécapage(py::handle h, const std::type_info& type, const char* création);

// The cast of a class of the module: pybind11 would hand an instance that holds no value to the
// methods as memory allocated there and then, never constructed. Such an instance is refused at
// every use instead.
template <class T>
struct CastInitialisé : py::detail::type_caster_base<T> {
    bool load(py::handle src, bool convertir) {
        if (src && !Initialisé(src, typeid(T))) RefuserNonInitialisé(src, T::création);
        return py::detail::type_caster_base<T>::load(src, convertir);
    }
};

}  // namespace qel_python

template <>
class pybind11::detail::type_caster<qel_python::Série>
    : public qel_python::CastInitialisé<qel_python::Série> {};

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
// data, as py::array_t<T>(n) makes it, without the shape and strides lists on the way.
template <class T>
py::array_t<T> NouveauTableau(std::size_t n) {
    const auto& api = py::detail::npy_api::get();
    Py_intptr_t forme[1] = {static_cast<Py_intptr_t>(n)};
    auto a = py::reinterpret_steal<py::array_t<T>>(api.PyArray_NewFromDescr_(
        api.PyArray_Type_, py::dtype::of<T>().release().ptr(), 1, forme, nullptr, nullptr, 0, nullptr));
    if (!a) throw py::error_already_set();
    return a;
}

// A Série as the Python object the module gives out.
py::object VersPython(Série s);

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
// dimensioned). t, when given, names the enumeration of a Long.
py::object VersPython(const QEL_Vimbo10::Valeur& v, const QEL_Vimbo10::TypeAuto* t = nullptr);

// Seconds since 1970-01-01 of an automation date, to the nearest second (as its fields are
// read); INT64_MIN (NaT) for a value that is no date.
int64_t SecondesUnix(QEL_Vimbo10::Date d);

}  // namespace qel_python
