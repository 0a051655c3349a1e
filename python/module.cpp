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

// A method of an object, as its attribute returns it: a type of the Python C API, made at each
// late-bound call (objet.Méthode(...)) and so kept to three pointers. One made by
// Méthode.__new__(Méthode) alone has no object and refuses every use.
struct ObjetMéthode {
    PyObject ob_base;        // what every Python object begins with
    PyObject* propriétaire;  // the Python Objet, kept alive
    ObjetAuto* objet;
    const DescriptionMembre* membre;
};
using Méthode = ObjetMéthode;
constexpr const char* créationMéthode = "a method is an attribute of an object of qel_vimbo10.créer(classe)";

struct Module {
    py::object membreInconnu, normaliser, signature, paramètre, objetDir;
    PyTypeObject *typeObjet = nullptr, *typeMéthode = nullptr;
};
Module& Mod() {
    static Module* m = new Module;
    return *m;
}

// The C++ value of an Objet, held by a shared_ptr, the instance owning it as long as it lives;
// none for an instance made by Objet.__new__(Objet) alone, whose holder was never made and
// which pybind11's cast to the holder refuses.
std::shared_ptr<Objet> valeurObjet(py::handle h) {
    try {
        return h.cast<std::shared_ptr<Objet>>();
    } catch (const py::cast_error&) {
        return nullptr;
    }
}
bool initialisé(py::handle h) {
    return valeurObjet(h) != nullptr;
}
// The same, refused with TypeError for an instance that holds none or for anything else.
Objet& objetDe(py::handle h) {
    if (!PyObject_TypeCheck(h.ptr(), Mod().typeObjet))
        Lever(PyExc_TypeError, std::string("expected an Objet, got ") + Py_TYPE(h.ptr())->tp_name);
    const auto o = valeurObjet(h);
    if (!o) RefuserNonInitialisé(h, Objet::création);
    return *o;
}

// The method an instance of Méthode is; TypeError for one that holds none.
const Méthode& méthodeDe(PyObject* o) {
    const auto& me = *reinterpret_cast<const Méthode*>(o);
    if (!me.propriétaire) RefuserNonInitialisé(o, créationMéthode);
    return me;
}

// A new Méthode of an object's member.
py::object nouvelleMéthode(py::handle propriétaire, ObjetAuto* objet, const DescriptionMembre* membre) {
    PyTypeObject* type = Mod().typeMéthode;
    PyObject* o = type->tp_alloc(type, 0);
    if (!o) throw py::error_already_set();
    auto& me = *reinterpret_cast<Méthode*>(o);
    me.propriétaire = propriétaire.inc_ref().ptr();
    me.objet = objet;
    me.membre = membre;
    return py::reinterpret_steal<py::object>(o);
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
    for (const auto& [k, nom] : forme.sorties) sorties[nom] = VersPython(std::move(arguments[k]));
    if (!s.ok()) leverErreurVimbo(s, sorties);
    return sorties;
}

// The call slot of Méthode: the arguments reach appeler as the interpreter passes them.
PyObject* appelerSlot(PyObject* soi, PyObject* args, PyObject* kwargs) {
    return ProtégéObjet([&] { return appeler(méthodeDe(soi), args, kwargs); });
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
    auto& o = objetDe(soi);
    const DescriptionMembre* m = trouverMembre(o.objet->Classe(), nom);
    if (!m)
        Lever(Mod().membreInconnu.ptr(), "'" + o.objet->Classe().nom + "' object has no member '" +
                                             nomAffiché(nom) + "' (dir() lists its members)");
    if (m->genre == Genre::Propriété) return lirePropriété(*o.objet, *m);
    return nouvelleMéthode(soi, o.objet.get(), m);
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
        return ProtégéObjet([&] {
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

// ---- The type Méthode --------------------------------------------------------------------

PyObject* méthode_new(PyTypeObject* type, PyObject*, PyObject*) {
    return type->tp_alloc(type, 0);  // zeroed: no object
}
// A method is had from its object, not made.
int méthode_init(PyObject* soi, PyObject*, PyObject*) {
    PyErr_Format(PyExc_TypeError, "'%s' has no constructor: %s", Py_TYPE(soi)->tp_name, créationMéthode);
    return -1;
}
void méthode_dealloc(PyObject* soi) {
    Py_XDECREF(reinterpret_cast<Méthode*>(soi)->propriétaire);
    PyTypeObject* type = Py_TYPE(soi);
    type->tp_free(soi);
    Py_DECREF(type);
}
// Got from a class or an instance, a method is itself.
PyObject* méthode_get(PyObject* soi, PyObject*, PyObject*) {
    Py_INCREF(soi);
    return soi;
}
PyObject* méthode_repr(PyObject* soi) {
    return ProtégéObjet([&] {
        const Méthode& me = méthodeDe(soi);
        return py::str("<method " + me.objet->Classe().nom + "." + appelCourt(*me.membre) + ">");
    });
}
// pickled as its object's attribute of that name
PyObject* méthode_reduce(PyObject* soi, PyObject*) {
    return ProtégéObjet([&] {
        const auto& me = *reinterpret_cast<const Méthode*>(soi);
        if (!me.propriétaire) RefuserDécapage(soi, créationMéthode);
        return py::make_tuple(py::module_::import("builtins").attr("getattr"),
                              py::make_tuple(py::handle(me.propriétaire), py::str(me.membre->nom)));
    });
}
PyObject* méthode_documentation(PyObject* soi, PyObject*) {
    return ProtégéObjet([&] { return py::str(documentationMéthode(méthodeDe(soi))); });
}
PyObject* méthode_signature(PyObject* soi, PyObject*) {
    return ProtégéObjet([&] { return signatureMéthode(méthodeDe(soi)); });
}

PyMethodDef méthodeMéthodes[] = {
    {"__reduce__", &méthode_reduce, METH_NOARGS, nullptr},
    {"_documentation", &méthode_documentation, METH_NOARGS, nullptr},
    {"_signature", &méthode_signature, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

void DéfinirMéthode(py::module_& m) {
    static PyType_Slot slots[] = {
        {Py_tp_new, reinterpret_cast<void*>(&méthode_new)},
        {Py_tp_init, reinterpret_cast<void*>(&méthode_init)},
        {Py_tp_dealloc, reinterpret_cast<void*>(&méthode_dealloc)},
        {Py_tp_call, reinterpret_cast<void*>(&appelerSlot)},
        {Py_tp_descr_get, reinterpret_cast<void*>(&méthode_get)},
        {Py_tp_repr, reinterpret_cast<void*>(&méthode_repr)},
        {Py_tp_methods, méthodeMéthodes},
        {0, nullptr},
    };
    static PyType_Spec descriptionType = {"qel_vimbo10.Méthode", sizeof(Méthode), 0, Py_TPFLAGS_DEFAULT,
                                          slots};
    auto type = py::reinterpret_steal<py::object>(PyType_FromSpec(&descriptionType));
    if (!type) throw py::error_already_set();
    m.attr("Méthode") = type;
    Mod().typeMéthode = reinterpret_cast<PyTypeObject*>(type.ptr());
    type.inc_ref();  // kept to the end of the process, as Mod() is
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

    ChercherRéférences();
    auto& r = Réf();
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

    DéfinirSérie(m);

    py::class_<Objet, std::shared_ptr<Objet>>(m, "Objet")
        .def("__getattr__", &attribut)
        .def("__setattr__",
             [](py::handle soi, const py::str& nom, py::handle) {
                 const auto& o = objetDe(soi);
                 const DescriptionMembre* d = trouverMembre(o.objet->Classe(), nom);
                 Lever(PyExc_AttributeError,
                       d ? "'" + d->nom + "' of " + o.objet->Classe().nom + " is read-only"
                         : "'" + o.objet->Classe().nom + "' object has no member '" + nomAffiché(nom) + "'");
             })
        .def("__dir__",
             [](py::object soi) {
                 const auto& o = objetDe(soi);
                 py::list l = Mod().objetDir(soi);
                 for (const auto& d : o.objet->Classe().membres) l.append(py::str(d.nom));
                 return l;
             })
        .def("__repr__",
             [](py::handle soi) { return "<" + objetDe(soi).objet->Classe().progid + " object>"; })
        .def(py::init(&créerObjet), py::arg("classe"))
        // An object keeps no state between calls: its class identifier is all of it.
        .def("__reduce__",
             [](py::handle soi) {
                 if (PyObject_TypeCheck(soi.ptr(), Mod().typeObjet) && !initialisé(soi))
                     RefuserDécapage(soi, Objet::création);
                 return py::make_tuple(py::type::handle_of(soi),
                                       py::make_tuple(objetDe(soi).objet->Classe().progid));
             })
        .def("_documentation", [](py::handle soi) { return documentationObjet(objetDe(soi)); });
    mod.typeObjet = reinterpret_cast<PyTypeObject*>(m.attr("Objet").ptr());
    m.attr("Objet").attr("__doc__") = parInstance(
        "_documentation",
        "An object of a registered class, made by créer(). Its attributes are its interface's members:\n"
        "a property gives its value, a method is called with its parameters; help() on an object lists\n"
        "them, help(objet.Method) describes one.");

    DéfinirMéthode(m);
    // A method has __get__ and no __set__, so inspect and help() take it for a routine and show
    // its signature and docstring from the type library.
    m.attr("Méthode").attr("__doc__") =
        parInstance("_documentation",
                    "A method of an object, called with its parameters; returns a dict of its outputs.");
    m.attr("Méthode").attr("__signature__") = parInstance("_signature", py::none());
    // __name__ and __qualname__ of the instances: setting them on the class would rename it.
    const auto propriété = py::module_::import("builtins").attr("property");
    placerDansClasse(
        m.attr("Méthode"), "__name__",
        propriété(py::cpp_function([](py::handle soi) { return méthodeDe(soi.ptr()).membre->nom; })));
    placerDansClasse(
        m.attr("Méthode"), "__qualname__",
        propriété(py::cpp_function([](py::handle soi) { return qualifié(méthodeDe(soi.ptr())); })));

    // The attribute slot of Objet, filled directly rather than through pybind11's dispatch of
    // __getattr__ (which stays, and does the same).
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
