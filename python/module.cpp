// The Python module qel_vimbo10. Every class and member comes from the registry and its type
// library: an object's attributes are its interface's members, a method's keyword arguments
// its parameter names, so a class registered by the library is usable from Python at once.
//
//   import qel_vimbo10 as qv
//   m = qv.créer("clsHoplocampe")
//   r = m.VimboHoplocampe(températureMaxAir=tmax, températureMinAir=tmin)
//   r["outputDegJourCumul"].valeurs
#include <pybind11/eval.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "frame/conventions.hpp"
#include "frame/registre.hpp"
#include "python/conversions.hpp"
#include "python/lots.hpp"
#include "python/saison.hpp"

namespace qel_python {
namespace {

using namespace QEL_Vimbo10;

// The exception classes and two descriptors, written in Python because they are plain Python
// classes: ErreurVimbo carries the status and the outputs, MembreInconnu is an AttributeError
// (so that hasattr and getattr keep working) that is also a TypeError.
constexpr const char* codePython = R"(
import types as _types


class ErreurVimbo(Exception):
    """A member returned a failing status.

    numéro: the error number (5 invalid argument, 6 overflow, 9 subscript out of range, ...)
    description: the status's description
    sorties: the member's outputs as they stood when it failed (dict of Série or None)
    """

    # what an instance made by __new__ alone has: no status, and no outputs
    numéro = None
    description = None
    sorties = _types.MappingProxyType({})

    def __init__(self, numéro, description, sorties=None):
        super().__init__(numéro, description)
        self.numéro = numéro
        self.description = description
        self.sorties = {} if sorties is None else sorties

    def __str__(self):
        return f"error {self.numéro}: {self.description}"

    def __reduce__(self):
        return type(self), (self.numéro, self.description), self.__dict__


class MembreInconnu(AttributeError, TypeError):
    """The object's interface has no member of that name."""


class _ParInstance:
    """A class attribute whose value on each instance comes from one of its methods
    (a docstring or signature made from the type library)."""

    def __init__(self, méthode, valeur_classe):
        self.méthode = méthode
        self.valeur_classe = valeur_classe

    def __get__(self, objet, type=None):
        if objet is None:
            return self.valeur_classe
        return getattr(objet, self.méthode)()
)";

struct Objet {
    std::unique_ptr<ObjetAuto> objet;
    static constexpr const char* création = "create it with qel_vimbo10.créer(classe)";
};

// A method of an object, as its attribute returns it.
struct Méthode {
    py::object propriétaire;  // the Python Objet, kept alive
    ObjetAuto* objet;
    const DescriptionMembre* membre;
    static constexpr const char* création =
        "a method is an attribute of an object of qel_vimbo10.créer(classe)";
};

}  // namespace
}  // namespace qel_python

template <>
class pybind11::detail::type_caster<qel_python::Objet>
    : public qel_python::CastInitialisé<qel_python::Objet> {};
template <>
class pybind11::detail::type_caster<qel_python::Méthode>
    : public qel_python::CastInitialisé<qel_python::Méthode> {};

namespace qel_python {
namespace {

struct Module {
    py::object membreInconnu, normaliser, signature, paramètre, objetDir;
    PyTypeObject *typeObjet = nullptr, *typeMéthode = nullptr;
};
Module& Mod() {
    static Module* m = new Module;
    return *m;
}

// The C++ value of an instance of Objet or Méthode: read from the instance when it is of the
// type itself and holds one, through pybind11's cast otherwise (which refuses what is none, and
// an instance made by __new__ alone).
template <class T>
T& valeurDe(py::handle h, PyTypeObject* type) {
    if (Py_TYPE(h.ptr()) == type)
        if (const auto vh = reinterpret_cast<py::detail::instance*>(h.ptr())->get_value_and_holder();
            vh.holder_constructed())
            return *vh.value_ptr<std::remove_const_t<T>>();
    return h.cast<T&>();
}

// A new Méthode object, by pybind11's cast with the type's record looked up once.
py::object nouvelleMéthode(Méthode me) {
    static const py::detail::type_info* const type = py::detail::get_type_info(typeid(Méthode), true);
    return py::reinterpret_steal<py::object>(py::detail::type_caster_generic::cast(
        &me, py::return_value_policy::move, {}, type, nullptr, [](const void* p) -> void* {
            return new Méthode(std::move(*const_cast<Méthode*>(static_cast<const Méthode*>(p))));
        }));
}

// The by-reference parameters a member fills come back in the result instead of being passed.
using QEL_Vimbo10::EstSortie;

// The UTF-8 of a name; none for a str that has none (a lone surrogate), which then names
// nothing of the library.
std::optional<std::string_view> vue(py::handle s) {
    Py_ssize_t n = 0;
    const char* p = PyUnicode_AsUTF8AndSize(s.ptr(), &n);
    if (!p) {
        if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) throw py::error_already_set();
        PyErr_Clear();
        return std::nullopt;
    }
    return std::string_view{p, static_cast<std::size_t>(n)};
}
// A name as a message shows it, a lone surrogate written as its escape (\ud800).
std::string nomAffiché(py::handle s) {
    if (const auto v = vue(s)) return std::string(*v);
    const auto b =
        py::reinterpret_steal<py::bytes>(PyUnicode_AsEncodedString(s.ptr(), "utf-8", "backslashreplace"));
    if (!b) throw py::error_already_set();
    return b.cast<std::string>();
}

// Python folds identifiers to NFKC as it reads source code; a name that matches no member
// as given is compared in that form too.
std::string nfkc(std::string_view s) {
    return Mod().normaliser("NFKC", py::str(s.data(), s.size())).cast<std::string>();
}

template <class Liste, class Nom>
auto trouver(const Liste& liste, std::string_view nom, Nom nomDe) -> decltype(&liste.front()) {
    for (const auto& e : liste)
        if (nomDe(e) == nom) return &e;
    // NFKC leaves ASCII as it is (and the probes of hasattr are ASCII): no second pass for them
    if (std::all_of(nom.begin(), nom.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return nullptr;
    const std::string n = nfkc(nom);
    for (const auto& e : liste)
        if (nfkc(nomDe(e)) == n) return &e;
    return nullptr;
}

const DescriptionMembre* trouverMembre(const DescriptionClasse& c, py::handle nom) {
    const auto v = vue(nom);
    if (!v) return nullptr;
    return trouver(c.membres, *v, [](const DescriptionMembre& m) -> std::string_view { return m.nom; });
}

[[noreturn]] void leverErreurVimbo(const Statut& s, py::object sorties) {
    LeverErreurVimbo(s.numéro(), s.description(), std::move(sorties));
}

std::string qualifié(const Méthode& m) {
    return m.objet->Classe().nom + "." + m.membre->nom;
}

// What each automation type is on the Python side.
std::string entréePython(const TypeAuto& t) {
    if (t.énumération) return "int or " + t.énumération->nom + " member";
    switch (t.base) {
        case TypeBase::Integer:
            return t.tableau ? "integers, as int16" : "int (16-bit)";
        case TypeBase::Long:
            return t.tableau ? "integers, as int32" : "int (32-bit)";
        case TypeBase::Single:
            return t.tableau ? "numbers, as float32" : "number, as float32";
        case TypeBase::Double:
            return t.tableau ? "numbers, as float64" : "number";
        case TypeBase::Date:
            return "datetime.datetime or numpy.datetime64";
        case TypeBase::String:
            return "str";
        case TypeBase::Boolean:
            return "bool";
    }
    return {};
}
std::string sortiePython(const TypeAuto& t) {
    switch (t.base) {
        case TypeBase::Integer:
            return "int16";
        case TypeBase::Long:
            return "int32";
        case TypeBase::Single:
            return "float32";
        case TypeBase::Double:
            return "float64";
        case TypeBase::Date:
            return "datetime64[s]";
        case TypeBase::String:
            return "str";
        case TypeBase::Boolean:
            return "bool";
    }
    return {};
}

bool aEntréeTableau(const DescriptionMembre& m) {
    for (const auto& p : m.paramètres)
        if (p.parRéférence && !EstSortie(p)) return true;
    return false;
}
// base= gives the lower bound of the input series, unless the member has a parameter of that name.
bool prendBase(const DescriptionMembre& m) {
    if (!aEntréeTableau(m)) return false;
    for (const auto& p : m.paramètres)
        if (p.nom == "base") return false;
    return true;
}

py::object défautPython(const DescriptionParamètre& p) {
    try {
        return VersPython(Convertir(p.défaut, p.type), &p.type);
    } catch (const Erreur&) {
        return VersPython(p.défaut);
    }
}

// "VimboHoplocampe(températureMaxAir, températureMinAir, *, base=0)"
std::string appelCourt(const DescriptionMembre& m) {
    std::string s = m.nom + "(";
    bool premier = true;
    for (const auto& p : m.paramètres) {
        if (EstSortie(p)) continue;
        s += (premier ? "" : ", ") + p.nom;
        if (p.optionnel) s += "=" + py::repr(défautPython(p)).cast<std::string>();
        premier = false;
    }
    if (prendBase(m)) s += premier ? "*, base=0" : ", *, base=0";
    return s + ")";
}

std::string énumérationTexte(const DescriptionEnum& e) {
    std::string s;
    for (const auto& [nom, valeur] : e.membres)
        s += (s.empty() ? "" : ", ") + nom + " = " + std::to_string(valeur);
    return s;
}

std::string documentationMéthode(const Méthode& me) {
    const DescriptionMembre& m = *me.membre;
    std::string d = me.objet->Classe().progid + ": " + m.Signature() + "\n\nParameters:\n";
    bool aucun = true;
    for (const auto& p : m.paramètres) {
        if (EstSortie(p)) continue;
        aucun = false;
        d += "    " + p.nom + " : " + p.type.Nom() + (p.optionnel ? ", optional" : "") + "\n        ";
        if (p.parRéférence)
            d += "input series: array or sequence of " + entréePython(p.type);
        else
            d += entréePython(p.type);
        if (p.optionnel)
            d += "; default " + py::repr(défautPython(p)).cast<std::string>() + " (also when None)";
        d += "\n";
        if (p.type.énumération)
            d += "        " + p.type.énumération->nom + ": " + énumérationTexte(*p.type.énumération) + "\n";
    }
    if (prendBase(m)) {
        d += "    base : int, keyword only\n        lower bound of the input series given as arrays or "
             "sequences "
             "(default 0); a Série keeps its own\n";
        aucun = false;
    }
    if (aucun) d += "    none\n";
    d += "\nReturns a dict of the outputs, each a Série (borne_inf, valeurs) or None when left never "
         "dimensioned:\n";
    for (const auto& p : m.paramètres)
        if (EstSortie(p))
            d += "    " + p.nom + " : " + p.type.Nom() + ", values as " + sortiePython(p.type) + "\n";
    d += "\nA failing status raises ErreurVimbo (numéro, description, sorties); an unusable argument raises\n"
         "TypeError or ValueError naming the parameter. A masked array (numpy.ma) is an input series only\n"
         "when none of its elements is masked: its mask would be lost.\n";
    return d;
}

py::object signatureMéthode(const Méthode& me) {
    const DescriptionMembre& m = *me.membre;
    const py::object P = Mod().paramètre;
    py::list ps;
    for (const auto& p : m.paramètres) {
        if (EstSortie(p)) continue;
        const py::object défaut = p.optionnel ? défautPython(p) : P.attr("empty");
        ps.append(P(p.nom, P.attr("POSITIONAL_OR_KEYWORD"), py::arg("default") = défaut,
                    py::arg("annotation") = p.type.Nom()));
    }
    if (prendBase(m))
        ps.append(P("base", P.attr("KEYWORD_ONLY"), py::arg("default") = 0, py::arg("annotation") = "Long"));
    return Mod().signature(ps, py::arg("return_annotation") = "dict[str, Série | None]");
}

[[noreturn]] void fauteAppel(const Méthode& me, const std::string& quoi) {
    Lever(PyExc_TypeError, qualifié(me) + "(): " + quoi);
}

// A conversion's refusal as TypeError or ValueError, after what names the argument.
[[noreturn]] void leverConversion(const ErreurConversion& e, const std::string& quoi) {
    Lever(e.deType ? PyExc_TypeError : PyExc_ValueError, quoi + e.texte);
}

// What a call of a member needs of its parameters, worked out at its first call: the
// parameters that are passed, in order, and the outputs with their names as the result's keys.
// The registry's descriptions live as long as the process, and the GIL guards the table.
struct FormeAppel {
    std::vector<std::size_t> passés;
    std::vector<std::pair<std::size_t, py::object>> sorties;
};
const FormeAppel& formeAppel(const DescriptionMembre& m) {
    static auto* formes = new std::unordered_map<const DescriptionMembre*, FormeAppel>;
    const auto [it, nouvelle] = formes->try_emplace(&m);
    if (nouvelle)
        for (std::size_t k = 0; k < m.paramètres.size(); ++k) {
            if (EstSortie(m.paramètres[k]))
                it->second.sorties.emplace_back(k, py::str(m.paramètres[k].nom));
            else
                it->second.passés.push_back(k);
        }
    return it->second;
}

// args is a tuple, kwargs a dict or null (no keywords).
py::object appeler(const Méthode& me, py::handle args, py::handle kwargs) {
    const DescriptionMembre& m = *me.membre;
    const auto& ps = m.paramètres;
    const FormeAppel& forme = formeAppel(m);

    // Positional arguments fill the parameters that are passed, in order.
    std::vector<py::handle> donnés(ps.size());
    const auto& passés = forme.passés;
    const auto nombre = static_cast<std::size_t>(PyTuple_GET_SIZE(args.ptr()));
    if (nombre > passés.size())
        fauteAppel(me, "takes " + std::to_string(passés.size()) + " positional arguments but " +
                           std::to_string(nombre) + " were given");
    for (std::size_t i = 0; i < nombre; ++i) donnés[passés[i]] = PyTuple_GET_ITEM(args.ptr(), i);

    py::handle base;
    PyObject *clé_ = nullptr, *valeur_ = nullptr;
    for (Py_ssize_t position = 0; kwargs && PyDict_Next(kwargs.ptr(), &position, &clé_, &valeur_);) {
        const py::handle clé = clé_, valeur = valeur_;
        const auto nom = vue(clé);
        const auto* p =
            nom ? trouver(ps, *nom, [](const DescriptionParamètre& q) -> std::string_view { return q.nom; })
                : nullptr;
        if (!p) {
            if (nom == "base" && prendBase(m)) {
                base = valeur;
                continue;
            }
            fauteAppel(me, "got an unexpected keyword argument '" + nomAffiché(clé) + "'");
        }
        const auto k = static_cast<std::size_t>(p - ps.data());
        if (EstSortie(*p))
            fauteAppel(me, "'" + p->nom + "' is an output: it comes back in the result and is not passed");
        if (donnés[k]) fauteAppel(me, "got multiple values for argument '" + p->nom + "'");
        donnés[k] = valeur;
    }

    int32_t borneInf = 0;
    if (base && !base.is_none()) {
        try {
            borneInf = std::get<int32_t>(VersScalaire(base, TypeAuto{TypeBase::Long}));
        } catch (const ErreurConversion& e) {
            leverConversion(e, qualifié(me) + "(): base: ");
        }
    }

    std::vector<Valeur> arguments(ps.size());
    for (std::size_t k = 0; k < ps.size(); ++k) {
        const DescriptionParamètre& p = ps[k];
        if (EstSortie(p)) continue;  // empty: the member gets a never-dimensioned array
        const py::handle x = donnés[k];
        if (!x) {
            if (p.parRéférence || !p.optionnel) fauteAppel(me, "missing required argument '" + p.nom + "'");
            continue;  // the member's default
        }
        // None passes a never-dimensioned array for an input series, the default for an optional value.
        if (x.is_none()) {
            if (!p.parRéférence && !p.optionnel) fauteAppel(me, "argument '" + p.nom + "' cannot be None");
            continue;
        }
        try {
            arguments[k] = p.parRéférence ? VersTableau(x, p.type, borneInf) : VersScalaire(x, p.type);
        } catch (const ErreurConversion& e) {
            leverConversion(e, qualifié(me) + "(): argument '" + p.nom + "' (" + p.type.Nom() + "): ");
        }
    }

    const Statut s = me.objet->Invoquer(m.nom, arguments);
    py::dict sorties;
    for (const auto& [k, nom] : forme.sorties) sorties[nom] = VersPython(arguments[k]);
    if (!s.ok()) leverErreurVimbo(s, sorties);
    return sorties;
}

// A C++ exception leaving a slot of the module's types, turned into a Python exception as
// pybind11 turns those of the functions it binds.
template <class F>
PyObject* protégé(F f) {
    try {
        return f().release().ptr();
    } catch (py::error_already_set& e) {
        e.restore();
        return nullptr;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        if (py::detail::apply_exception_translators(
                py::detail::get_local_internals().registered_exception_translators) ||
            py::detail::apply_exception_translators(
                py::detail::get_internals().registered_exception_translators))
            return nullptr;
        PyErr_SetString(PyExc_SystemError, "Exception escaped from default exception translator!");
        return nullptr;
    }
}

// The call slot of Méthode, which __call__ also names: the arguments reach appeler as the
// interpreter passes them.
PyObject* appelerSlot(PyObject* soi, PyObject* args, PyObject* kwargs) {
    return protégé([&] { return appeler(valeurDe<const Méthode>(soi, Mod().typeMéthode), args, kwargs); });
}

py::object lirePropriété(ObjetAuto& o, const DescriptionMembre& m) {
    std::vector<Valeur> aucun;
    Valeur r;
    const Statut s = o.Invoquer(m.nom, aucun, &r);
    if (!s.ok()) leverErreurVimbo(s, py::dict());
    return VersPython(r, &m.type);
}

std::string documentationObjet(Objet& o) {
    const DescriptionClasse& c = o.objet->Classe();
    std::string d = c.progid + " — " + c.sujet + " (interface " + c.interface + ")\n\nProperties:\n";
    for (const auto& m : c.membres)
        if (m.genre == Genre::Propriété)
            d += "    " + m.nom + " : " + m.type.Nom() + " = " +
                 py::repr(lirePropriété(*o.objet, m)).cast<std::string>() + "\n";
    d += "\nMethods (help(objet.Name) describes one; each returns a dict of its outputs):\n";
    for (const auto& m : c.membres) {
        if (m.genre != Genre::Méthode) continue;
        std::string sorties;
        for (const auto& p : m.paramètres)
            if (EstSortie(p)) sorties += (sorties.empty() ? "" : ", ") + p.nom;
        d += "    " + appelCourt(m) + " -> {" + sorties + "}\n";
    }
    return d;
}

py::object attribut(const py::object& soi, const py::str& nom) {
    auto& o = valeurDe<Objet>(soi, Mod().typeObjet);
    const DescriptionMembre* m = trouverMembre(o.objet->Classe(), nom);
    if (!m)
        Lever(Mod().membreInconnu.ptr(), "'" + o.objet->Classe().nom + "' object has no member '" +
                                             nomAffiché(nom) + "' (dir() lists its members)");
    if (m->genre == Genre::Propriété) return lirePropriété(*o.objet, *m);
    return nouvelleMéthode(Méthode{soi, o.objet.get(), m});
}

const DescriptionClasse& trouverClasse(const std::string& nom) {
    const DescriptionClasse* c = Registre::Instance().Trouver(nom);
    if (!c) c = Registre::Instance().Trouver(nfkc(nom));
    if (!c)
        Lever(PyExc_ValueError, "no class '" + nom + "' in " + std::string(nomBibliothèque) +
                                    " (qel_vimbo10.classes() lists them)");
    return *c;
}

Objet créerObjet(const std::string& nom) {
    const DescriptionClasse& c = trouverClasse(nom);
    std::unique_ptr<ObjetAuto> o;
    if (const Statut s = CréerObjet(c.nom, o); !s.ok()) leverErreurVimbo(s, py::dict());
    return Objet{std::move(o)};
}

// The attribute slot of Objet as pybind11 made it (the type's attributes, then __getattr__), and
// the type it serves.
getattrofunc attributGénérique = nullptr;

// A name that is no attribute of the type comes to __getattr__ anyway (an Objet has no
// dictionary of its own): it goes straight to the member, without raising and clearing the
// AttributeError on the way.
PyObject* attributSlot(PyObject* soi, PyObject* nom) {
    if (Py_TYPE(soi) == Mod().typeObjet && PyUnicode_Check(nom) && !_PyType_Lookup(Py_TYPE(soi), nom))
        return protégé([&] {
            return attribut(py::reinterpret_borrow<py::object>(soi), py::reinterpret_borrow<py::str>(nom));
        });
    return attributGénérique(soi, nom);
}

// An attribute in the class's own dictionary, which instances see and the class's own
// attributes of that name (kept by the type) do not hide.
void placerDansClasse(const py::object& classe, const char* nom, const py::object& valeur) {
    auto* type = reinterpret_cast<PyTypeObject*>(classe.ptr());
    if (PyDict_SetItemString(type->tp_dict, nom, valeur.ptr()) != 0) throw py::error_already_set();
    PyType_Modified(type);
}

}  // namespace
}  // namespace qel_python

using namespace qel_python;

PYBIND11_MODULE(_qel_vimbo10, m) {
    m.doc() =
        "QEL_Vimbo10: orchard pest, disease and fruit models on weather-station series.\n\n"
        "Every class of the library's registry is created by its programmatic identifier or class\n"
        "name with créer(); its properties and methods are attributes named as in its interface, a\n"
        "method's keyword arguments are its parameter names, and help(objet.Method) shows them with\n"
        "their automation types. Methods return a dict of their outputs (Série or None) and raise\n"
        "ErreurVimbo when the model reports a failing status.";

    auto& r = Réf();
    const auto numpy = py::module_::import("numpy");
    r.asarray = numpy.attr("asarray");
    r.array = numpy.attr("array");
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
    auto& mod = Mod();
    mod.normaliser = py::module_::import("unicodedata").attr("normalize");
    mod.signature = py::module_::import("inspect").attr("Signature");
    mod.paramètre = py::module_::import("inspect").attr("Parameter");
    mod.objetDir = py::module_::import("builtins").attr("object").attr("__dir__");

    py::exec(codePython, m.attr("__dict__"));
    Réf().erreurVimbo = m.attr("ErreurVimbo");
    mod.membreInconnu = m.attr("MembreInconnu");
    const py::object parInstance = m.attr("_ParInstance");
    py::delattr(m, "_ParInstance");
    py::delattr(m, "_types");

    py::class_<Série>(
        m, "Série",
        "A series: its lower bound (borne_inf) and its values (valeurs, a NumPy array).\n"
        "Série(borne_inf, valeurs) makes one to pass as an input: it keeps its own lower bound\n"
        "(valeurs may be a masked array only when none of its elements is masked).")
        .def(py::init([](int32_t borneInf, py::handle valeurs) {
                 try {
                     RefuserMasqués(valeurs);
                 } catch (const ErreurConversion& e) {
                     leverConversion(e, "Série: ");
                 }
                 auto a = py::reinterpret_borrow<py::array>(Réf().asarray(valeurs));
                 if (a.ndim() != 1) throw py::value_error("Série: the values must be one-dimensional");
                 if (borneInf + static_cast<int64_t>(a.size()) - 1 > INT32_MAX)
                     throw py::value_error("Série: the upper bound runs past the Long range");
                 return Série{borneInf, a};
             }),
             py::arg("borne_inf"), py::arg("valeurs"))
        .def_readonly("borne_inf", &Série::borneInf, "Lower bound")
        .def_readonly("valeurs", &Série::valeurs, "Values, in index order (NumPy array)")
        .def_property_readonly(
            "borne_sup",
            [](const Série& s) { return s.borneInf + static_cast<int64_t>(s.valeurs.size()) - 1; },
            "Upper bound (borne_inf − 1 for an empty series)")
        .def("__len__", [](const Série& s) { return s.valeurs.size(); })
        // pickled as the call that makes it again, whatever the protocol
        .def("__reduce__",
             [](py::handle soi) {
                 RefuserDécapage(soi, typeid(Série), Série::création);
                 const auto& s = soi.cast<const Série&>();
                 return py::make_tuple(py::type::handle_of(soi), py::make_tuple(s.borneInf, s.valeurs));
             })
        .def(
            "__array__",
            [](const Série& s, py::object dtype, py::object) { return Réf().asarray(s.valeurs, dtype); },
            py::arg("dtype") = py::none(), py::arg("copy") = py::none())
        .def("__eq__",
             [](const Série& a, py::object b) -> py::object {
                 if (!py::isinstance(b, Réf().typeSérie))
                     return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                 const auto& s = b.cast<const Série&>();
                 return py::bool_(
                     a.borneInf == s.borneInf &&
                     py::module_::import("numpy").attr("array_equal")(a.valeurs, s.valeurs).cast<bool>());
             })
        .def("__repr__", [](const Série& s) {
            return "Série(borne_inf=" + std::to_string(s.borneInf) +
                   ", valeurs=" + py::repr(s.valeurs).cast<std::string>() + ")";
        });
    r.typeSérie = m.attr("Série");

    py::class_<Objet>(m, "Objet")
        .def("__getattr__", &attribut)
        .def("__setattr__",
             [](Objet& o, const py::str& nom, py::handle) {
                 const DescriptionMembre* d = trouverMembre(o.objet->Classe(), nom);
                 Lever(PyExc_AttributeError,
                       d ? "'" + d->nom + "' of " + o.objet->Classe().nom + " is read-only"
                         : "'" + o.objet->Classe().nom + "' object has no member '" + nomAffiché(nom) + "'");
             })
        .def("__dir__",
             [](py::object soi) {
                 py::list l = Mod().objetDir(soi);
                 for (const auto& d : soi.cast<Objet&>().objet->Classe().membres) l.append(py::str(d.nom));
                 return l;
             })
        .def("__repr__", [](Objet& o) { return "<" + o.objet->Classe().progid + " object>"; })
        .def(py::init(&créerObjet), py::arg("classe"))
        // An object keeps no state between calls: its class identifier is all of it.
        .def("__reduce__",
             [](py::handle soi) {
                 RefuserDécapage(soi, typeid(Objet), Objet::création);
                 return py::make_tuple(py::type::handle_of(soi),
                                       py::make_tuple(soi.cast<const Objet&>().objet->Classe().progid));
             })
        .def("_documentation", &documentationObjet);
    m.attr("Objet").attr("__doc__") = parInstance(
        "_documentation",
        "An object of a registered class, made by créer(). Its attributes are its interface's members:\n"
        "a property gives its value, a method is called with its parameters; help() on an object lists\n"
        "them, help(objet.Method) describes one.");

    py::class_<Méthode>(m, "Méthode")
        .def("__call__", [](const Méthode& me, const py::args& args,
                            const py::kwargs& kwargs) { return appeler(me, args, kwargs); })
        .def(
            "__get__", [](py::object soi, py::handle, py::handle) { return soi; }, py::arg("objet"),
            py::arg("type") = py::none())
        .def("__repr__",
             [](const Méthode& me) {
                 return "<method " + me.objet->Classe().nom + "." + appelCourt(*me.membre) + ">";
             })
        // its object's attribute of that name
        .def("__reduce__",
             [](py::handle soi) {
                 RefuserDécapage(soi, typeid(Méthode), Méthode::création);
                 const auto& me = soi.cast<const Méthode&>();
                 return py::make_tuple(py::module_::import("builtins").attr("getattr"),
                                       py::make_tuple(me.propriétaire, py::str(me.membre->nom)));
             })
        .def("_documentation", &documentationMéthode)
        .def("_signature", &signatureMéthode);
    // A method has __get__ and no __set__, so inspect and help() take it for a routine and show
    // its signature and docstring from the type library.
    m.attr("Méthode").attr("__doc__") =
        parInstance("_documentation",
                    "A method of an object, called with its parameters; returns a dict of its outputs.");
    m.attr("Méthode").attr("__signature__") = parInstance("_signature", py::none());
    // __name__ and __qualname__ of the instances: setting them on the class would rename it.
    const auto propriété = py::module_::import("builtins").attr("property");
    placerDansClasse(m.attr("Méthode"), "__name__",
                     propriété(py::cpp_function([](const Méthode& me) { return me.membre->nom; })));
    placerDansClasse(m.attr("Méthode"), "__qualname__", propriété(py::cpp_function(&qualifié)));

    // The two slots of a model call, filled directly rather than through pybind11's dispatch of
    // __getattr__ and __call__ (which stay, and do the same).
    mod.typeMéthode = reinterpret_cast<PyTypeObject*>(m.attr("Méthode").ptr());
    mod.typeMéthode->tp_call = &appelerSlot;
    mod.typeObjet = reinterpret_cast<PyTypeObject*>(m.attr("Objet").ptr());
    if (mod.typeObjet->tp_dictoffset == 0) {
        attributGénérique = mod.typeObjet->tp_getattro;
        mod.typeObjet->tp_getattro = &attributSlot;
    }

    m.def(
        "classes",
        [] {
            py::list l;
            for (const auto& c : Registre::Instance().Classes())
                l.append(py::make_tuple(c->nom, c->progid, c->sujet));
            return l;
        },
        "The registered classes as (class name, programmatic identifier, subject), by name.");
    m.def("créer", &créerObjet, py::arg("classe"),
          "créer(classe) -> Objet\n\nCreates an object by programmatic identifier "
          "(\"QEL_Vimbo10.clsHoplocampe\") or "
          "class name\n(\"clsHoplocampe\"). An unknown name raises ValueError; a class whose creation fails "
          "raises "
          "ErreurVimbo.");
    m.def(
        "vers_date_auto",
        [](py::handle x) -> py::object {
            try {
                if (py::isinstance(x, Réf().dateType) || py::isinstance(x, Réf().datetime64))
                    return py::float_(VersDates(x, true).front().valeur);
                const auto dates = VersDates(x, false);
                py::array_t<double> a(static_cast<py::ssize_t>(dates.size()));
                for (std::size_t i = 0; i < dates.size(); ++i) a.mutable_data()[i] = dates[i].valeur;
                return a;
            } catch (const ErreurConversion& e) {
                leverConversion(e, "vers_date_auto(): ");
            }
        },
        py::arg("dates"),
        "vers_date_auto(dates) -> float or numpy array of float64\n\nThe automation dates (days since 30 "
        "December "
        "1899, the fraction the time of day) of a\ndatetime.datetime, datetime.date or numpy.datetime64, or "
        "of an "
        "array or sequence of them,\nas the methods receive them.");
    m.def(
        "depuis_date_auto",
        [](py::handle x) -> py::object {
            if (py::isinstance(x, Réf().nombreRéel) && !PyBool_Check(x.ptr()))
                return VersPython(Date{x.cast<double>()});
            const auto a =
                py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(Réf().asarray(x));
            if (!a || a.ndim() != 1)
                throw py::type_error("depuis_date_auto(): expected a number or a 1-D array of numbers");
            py::array_t<int64_t> s(a.size());
            for (py::ssize_t i = 0; i < a.size(); ++i) s.mutable_data()[i] = SecondesUnix(Date{a.data()[i]});
            return s.attr("view")("datetime64[s]");
        },
        py::arg("dates"),
        "depuis_date_auto(dates) -> numpy.datetime64[s] or array of them\n\nThe dates of automation date "
        "numbers, to "
        "the nearest second, as the methods return them\n(NaT for a number that is no date).");

    // The enumerations of the type library, and their members at module level (qv.ANGLAIS).
    const auto intEnum = py::module_::import("enum").attr("IntEnum");
    for (const DescriptionEnum* e : Registre::Instance().Énumérations()) {
        py::list membres;
        for (const auto& [nom, valeur] : e->membres) membres.append(py::make_tuple(nom, valeur));
        py::object classe = intEnum(e->nom, membres, py::arg("module") = "qel_vimbo10");
        m.attr(e->nom.c_str()) = classe;
        r.énumérations.emplace_back(e, classe);
        for (const auto& membre : e->membres)
            if (!py::hasattr(m, membre.first.c_str()))
                m.attr(membre.first.c_str()) = classe.attr(membre.first.c_str());
    }
    DéfinirSaison(m);
    DéfinirLots(m);
    m.attr("__version__") = QEL_VERSION;
}
