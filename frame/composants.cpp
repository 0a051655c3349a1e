/*
 * Creates components by class identifier from two tables: one shared by the process under a mutex,
 * one per thread for temporary replacements. A creation looks in the thread's table first, then in
 * the shared one. SubstitutionComposant changes the thread's table alone, so other threads never
 * see a replacement.
 */
#include "frame/composants.hpp"

#include <map>
#include <mutex>

namespace QEL_Vimbo10 {
namespace {

struct Fabriques {
    std::mutex verrou;
    std::map<std::string, FabriqueComposant, std::less<>> parClsid;
};
// Built at first use, so registrations made during static initialisation find it ready.
Fabriques& fabriques() {
    static Fabriques f;
    return f;
}
std::map<std::string, FabriqueComposant, std::less<>>& substitutions() {
    thread_local std::map<std::string, FabriqueComposant, std::less<>> s;
    return s;
}

}  // namespace

void EnregistrerComposant(std::string clsid, FabriqueComposant fabrique) {
    auto& f = fabriques();
    std::lock_guard l(f.verrou);
    f.parClsid[std::move(clsid)] = std::move(fabrique);
}

std::unique_ptr<Composant> CréerComposantBrut(std::string_view clsid) {
    FabriqueComposant fabrique;
    if (auto it = substitutions().find(clsid); it != substitutions().end()) {
        fabrique = it->second;
    } else {
        auto& f = fabriques();
        std::lock_guard l(f.verrou);
        if (auto g = f.parClsid.find(clsid); g != f.parClsid.end()) fabrique = g->second;
    }
    if (!fabrique)
        throw Erreur(err::classeInconnue, "ActiveX component can't create object: class " +
                                              std::string(clsid) + " is not registered");
    // The copied function runs with the mutex released, so a factory may itself create or register
    // components.
    std::unique_ptr<Composant> c = fabrique();
    if (!c) throw Erreur(err::classeInconnue, "ActiveX component can't create object: " + std::string(clsid));
    return c;
}

SubstitutionComposant::SubstitutionComposant(std::string clsid, FabriqueComposant fabrique)
    : clsid_(std::move(clsid)) {
    auto& s = substitutions();
    auto it = s.find(clsid_);
    avaitPrécédente_ = it != s.end();
    if (avaitPrécédente_) précédente_ = std::move(it->second);
    s[clsid_] = std::move(fabrique);
}

// Puts back what this object replaced; nested replacements of one identifier must therefore end in
// reverse order, on their own thread.
SubstitutionComposant::~SubstitutionComposant() {
    auto& s = substitutions();
    if (avaitPrécédente_)
        s[clsid_] = std::move(précédente_);
    else
        s.erase(clsid_);
}

}  // namespace QEL_Vimbo10
