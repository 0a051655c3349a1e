/*
 * Keeps the descriptions of the registered classes, finds them by name, and carries calls by
 * member name to the objects. A class may be registered with a function that completes its
 * description later; Trouver and Classes run that function before they hand the class out.
 * CréerObjet goes through Trouver, and Invoquer then checks and converts the arguments against the
 * member's description before calling it. The vectors classes_ and différées_ run in parallel,
 * sorted by class name, while inscriptions_ keeps the order of registration.
 */
#include "frame/registre.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "frame/enumerations.hpp"

namespace QEL_Vimbo10 {

void ErreurEnregistrement(const std::string& message) {
    throw std::logic_error("class registration: " + message);
}

// Gives text of the form Nom(ByRef a As T, Optional ByVal b As U), with empty parentheses when
// there are no parameters.
std::string DescriptionMembre::Signature() const {
    std::string s = nom + "(";
    for (std::size_t k = 0; k < paramètres.size(); ++k) {
        const auto& p = paramètres[k];
        if (k) s += ", ";
        if (p.optionnel) s += "Optional ";
        s += (p.parRéférence ? "ByRef " : "ByVal ") + p.nom + " As " + p.type.Nom();
    }
    return s + ")";
}

// The name must match exactly; null when no member has it.
const DescriptionMembre* DescriptionClasse::Membre(std::string_view nom) const {
    for (const auto& m : membres)
        if (m.nom == nom) return &m;
    return nullptr;
}

// A class waiting for its type library. Described once, under its own lock (a description
// may look up another class); the flag lets every later use through without the lock, and
// without the wake-up system call that std::call_once makes at the end of each first call.
struct Registre::Différée {
    void (*décrire)(DescriptionClasse&);
    std::mutex verrou;
    // Set with release after the description is complete and read with acquire, so a thread that
    // sees true also sees the finished members.
    std::atomic<bool> fait{false};
};

// Constructor and destructor are defined here because Différée is complete only in this file, and
// destroying the unique_ptr that holds one needs the full type.
Registre::Registre() = default;
Registre::~Registre() = default;

// Never destroyed: a process that ends need not take the type libraries apart, and a
// registration or a call during another object's destruction still finds the registry.
Registre& Registre::Instance() {
    static Registre* const registre = new Registre;
    return *registre;
}

void Registre::Enregistrer(DescriptionClasse d) {
    EnregistrerDifférée(std::move(d), nullptr);
}

// Changes the vectors without taking a lock, so a registration must not overlap a look-up or
// another registration on a different thread.
void Registre::EnregistrerDifférée(DescriptionClasse d, void (*décrire)(DescriptionClasse&)) {
    std::size_t position;
    // Uses chercher rather than Trouver, so that a duplicate is refused without running the
    // deferred description of the class already there.
    if (chercher(d.nom, position)) ErreurEnregistrement(d.nom + " registered twice");
    auto p = std::make_unique<DescriptionClasse>(std::move(d));
    // Kept as an index because the same place serves both vectors: with A and C present, B gets 1
    // in classes_ and in différées_.
    const auto rang = std::lower_bound(classes_.begin(), classes_.end(), p->nom,
                                       [](const auto& c, const std::string& n) { return c->nom < n; }) -
                      classes_.begin();
    // The address stays good after the move below and after later insertions, since the
    // description itself stays on the heap and only its owning pointer moves.
    inscriptions_.push_back({p.get(), nullptr});
    classes_.insert(classes_.begin() + rang, std::move(p));
    // Stays null for a class registered with its full description; décrire then has nothing to do.
    std::unique_ptr<Différée> différée;
    if (décrire) {
        différée = std::make_unique<Différée>();
        différée->décrire = décrire;
    }
    différées_.insert(différées_.begin() + rang, std::move(différée));
}

// Only the address is kept, and the registry is never destroyed, so e must last as long as the
// process.
void Registre::EnregistrerÉnum(const DescriptionEnum& e) {
    inscriptions_.push_back({nullptr, &e});
}

void Registre::décrire(std::size_t position) const {
    Différée* d = différées_[position].get();
    if (!d || d->fait.load(std::memory_order_acquire)) return;
    // The mutex is not recursive: a describing function must not look up its own class, nor call
    // Classes or Énumérations, which would come back to this lock.
    std::lock_guard l(d->verrou);
    // Another thread may have finished the description while this one waited. Relaxed is enough
    // here, because the mutex already orders the two threads.
    if (d->fait.load(std::memory_order_relaxed)) return;
    d->décrire(*classes_[position]);  // a failure leaves it to be described at the next use
    d->fait.store(true, std::memory_order_release);
}

// Accepts the name alone or preceded by the library's name and a dot. It describes nothing, so its
// callers decide whether to call décrire; position is an index into the vectors only when the
// result is not null.
const DescriptionClasse* Registre::chercher(std::string_view n, std::size_t& position) const {
    const std::string préfixe = std::string(nomBibliothèque) + ".";
    if (n.size() > préfixe.size() && n.substr(0, préfixe.size()) == préfixe) n.remove_prefix(préfixe.size());
    for (position = 0; position < classes_.size(); ++position)
        if (classes_[position]->nom == n) return classes_[position].get();
    return nullptr;
}

const DescriptionClasse* Registre::Trouver(std::string_view n) const {
    std::size_t position;
    const DescriptionClasse* c = chercher(n, position);
    if (c) décrire(position);
    return c;
}

const std::vector<std::unique_ptr<DescriptionClasse>>& Registre::Classes() const {
    // Describes every class first, so the caller never meets an unfinished one; the list is in
    // name order.
    for (std::size_t k = 0; k < classes_.size(); ++k) décrire(k);
    return classes_;
}

const std::vector<const DescriptionEnum*>& Registre::Énumérations() const {
    // Completes the members read below, and does so before verrou_ is taken, so that no describing
    // function runs under that lock.
    Classes();
    std::lock_guard verrou(verrou_);
    // Each enumeration once, where the first class or registration naming it stands.
    const auto ajouter = [&](const DescriptionEnum* e) {
        // Compared by address, so each enumeration must have a single description object, as the
        // static ones at the end of this file are.
        if (std::find(énumérations_.begin(), énumérations_.end(), e) == énumérations_.end())
            énumérations_.push_back(e);
    };
    // Resumes where the last call stopped: if five entries were read and a sixth is registered,
    // only index 5 is examined. The result follows registration order, not the name order of
    // classes_.
    for (; énumérationsÀJour_ < inscriptions_.size(); ++énumérationsÀJour_) {
        const Inscription& i = inscriptions_[énumérationsÀJour_];
        if (i.énumération) ajouter(i.énumération);
        if (!i.classe) continue;
        for (const auto& m : i.classe->membres) {
            if (m.type.énumération) ajouter(m.type.énumération);
            for (const auto& p : m.paramètres)
                if (p.type.énumération) ajouter(p.type.énumération);
        }
    }
    return énumérations_;
}

Statut CréerObjet(std::string_view nomOuProgid, std::unique_ptr<ObjetAuto>& objet) {
    const DescriptionClasse* d = Registre::Instance().Trouver(nomOuProgid);
    if (!d)
        return {err::classeInconnue,
                "ActiveX component can't create object: no class " + std::string(nomOuProgid)};
    return d->créer(objet);
}

// Works on its own array with one slot per declared parameter: a first pass checks or converts, a
// second moves the by-reference values in, and after the call these go back to the caller.
Statut ObjetAuto::Invoquer(std::string_view nom, std::vector<Valeur>& arguments, Valeur* résultat) {
    const DescriptionMembre* m = classe_.Membre(nom);
    if (!m)
        return {err::membreInconnu,
                "Object doesn't support this property or method: " + classe_.nom + "." + std::string(nom)};
    const auto& ps = m->paramètres;
    if (arguments.size() > ps.size())
        return {err::nombreArguments,
                "Wrong number of arguments: " + m->nom + " takes " + std::to_string(ps.size())};
    return Exécuter([&]() -> Statut {
        std::vector<Valeur> travail(ps.size());
        for (std::size_t k = 0; k < ps.size(); ++k) {
            const DescriptionParamètre& p = ps[k];
            Valeur* v = k < arguments.size() ? &arguments[k] : nullptr;
            // An argument left off the end and one passed empty are treated alike.
            const bool vide = !v || std::holds_alternative<std::monostate>(*v);
            // By-reference values are never converted: the type must already match. An empty one
            // is accepted even if not optional, since the second pass gives it an empty value of
            // its type.
            if (p.parRéférence) {
                if (!vide && !EstDuType(*v, p.type))
                    throw Erreur(err::typeIncompatible, "Type mismatch: parameter " + p.nom + " expects " +
                                                            p.type.Nom() + ", given " + NomTypeValeur(*v));
            } else if (vide) {
                if (!p.optionnel) throw Erreur(err::argumentObligatoire, "Argument not optional: " + p.nom);
                travail[k] = Convertir(p.défaut, p.type);
            } else {
                try {
                    travail[k] = Convertir(*v, p.type);
                } catch (const Erreur& e) {
                    // Same error number, with the parameter's name added so that the caller can
                    // tell which argument was refused.
                    throw Erreur(e.numéro(), e.description() + " (parameter " + p.nom + ")");
                }
            }
        }
        // Every argument matches: only now are the caller's arrays handed over, so that a refused
        // call leaves all of them as they were given.
        for (std::size_t k = 0; k < ps.size(); ++k) {
            if (!ps[k].parRéférence) continue;
            if (k < arguments.size() && !std::holds_alternative<std::monostate>(arguments[k]))
                travail[k] = std::move(arguments[k]);
            else
                travail[k] = ValeurVide(ps[k].type);
        }
        Valeur r;
        const Statut s = m->appel(adresse(), travail, r);
        // Makes room for outputs the caller left off: one argument given to a member of three
        // parameters becomes three, and a by-reference third receives its value.
        if (arguments.size() < ps.size()) arguments.resize(ps.size());
        // Done without looking at s, so the values also go back when the member returns an error
        // status.
        for (std::size_t k = 0; k < ps.size(); ++k)
            if (ps[k].parRéférence) arguments[k] = std::move(travail[k]);
        if (résultat) *résultat = std::move(r);
        return s;
    });
}

// ---- The enumerations of the type library -------------------------------------------------

const DescriptionEnum& TraitÉnum<enumLangue>::description() {
    // One static object, so its address is the same at each call, which Énumérations relies on to
    // list it once.
    static const DescriptionEnum d{"enumLangue", {{"FRANÇAIS", FRANÇAIS}, {"ANGLAIS", ANGLAIS}}};
    return d;
}

const DescriptionEnum& TraitÉnum<enumMéthodeCumulThermique>::description() {
    // The numbers are written out here rather than taken from the constants, so a change to the
    // enum must be repeated in this list.
    static const DescriptionEnum d{"enumMéthodeCumulThermique",
                                   {{"intAucun", 0},
                                    {"intDJ_STANDARD_SIMPLE", 1},
                                    {"intDJ_STANDARD_DOUBLE", 2},
                                    {"intDJ_TRIANGLE_SIMPLE", 3},
                                    {"intDJ_TRIANGLE_DOUBLE", 4},
                                    {"intDJ_SINUS_SIMPLE", 5},
                                    {"intDJ_SINUS_DOUBLE", 6},
                                    {"intDJ_MOYENNE_24_HEURES", 7},
                                    {"intUNITÉS_THERM_MAÏS", 8}}};
    return d;
}

}  // namespace QEL_Vimbo10
