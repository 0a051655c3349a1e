// The exposure of the classes to a host: a registry of creatable classes found by programmatic
// identifier ("QEL_Vimbo10.clsHoplocampe") or class name, each with its type library (members
// in slot order, parameter names, automation types, ByVal/ByRef, optional), and late-bound
// invocation of any member by name with variant arguments. The command line and any binding
// reach the models only through here.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "frame/enumerations.hpp"
#include "frame/statut.hpp"
#include "frame/valeur.hpp"

namespace QEL_Vimbo10 {

inline constexpr std::string_view nomBibliothèque = "QEL_Vimbo10";
inline constexpr std::string_view descriptionBibliothèque =
    "QEL - Modèles d'insectes et de maladies dans la vimbo";

struct DescriptionParamètre {
    std::string nom;
    TypeAuto type;
    bool parRéférence = false;
    bool optionnel = false;
    Valeur défaut;  // for an optional parameter
};

enum class Genre { Propriété, Méthode };

struct DescriptionMembre {
    std::string nom;
    Genre genre = Genre::Méthode;
    TypeAuto type;  // a property's type
    std::vector<DescriptionParamètre> paramètres;
    // Calls the member on the object with arguments already matched to the parameters.
    std::function<Statut(void* objet, std::span<Valeur> arguments, Valeur& résultat)> appel;

    // As the type library declares it: "VimboX(ByRef dateHeure As Date(), Optional ByVal … As Date)".
    std::string Signature() const;
};

class ObjetAuto;

struct DescriptionClasse {
    std::string nom;        // clsHoplocampe
    std::string progid;     // QEL_Vimbo10.clsHoplocampe
    std::string interface;  // _clsHoplocampe
    std::string sujet;      // what the model is about, in a few words
    std::string sujetFr;    // the same in French
    Thème thème = Thème::Insectes;
    std::vector<DescriptionMembre> membres;  // slot order
    std::function<Statut(std::unique_ptr<ObjetAuto>&)> créer;

    const DescriptionMembre* Membre(std::string_view nom) const;
};

// A created object of any registered class, reached by its members' names.
class ObjetAuto {
  public:
    explicit ObjetAuto(const DescriptionClasse& classe) : classe_(classe) {}
    virtual ~ObjetAuto() = default;
    ObjetAuto(const ObjetAuto&) = delete;
    ObjetAuto& operator=(const ObjetAuto&) = delete;

    const DescriptionClasse& Classe() const noexcept { return classe_; }

    // Positional arguments in parameter order; missing trailing optional ones take their
    // default. A by-reference array argument that holds nothing becomes a never-dimensioned
    // array of the parameter's type, and comes back holding what the member left in it.
    // A property's value (or nothing, for a method) is written to résultat.
    Statut Invoquer(std::string_view membre, std::vector<Valeur>& arguments, Valeur* résultat = nullptr);

    // The C++ object, for hosts that know its class.
    template <class C>
    C* Comme() noexcept {
        return static_cast<C*>(adresse(typeid(C)));
    }

  protected:
    virtual void* adresse(const std::type_info& t) noexcept = 0;
    virtual void* adresse() noexcept = 0;

  private:
    const DescriptionClasse& classe_;
};

template <class C>
class ObjetDe final : public ObjetAuto {
  public:
    explicit ObjetDe(const DescriptionClasse& d) : ObjetAuto(d) {}
    C instance;

  protected:
    void* adresse(const std::type_info& t) noexcept override { return t == typeid(C) ? &instance : nullptr; }
    void* adresse() noexcept override { return &instance; }
};

// The classes in the order of their names. A class registered with a describing function gets
// its type library (topic, French subject, members) on first use only, when it is looked up or
// the classes are asked for: a program that starts, lists the classes or runs one of them does
// not build the members of all the others.
class Registre {
  public:
    static Registre& Instance();
    Registre();
    ~Registre();
    void Enregistrer(DescriptionClasse d);
    // d holds the name, identifiers, subject and factory; décrire completes it on first use.
    void EnregistrerDifférée(DescriptionClasse d, void (*décrire)(DescriptionClasse&));
    // By programmatic identifier or class name, described; nullptr when unknown.
    const DescriptionClasse* Trouver(std::string_view nomOuProgid) const;
    // Every class, described.
    const std::vector<std::unique_ptr<DescriptionClasse>>& Classes() const;
    // The same classes in the same order with only their name, programmatic identifier,
    // interface and subject sure to be set: enough for a listing.
    const std::vector<std::unique_ptr<DescriptionClasse>>& ClassesNommées() const noexcept {
        return classes_;
    }
    // The enumerations of the type library, in the order the classes were registered and, in
    // each, of its members and parameters.
    const std::vector<const DescriptionEnum*>& Énumérations() const;
    void EnregistrerÉnum(const DescriptionEnum& e);

  private:
    struct Différée;
    struct Inscription {
        const DescriptionClasse* classe;  // or, for an enumeration registered by itself,
        const DescriptionEnum* énumération;
    };
    const DescriptionClasse* chercher(std::string_view nomOuProgid, std::size_t& position) const;
    void décrire(std::size_t position) const;

    // classes_ and énumérations_ first, where they have always been
    std::vector<std::unique_ptr<DescriptionClasse>> classes_;
    mutable std::vector<const DescriptionEnum*> énumérations_;
    std::vector<std::unique_ptr<Différée>> différées_;  // beside classes_: null when described
    std::vector<Inscription> inscriptions_;             // in registration order
    mutable std::mutex verrou_;                         // guards énumérations_
    mutable std::size_t énumérationsÀJour_ = 0;         // inscriptions_ already gone through
};

// Creates an object by programmatic identifier or class name, running its initialisation.
Statut CréerObjet(std::string_view nomOuProgid, std::unique_ptr<ObjetAuto>& objet);

// ---- Building a class's type library -------------------------------------------------------

// A parameter name, optionally marked optional with its default value.
struct NomParamètre {
    NomParamètre(const char* n) : nom(n) {}  // NOLINT: names read as plain strings in the tables
    NomParamètre(std::string n, Valeur d) : nom(std::move(n)), optionnel(true), défaut(std::move(d)) {}
    std::string nom;
    bool optionnel = false;
    Valeur défaut;
};
inline NomParamètre Optionnel(std::string nom, Valeur défaut) {
    return {std::move(nom), std::move(défaut)};
}

namespace détail {

template <class A>
using Nu = std::remove_cvref_t<A>;

template <class A>
DescriptionParamètre Décrire(const NomParamètre& n) {
    static_assert(!estTableau<Nu<A>> || std::is_lvalue_reference_v<A>, "arrays pass by reference");
    DescriptionParamètre p{n.nom, TraitAuto<Nu<A>>::type(), estTableau<Nu<A>>, n.optionnel, n.défaut};
    return p;
}

// The variant slot behind a parameter of C++ type A, as the member expects to receive it.
template <class A>
decltype(auto) Argument(Valeur& v) {
    using T = Nu<A>;
    if constexpr (std::is_enum_v<T>) {
        return static_cast<T>(std::get<int32_t>(v));
    } else if constexpr (estTableau<T>) {
        return std::get<T>(v);  // by reference
    } else {
        return T(std::get<T>(v));
    }
}

// Enum results travel as Long.
template <class R>
Valeur VersValeur(R r) {
    if constexpr (std::is_enum_v<R>)
        return Valeur(static_cast<int32_t>(r));
    else
        return Valeur(r);
}

}  // namespace détail

[[noreturn]] void ErreurEnregistrement(const std::string& message);

// Builds the interface of class C member by member, in slot order.
template <class C>
class Interface {
  public:
    Interface(std::string nomClasse, std::string sujet) {
        d_.nom = nomClasse;
        d_.progid = std::string(nomBibliothèque) + "." + nomClasse;
        d_.interface = "_" + nomClasse;
        d_.sujet = std::move(sujet);
    }

    // A read-only property: a const getter of C or of one of its bases.
    template <class B, class R, bool NE>
    Interface& Propriété(std::string nom, R (B::*getter)() const noexcept(NE)) {
        static_assert(std::is_base_of_v<B, C>);
        DescriptionMembre m;
        m.nom = std::move(nom);
        m.genre = Genre::Propriété;
        m.type = TraitAuto<std::remove_cvref_t<R>>::type();
        m.appel = [getter](void* o, std::span<Valeur>, Valeur& résultat) -> Statut {
            const B& objet = *static_cast<C*>(o);
            résultat = détail::VersValeur((objet.*getter)());
            return Statut::Succès();
        };
        d_.membres.push_back(std::move(m));
        return *this;
    }

    // A method returning a status, with its parameter names in order.
    template <class B, class... A, bool NE>
    Interface& Méthode(std::string nom, Statut (B::*méthode)(A...) noexcept(NE),
                       std::vector<NomParamètre> noms) {
        return ajouter<B, A...>(std::move(nom), méthode, std::move(noms));
    }
    template <class B, class... A, bool NE>
    Interface& Méthode(std::string nom, Statut (B::*méthode)(A...) const noexcept(NE),
                       std::vector<NomParamètre> noms) {
        return ajouter<B, A...>(std::move(nom), méthode, std::move(noms));
    }

    // The topic of the class and its subject in French.
    Interface& Présentation(Thème thème, std::string sujetFr) {
        d_.thème = thème;
        d_.sujetFr = std::move(sujetFr);
        return *this;
    }

    DescriptionClasse& Description() { return d_; }

  private:
    template <class B, class... A, class P>
    Interface& ajouter(std::string nom, P méthode, std::vector<NomParamètre> noms) {
        static_assert(std::is_base_of_v<B, C>);
        if (noms.size() != sizeof...(A))
            ErreurEnregistrement(d_.nom + "." + nom + ": parameter names do not match the signature");
        DescriptionMembre m;
        m.nom = std::move(nom);
        m.genre = Genre::Méthode;
        m.paramètres = décrire<A...>(noms, std::index_sequence_for<A...>{});
        m.appel = [méthode](void* o, std::span<Valeur> args, Valeur&) -> Statut {
            B& objet = *static_cast<C*>(o);
            return appeler<A...>(objet, méthode, args, std::index_sequence_for<A...>{});
        };
        d_.membres.push_back(std::move(m));
        return *this;
    }
    template <class... A, std::size_t... I>
    static std::vector<DescriptionParamètre> décrire(const std::vector<NomParamètre>& noms,
                                                     std::index_sequence<I...>) {
        return {détail::Décrire<A>(noms[I])...};
    }
    template <class... A, class B, class P, std::size_t... I>
    static Statut appeler(B& objet, P méthode, std::span<Valeur> args, std::index_sequence<I...>) {
        (void)args;
        return (objet.*méthode)(détail::Argument<A>(args[I])...);
    }

    DescriptionClasse d_;
};

// Registration at load time:
//   const EnregistrementClasse<clsX> enregistrement{Interface<clsX>("clsX", "…").Propriété(…).Méthode(…)};
// Objects are made by C's constructor followed, where C has one, by `Statut Class_Initialize()`
// (the models whose creation reads another object and so can fail).
// Or, the type library built on first use, by a function given the class's interface:
//   const EnregistrementClasse<clsX> enregistrement{"clsX", "…", [](Interface<clsX>& i) { i.Propriété(…); }};
// which may set the topic and add members; the name and subject are the ones given here.
template <class C>
struct EnregistrementClasse {
    explicit EnregistrementClasse(Interface<C>& i) { enregistrer(std::move(i.Description())); }
    explicit EnregistrementClasse(Interface<C>&& i) { enregistrer(std::move(i.Description())); }
    EnregistrementClasse(std::string nomClasse, std::string sujet, void (*décrire)(Interface<C>&)) {
        décrireDe() = décrire;
        DescriptionClasse d = std::move(Interface<C>(std::move(nomClasse), std::move(sujet)).Description());
        préparer(d);
        Registre::Instance().EnregistrerDifférée(std::move(d), [](DescriptionClasse& e) {
            Interface<C> i(e.nom, e.sujet);
            décrireDe()(i);
            DescriptionClasse& complète = i.Description();
            e.sujetFr = std::move(complète.sujetFr);
            e.thème = complète.thème;
            e.membres = std::move(complète.membres);
        });
    }

  private:
    static void enregistrer(DescriptionClasse d) {
        préparer(d);
        Registre::Instance().Enregistrer(std::move(d));
    }
    static void préparer(DescriptionClasse& d) {
        d.créer = [](std::unique_ptr<ObjetAuto>& sortie) -> Statut {
            return Exécuter([&]() -> Statut {
                const DescriptionClasse* classe = Registre::Instance().Trouver(nomDe());
                auto objet = std::make_unique<ObjetDe<C>>(*classe);
                if constexpr (requires(C & c) {
                                  { c.Class_Initialize() } -> std::same_as<Statut>;
                              }) {
                    Statut s = objet->instance.Class_Initialize();
                    if (!s.ok()) return s;
                }
                sortie = std::move(objet);
                return Statut::Succès();
            });
        };
        nomDe() = d.nom;
    }
    static std::string& nomDe() {
        static std::string nom;
        return nom;
    }
    static auto& décrireDe() {
        static void (*décrire)(Interface<C>&) = nullptr;
        return décrire;
    }
};

}  // namespace QEL_Vimbo10
