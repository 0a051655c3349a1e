#include <qel_vimbo10/qel_vimbo10.hpp>  // the registry, the frame's types and every model class

using namespace QEL_Vimbo10;

int main() {
    // Directly, as a C++ class:
    clsHoplocampe sawfly;
    Tableau<float> tMax(0, {12.f, 15.5f, 18.f}), tMin(0, {1.f, 4.f, 6.5f}), degreeDays;
    Statut s = sawfly.VimboHoplocampe(tMax, tMin, degreeDays);  // degreeDays(i): total through day i
    if (!s.ok()) return s.numéro();

    // Or late-bound, as a host that knows only the identifier:
    std::unique_ptr<ObjetAuto> o;
    if (!CréerObjet("QEL_Vimbo10.clsHoplocampe", o).ok()) return 1;
    std::vector<Valeur> args{Valeur(int32_t{ANGLAIS}), Valeur{}};
    s = o->Invoquer("StadesNoms", args);  // args[1] now holds a Tableau<std::string>
    return s.numéro();
}
