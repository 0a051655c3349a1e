#include "tests/test_scab_outils.hpp"

#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "cli/csv.hpp"
#include "cli/texte.hpp"
#include "frame/calendrier.hpp"
#include "frame/numerique.hpp"
#include "siblings/deg_jour_journalier.hpp"

namespace scab_test {

namespace {
template <class T>
void ajouter(Tableau<T>& t, int32_t borneInf, const T& v) {
    const int64_t sup = t.EstDimensionné() ? int64_t{t.BorneSup()} + 1 : borneInf;
    t.RedimPreserve(borneInf, sup);
    t(sup) = v;
}
}  // namespace

SérieHoraire::SérieHoraire(Date début, int32_t borneInf)
    : borneInf_(borneInf),
      prochaine_(début),
      max_(std::numeric_limits<float>::quiet_NaN()),
      min_(std::numeric_limits<float>::quiet_NaN()) {
    for (auto* t :
         {&températureMaxAir, &températureMinAir, &températureMoyAir, &humiditéRelative, &précipitations})
        t->Redim(borneInf, borneInf - 1);
    dateHeure.Redim(borneInf, borneInf - 1);
    codeDonnée.Redim(borneInf, borneInf - 1);
    débutPluieHeureMinute.Redim(borneInf, borneInf - 1);
}

SérieHoraire& SérieHoraire::Heures(int n, float tMoy, float HR, float P, int16_t débutPluie) {
    for (int k = 0; k < n; ++k) {
        const int32_t i = Dernier() + 1;
        ajouter(dateHeure, borneInf_, prochaine_);
        ajouter(codeDonnée, borneInf_, "h" + std::to_string(i));
        ajouter(températureMoyAir, borneInf_, tMoy);
        ajouter(températureMaxAir, borneInf_, std::isnan(max_) ? tMoy + 5 : max_);
        ajouter(températureMinAir, borneInf_, std::isnan(min_) ? tMoy - 5 : min_);
        ajouter(humiditéRelative, borneInf_, HR);
        ajouter(précipitations, borneInf_, P);
        ajouter(débutPluieHeureMinute, borneInf_,
                débutPluie == minuteAuto ? static_cast<int16_t>(Heure(prochaine_) * 100) : débutPluie);
        prochaine_ = AjoutDate("n", 60, prochaine_);  // the exact timestamp of its fields
    }
    return *this;
}

namespace {

class CalculateurFactice final : public _clsDegJourJournalier {
  public:
    CalculateurFactice(JournalCalculateur& j, Comportement c) : journal_(j), comportement_(std::move(c)) {
        ++journal_.créés;
    }
    ~CalculateurFactice() override { ++journal_.libérés; }

    Statut CalculDegJourTriangle(float a, float b, float c, float d, float& r) override {
        return appel(1, a, b, c, d, r);
    }
    Statut CalculDegJourMoyenneModifiée(float a, float b, float c, float d, float& r) override {
        return appel(2, a, b, c, d, r);
    }
    Statut CalculDegJour(float a, float b, float c, float d, float& r) override {
        return appel(3, a, b, c, d, r);
    }
    Statut CalculDegJourTriangleVertical(float a, float b, float c, float d, float& r) override {
        return appel(4, a, b, c, d, r);
    }
    Statut CalculDegJourBis(float a, float b, float c, float d, float& r) override {
        return appel(5, a, b, c, d, r);
    }

  private:
    Statut appel(int slot, float tMax, float tMin, float inf, float sup, float& r) {
        journal_.appels.push_back({slot, tMax, tMin, inf, sup});
        return comportement_(slot, static_cast<int>(journal_.appels.size()), tMax, tMin, inf, sup, r);
    }
    JournalCalculateur& journal_;
    Comportement comportement_;
};

Statut réel(int slot, float tMax, float tMin, float inf, float sup, float& dj) {
    QEL_Calculs::clsDegJourJournalier c;
    switch (slot) {
        case 1:
            return c.CalculDegJourTriangle(tMax, tMin, inf, sup, dj);
        case 2:
            return c.CalculDegJourMoyenneModifiée(tMax, tMin, inf, sup, dj);
        case 3:
            return c.CalculDegJour(tMax, tMin, inf, sup, dj);
        case 4:
            return c.CalculDegJourTriangleVertical(tMax, tMin, inf, sup, dj);
        default:
            return c.CalculDegJourBis(tMax, tMin, inf, sup, dj);
    }
}

}  // namespace

Comportement CalculateurRéel() {
    return [](int slot, int, float tMax, float tMin, float inf, float sup, float& dj) {
        return réel(slot, tMax, tMin, inf, sup, dj);
    };
}

Comportement ÉchecAuRang(int rang, int32_t numéro) {
    return
        [rang, numéro](int slot, int r, float tMax, float tMin, float inf, float sup, float& dj) -> Statut {
            if (r == rang) return {numéro, "stand-in calculator failure"};
            return réel(slot, tMax, tMin, inf, sup, dj);
        };
}

FabriqueComposant Factice(JournalCalculateur& journal, Comportement comportement) {
    return [&journal, comportement] {
        return std::unique_ptr<Composant>(new CalculateurFactice(journal, comportement));
    };
}

FabriqueComposant Impossible(int32_t numéro) {
    return [numéro]() -> std::unique_ptr<Composant> {
        throw Erreur(numéro, "stand-in calculator cannot be created");
    };
}

namespace {
template <class T>
void rebaser(Tableau<T>& t, int32_t borneInf, std::size_t n) {
    std::vector<T> v = t.Valeurs();
    v.resize(std::min(n, v.size()));
    t = Tableau<T>(borneInf, v);
}
}  // namespace

void Rebaser(SérieHoraire& s, int32_t borneInf, std::size_t n) {
    rebaser(s.codeDonnée, borneInf, n);
    rebaser(s.dateHeure, borneInf, n);
    for (auto* t : {&s.températureMaxAir, &s.températureMinAir, &s.températureMoyAir, &s.humiditéRelative,
                    &s.précipitations})
        rebaser(*t, borneInf, n);
    rebaser(s.débutPluieHeureMinute, borneInf, n);
}

namespace {
const std::string fichierDonnées = std::string(QEL_DONNEES) + "/NY_Ithaca_13_E-2022-hourly.csv";
bool dansSaison(const std::string& dateHeure) {
    return dateHeure >= "2022-03-01T00:00:00" && dateHeure < "2022-11-01T00:00:00";
}
}  // namespace

const SérieHoraire& SaisonIthaca() {
    static const SérieHoraire s = [] {
        const vimbo::TableCSV t = vimbo::LireFichierCSV(fichierDonnées);
        const auto col = [&](const char* nom) { return static_cast<std::size_t>(t.Colonne(nom)); };
        std::vector<std::string> codes;
        std::vector<Date> dates;
        std::vector<float> tMax, tMin, tMoy, HR, P;
        std::vector<int16_t> début;
        for (const auto& l : t.lignes) {
            if (!dansSaison(l[col("dateHeure")])) continue;
            dates.push_back(*vimbo::LireDate(l[col("dateHeure")]));
            codes.push_back(l[col("codeDonnée")]);
            tMax.push_back(std::stof(l[col("températureMaxAir")]));
            tMin.push_back(std::stof(l[col("températureMinAir")]));
            tMoy.push_back(std::stof(l[col("températureMoyAir")]));
            HR.push_back(std::stof(l[col("humiditéRelative")]));
            P.push_back(std::stof(l[col("précipitations")]));
            début.push_back(static_cast<int16_t>(std::stoi(l[col("débutPluieHeureMinute")])));
        }
        if (dates.size() != 5880) throw std::runtime_error("the bundled season should have 5,880 hours");
        SérieHoraire r;
        r.codeDonnée = Tableau<std::string>(0, codes);
        r.dateHeure = Tableau<Date>(0, dates);
        r.températureMaxAir = Tableau<float>(0, tMax);
        r.températureMinAir = Tableau<float>(0, tMin);
        r.températureMoyAir = Tableau<float>(0, tMoy);
        r.humiditéRelative = Tableau<float>(0, HR);
        r.précipitations = Tableau<float>(0, P);
        r.débutPluieHeureMinute = Tableau<int16_t>(0, début);
        return r;
    }();
    return s;
}

void ÉcrireSaisonCSV(const std::filesystem::path& fichier) {
    std::ifstream entrée(fichierDonnées);
    std::ofstream sortie(fichier);
    std::string ligne;
    std::getline(entrée, ligne);
    sortie << ligne << "\n";
    while (std::getline(entrée, ligne))
        if (dansSaison(ligne.substr(0, 19))) sortie << ligne << "\n";
    if (!sortie) throw std::runtime_error("cannot write " + fichier.string());
}

}  // namespace scab_test
