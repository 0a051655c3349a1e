// Outside components (the calculators of the sibling libraries, the phenology engine) are
// created by a fixed class identifier through this factory, and used through an interface
// whose members are in slot order. The object belongs to a std::unique_ptr, so it is released
// on every path out of a call. A test may put a stand-in in place of one identifier for the
// duration of a scope (on the current thread only).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "frame/statut.hpp"

namespace QEL_Vimbo10 {

class Composant {
  public:
    virtual ~Composant() = default;
};

using FabriqueComposant = std::function<std::unique_ptr<Composant>()>;

// Called once per identifier by the library that provides the component.
void EnregistrerComposant(std::string clsid, FabriqueComposant fabrique);

// A component library registers each of its classes when it is loaded, as the model library
// does its classes, with one object at namespace scope in the class's source file:
//   const EnregistrementComposant<clsX> enregistrement{CLSID_clsX};
// The identifier belongs to the interface's header, so the frame never names an implementation.
template <class C>
struct EnregistrementComposant {
    explicit EnregistrementComposant(std::string clsid) {
        EnregistrerComposant(std::move(clsid), [] { return std::make_unique<C>(); });
    }
};

// The new object, or an Erreur: 429 when nothing is registered under the identifier or the
// object does not have the interface; a stand-in's own failure keeps its number.
std::unique_ptr<Composant> CréerComposantBrut(std::string_view clsid);

template <class I>
std::unique_ptr<I> CréerComposant(std::string_view clsid) {
    std::unique_ptr<Composant> c = CréerComposantBrut(clsid);
    if (auto* i = dynamic_cast<I*>(c.get())) {
        c.release();
        return std::unique_ptr<I>(i);
    }
    throw Erreur(err::classeInconnue, "ActiveX component can't create object: " + std::string(clsid) +
                                          " does not have the expected interface");
}

// While it lives, creating `clsid` on this thread calls `fabrique` instead.
class SubstitutionComposant {
  public:
    SubstitutionComposant(std::string clsid, FabriqueComposant fabrique);
    ~SubstitutionComposant();
    SubstitutionComposant(const SubstitutionComposant&) = delete;
    SubstitutionComposant& operator=(const SubstitutionComposant&) = delete;

  private:
    std::string clsid_;
    FabriqueComposant précédente_;
    bool avaitPrécédente_;
};

}  // namespace QEL_Vimbo10
