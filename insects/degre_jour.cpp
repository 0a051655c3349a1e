#include "insects/degre_jour.hpp"

#include <memory>
#include <type_traits>

#include "frame/registre.hpp"

namespace QEL_Vimbo10 {

Statut ModèleDegJour::Calculer(Tableau<float>& températureMaxAir, Tableau<float>& températureMinAir,
                               Tableau<float>& outputDegJourCumul) const {
    return Exécuter([&] {
        const auto calculateur = CréerComposant<_clsCumulThermique>(CLSID_clsCumulThermique);
        Vérifier(((*calculateur).*p_.opération)(températureMaxAir, températureMinAir, p_.tBase, p_.tOpt,
                                                outputDegJourCumul));
    });
}

namespace {

constexpr auto sinus = &_clsCumulThermique::DegJourCumulSinus;
constexpr auto standard = &_clsCumulThermique::DegJourCumulStandard;

// Values of the fourteen members: season start, reported method, thresholds (°C), the
// calculator operation, and the stages in cumulative degree-days above TBase.
const ParamètresDegJour carpocapse{"clsCarpocapseDJ",
                                   "codling moth degree-days",
                                   "VimboCarpocapseDJ",
                                   1,
                                   3,
                                   intDJ_SINUS_SIMPLE,
                                   10.0f,
                                   40.0f,
                                   sinus,
                                   {{"1re gén., 5% adultes", "1st gen., 5% adults", 199},
                                    {"1re gén., 20% adultes", "1st gen., 20% adults", 273},
                                    {"1re gén., 50% adultes", "1st gen., 50% adults", 374},
                                    {"2e gén., 5% adultes", "2nd gen., 5% adults", 749},
                                    {"2e gén., 20% adultes", "2nd gen., 20% adults", 793},
                                    {"2e gén., 50% adultes", "2nd gen., 50% adults", 865}}};

const ParamètresDegJour hoplocampe{"clsHoplocampe",
                                   "apple sawfly",
                                   "VimboHoplocampe",
                                   1,
                                   3,
                                   intDJ_SINUS_SIMPLE,
                                   4.5f,
                                   40.0f,
                                   sinus,
                                   {{"5% adultes", "5% adults", 249},
                                    {"50% adultes", "50% adults", 324},
                                    {"98% adultes", "98% adults", 441}}};

const ParamètresDegJour mineuse{"clsMineuseMarbrée",
                                "spotted tentiform leafminer",
                                "VimboMineuseMarbrée",
                                1,
                                3,
                                intDJ_SINUS_SIMPLE,
                                6.7f,
                                40.0f,
                                sinus,
                                {{"1re gén., 5% adultes", "1st gen., 5% adults", 91},
                                 {"1re gén., 50% adultes", "1st gen., 50% adults", 157},
                                 {"2e gén., 5% adultes", "2nd gen., 5% adults", 569},
                                 {"2e gén., 50% adultes", "2nd gen., 50% adults", 781},
                                 {"3e gén., 50% adultes", "3rd gen., 50% adults", 1362}}};

const ParamètresDegJour mouche{"clsMouche",
                               "apple maggot",
                               "VimboMouche",
                               1,
                               3,
                               intDJ_SINUS_SIMPLE,
                               6.4f,
                               40.0f,
                               sinus,
                               {{"5% adultes", "5% adults", 963},
                                {"50% adultes", "50% adults", 1244},
                                {"98% adultes", "98% adults", 1572}}};

const ParamètresDegJour noctuelle{"clsNoctuelleFruitVert",
                                  "green fruitworm",
                                  "VimboNoctuelleFruitVert",
                                  1,
                                  3,
                                  intDJ_SINUS_SIMPLE,
                                  3.0f,
                                  40.0f,
                                  sinus,
                                  {{"5% adultes", "5% adults", 70},
                                   {"50% adultes", "50% adults", 141},
                                   {"95% adultes", "95% adults", 241}}};

const ParamètresDegJour phénoMcIntosh{"clsPhénoMcIntoshDJ",
                                      "McIntosh bud stages by degree-days",
                                      "VimboPhénoMcIntoshDJ",
                                      1,
                                      3,
                                      intDJ_SINUS_SIMPLE,
                                      5.0f,
                                      40.0f,
                                      sinus,
                                      {{"Débourrement", "Green tip", 79},
                                       {"Débourrement avancé", "Half-inch green", 116},
                                       {"Pré-bouton rose", "Tight cluster", 158},
                                       {"Bouton rose", "Pink", 197},
                                       {"Bouton rose avancé", "Full pink", 224},
                                       {"Pleine floraison", "Full bloom", 255},
                                       {"Calice", "Petal fall", 313},
                                       {"Nouaison", "Fruit set", 371}}};

const ParamètresDegJour punaise{"clsPunaiseTerne",
                                "tarnished plant bug",
                                "VimboPunaiseTerne",
                                1,
                                3,
                                intDJ_SINUS_SIMPLE,
                                0.0f,
                                40.0f,
                                sinus,
                                {{"5% adultes", "5% adults", 160},
                                 {"50% adultes", "50% adults", 276},
                                 {"95% adultes", "95% adults", 464}}};

const ParamètresDegJour sésie{"clsSésieCornouiller",
                              "dogwood borer",
                              "VimboSésieCornouiller",
                              1,
                              3,
                              intDJ_SINUS_SIMPLE,
                              4.0f,
                              40.0f,
                              sinus,
                              {{"5% adultes", "5% adults", 730},
                               {"50% adultes", "50% adults", 1082},
                               {"95% adultes", "95% adults", 1465}}};

const ParamètresDegJour tétranyque{"clsTétranyqueRouge",
                                   "European red mite",
                                   "VimboTétranyqueRouge",
                                   1,
                                   3,
                                   intDJ_STANDARD_SIMPLE,
                                   5.0f,
                                   40.0f,
                                   standard,
                                   {{"Éclosion des oeufs d'hiver", "Hatching of winter eggs", 140}}};

const ParamètresDegJour tordeuse{"clsTordeuse",
                                 "leafroller",
                                 "VimboTordeuse",
                                 1,
                                 3,
                                 intDJ_SINUS_SIMPLE,
                                 5.0f,
                                 40.0f,
                                 sinus,
                                 {{"5% adultes", "5% adults", 797},
                                  {"50% adultes", "50% adults", 979},
                                  {"95% adultes", "95% adults", 1164}}};

const ParamètresDegJour bandesObliques{"clsTordeuseBandesObliq",
                                       "obliquebanded leafroller",
                                       "VimboTordeuseBandesObliques",
                                       1,
                                       3,
                                       intDJ_SINUS_SIMPLE,
                                       6.0f,
                                       40.0f,
                                       sinus,
                                       {{"1re gén., 5% adultes", "1st gen., 5% adults", 486},
                                        {"1re gén., 50% adultes", "1st gen., 50% adults", 642},
                                        {"5% éclosion des oeufs", "5% egg hatch", 686},
                                        {"50% éclosion des oeufs", "50% egg hatch", 819},
                                        {"2e gén., 5% adultes", "2nd gen., 5% adults", 1292},
                                        {"2e gén., 50% adultes", "2nd gen., 50% adults", 1530}}};

const ParamètresDegJour bandesRouges{"clsTordeuseBandesRouges",
                                     "redbanded leafroller",
                                     "VimboTordeuseBandesRouges",
                                     1,
                                     3,
                                     intDJ_SINUS_SIMPLE,
                                     0.0f,
                                     40.0f,
                                     sinus,
                                     {{"1re gén., 5% adultes", "1st gen., 5% adults", 229},
                                      {"1re gén., 50% adultes", "1st gen., 50% adults", 350},
                                      {"1re gén., 95% adultes", "1st gen., 95% adults", 562},
                                      {"2e gén., 5% adultes", "2nd gen., 5% adults", 1312},
                                      {"2e gén., 50% adultes", "2nd gen., 50% adults", 1583},
                                      {"2e gén., 95% adultes", "2nd gen., 95% adults", 1976},
                                      {"3e gén., 5% adultes", "3rd gen., 5% adults", 2222},
                                      {"3e gén., 50% adultes", "3rd gen., 50% adults", 2431}}};

const ParamètresDegJour orientMich{"clsTordOrientPêcherMich",
                                   "oriental fruit moth degree-days",
                                   "VimboTordOrientPêcherMich",
                                   1,
                                   3,
                                   intDJ_SINUS_SIMPLE,
                                   7.2f,
                                   32.2f,
                                   sinus,
                                   {{"1re gén., 5% adultes", "1st gen., 5% adults", 97, 97},
                                    {"1re gén., 5% ponte", "1st gen., 5% egg-laying", 139, 139},
                                    {"1re gén., 50% adultes", "1st gen., 50% adults", 181, 236},
                                    {"1re gén., 50% ponte", "1st gen., 50% egg-laying", 292, 292},
                                    {"2e gén., 5% adultes", "2nd gen., 5% adults", 528, 528},
                                    {"2e gén., 5% ponte", "2nd gen., 5% egg-laying", 611, 611},
                                    {"2e gén., 50% adultes", "2nd gen., 50% adults", 722, 792},
                                    {"2e gén., 50% ponte", "2nd gen., 50% egg-laying", 833, 833},
                                    {"3e gén., 50% adultes", "3rd gen., 50% adults", 1222, 1361},
                                    {"3e gén., 50% ponte", "3rd gen., 50% egg-laying", 1389, 1389}}};

const ParamètresDegJour orientPenn{
    "clsTordOrientPêcherPenn",
    "oriental fruit moth degree-days (egg hatch)",
    "VimboTordOrientPêcherPenn",
    0,
    0,
    intDJ_SINUS_SIMPLE,
    7.2f,
    32.2f,
    sinus,
    {{"1re gén., 8 à 10% éclosion des oeufs", "1st gen., 8 to 10% egg hatch", 83, 94},
     {"1re gén., 95% éclosion des oeufs", "1st gen., 95% egg hatch", 359, 359},
     {"2e gén., 8 à 10% éclosion des oeufs", "2nd gen., 8 to 10% egg hatch", 625, 639},
     {"2e gén., 95% éclosion des oeufs", "2nd gen., 95% egg hatch", 1083, 1083},
     {"3e gén., 8 à 10% éclosion des oeufs", "3rd gen., 8 to 10% egg hatch", 1250, 1267},
     {"3e gén., 95% éclosion des oeufs", "3rd gen., 95% egg hatch", 1765, 1765}}};

// The degree-day set of members, in slot order.
template <class C, class M>
Interface<C> interfaceDegJour(const ParamètresDegJour& p, M méthode) {
    Interface<C> i(p.classe, p.sujet);
    i.Propriété("JourDébutModèle", &C::JourDébutModèle)
        .Propriété("MéthodeDegJour", &C::MéthodeDegJour)
        .Propriété("MoisDébutModèle", &C::MoisDébutModèle)
        .Méthode(p.méthode, méthode, {"températureMaxAir", "températureMinAir", "outputDegJourCumul"})
        .Méthode("StadesNoms", &C::StadesNoms, {"langue", "strNoms"});
    if constexpr (std::is_base_of_v<AvecStades, C>)
        i.Méthode("StadesValeurs", &AvecStades::StadesValeurs, {"sngValeurs"});
    else
        i.Méthode("StadesValeurs", &AvecStadesMinMax::StadesValeurs, {"sngValeursMin", "sngValeursMax"});
    i.Propriété("TBase", &C::TBase).Propriété("TOpt", &C::TOpt);
    return i;
}

}  // namespace

clsCarpocapseDJ::clsCarpocapseDJ() : ModèleDegJourStades(carpocapse) {}
clsHoplocampe::clsHoplocampe() : ModèleDegJourStades(hoplocampe) {}
clsMineuseMarbrée::clsMineuseMarbrée() : ModèleDegJourStades(mineuse) {}
clsMouche::clsMouche() : ModèleDegJourStades(mouche) {}
clsNoctuelleFruitVert::clsNoctuelleFruitVert() : ModèleDegJourStades(noctuelle) {}
clsPhénoMcIntoshDJ::clsPhénoMcIntoshDJ() : ModèleDegJourStades(phénoMcIntosh) {}
clsPunaiseTerne::clsPunaiseTerne() : ModèleDegJourStades(punaise) {}
clsSésieCornouiller::clsSésieCornouiller() : ModèleDegJourStades(sésie) {}
clsTétranyqueRouge::clsTétranyqueRouge() : ModèleDegJourStades(tétranyque) {}
clsTordeuse::clsTordeuse() : ModèleDegJourStades(tordeuse) {}
clsTordeuseBandesObliq::clsTordeuseBandesObliq() : ModèleDegJourStades(bandesObliques) {}
clsTordeuseBandesRouges::clsTordeuseBandesRouges() : ModèleDegJourStades(bandesRouges) {}
clsTordOrientPêcherMich::clsTordOrientPêcherMich() : ModèleDegJourFenêtres(orientMich) {}
clsTordOrientPêcherPenn::clsTordOrientPêcherPenn() : ModèleDegJourFenêtres(orientPenn) {}

namespace {
const EnregistrementClasse<clsCarpocapseDJ> e1{
    interfaceDegJour<clsCarpocapseDJ>(carpocapse, &clsCarpocapseDJ::VimboCarpocapseDJ)};
const EnregistrementClasse<clsHoplocampe> e2{
    interfaceDegJour<clsHoplocampe>(hoplocampe, &clsHoplocampe::VimboHoplocampe)};
const EnregistrementClasse<clsMineuseMarbrée> e3{
    interfaceDegJour<clsMineuseMarbrée>(mineuse, &clsMineuseMarbrée::VimboMineuseMarbrée)};
const EnregistrementClasse<clsMouche> e4{interfaceDegJour<clsMouche>(mouche, &clsMouche::VimboMouche)};
const EnregistrementClasse<clsNoctuelleFruitVert> e5{
    interfaceDegJour<clsNoctuelleFruitVert>(noctuelle, &clsNoctuelleFruitVert::VimboNoctuelleFruitVert)};
const EnregistrementClasse<clsPhénoMcIntoshDJ> e6{
    interfaceDegJour<clsPhénoMcIntoshDJ>(phénoMcIntosh, &clsPhénoMcIntoshDJ::VimboPhénoMcIntoshDJ)};
const EnregistrementClasse<clsPunaiseTerne> e7{
    interfaceDegJour<clsPunaiseTerne>(punaise, &clsPunaiseTerne::VimboPunaiseTerne)};
const EnregistrementClasse<clsSésieCornouiller> e8{
    interfaceDegJour<clsSésieCornouiller>(sésie, &clsSésieCornouiller::VimboSésieCornouiller)};
const EnregistrementClasse<clsTétranyqueRouge> e9{
    interfaceDegJour<clsTétranyqueRouge>(tétranyque, &clsTétranyqueRouge::VimboTétranyqueRouge)};
const EnregistrementClasse<clsTordeuse> e10{
    interfaceDegJour<clsTordeuse>(tordeuse, &clsTordeuse::VimboTordeuse)};
const EnregistrementClasse<clsTordeuseBandesObliq> e11{interfaceDegJour<clsTordeuseBandesObliq>(
    bandesObliques, &clsTordeuseBandesObliq::VimboTordeuseBandesObliques)};
const EnregistrementClasse<clsTordeuseBandesRouges> e12{interfaceDegJour<clsTordeuseBandesRouges>(
    bandesRouges, &clsTordeuseBandesRouges::VimboTordeuseBandesRouges)};
const EnregistrementClasse<clsTordOrientPêcherMich> e13{interfaceDegJour<clsTordOrientPêcherMich>(
    orientMich, &clsTordOrientPêcherMich::VimboTordOrientPêcherMich)};
const EnregistrementClasse<clsTordOrientPêcherPenn> e14{interfaceDegJour<clsTordOrientPêcherPenn>(
    orientPenn, &clsTordOrientPêcherPenn::VimboTordOrientPêcherPenn)};
}  // namespace

}  // namespace QEL_Vimbo10
