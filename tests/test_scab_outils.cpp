/*
 * Builds the inputs and the calculator double that the scab tests feed to the model. A series
 * grows one hour at a time: each array is extended in step, and a running timestamp supplies the
 * next date. The double sends its five operations through one function, which records the call and
 * then lets a behaviour function decide the result. Factories wrap the double, or a creation
 * failure, for component substitution. The bundled season is loaded once and shared by reference,
 * so a test that changes it works on a copy.
 */
#include "tests/test_scab_outils.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "frame/calendrier.hpp"
#include "frame/numerique.hpp"
#include "siblings/deg_jour_journalier.hpp"
#include "tests/saison_test.hpp"

namespace scab_test {

namespace {
template <class T>
void ajouter(Tableau<T>& t, int32_t borneInf, const T& v) {
    // The next index is computed in 64 bits, so adding 1 to the largest 32-bit bound cannot
    // overflow. An undimensioned array receives its first value at borneInf.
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
    // An upper bound one below the lower gives dimensioned arrays without elements, so a new
    // series has Taille() 0 and its first hour lands at borneInf.
    for (auto* t :
         {&températureMaxAir, &températureMinAir, &températureMoyAir, &humiditéRelative, &précipitations})
        t->Redim(borneInf, borneInf - 1);
    dateHeure.Redim(borneInf, borneInf - 1);
    codeDonnée.Redim(borneInf, borneInf - 1);
    débutPluieHeureMinute.Redim(borneInf, borneInf - 1);
}

SérieHoraire& SérieHoraire::Heures(int n, float tMoy, float HR, float P, int16_t débutPluie) {
    for (int k = 0; k < n; ++k) {
        // Read before dateHeure grows, so i is the index of the hour being added: with borneInf −3
        // the first code is "h-3".
        const int32_t i = Dernier() + 1;
        ajouter(dateHeure, borneInf_, prochaine_);
        ajouter(codeDonnée, borneInf_, "h" + std::to_string(i));
        ajouter(températureMoyAir, borneInf_, tMoy);
        // NaN marks an extreme as unset. It needs isnan because NaN compares unequal even to
        // itself.
        ajouter(températureMaxAir, borneInf_, std::isnan(max_) ? tMoy + 5 : max_);
        ajouter(températureMinAir, borneInf_, std::isnan(min_) ? tMoy - 5 : min_);
        ajouter(humiditéRelative, borneInf_, HR);
        ajouter(précipitations, borneInf_, P);
        ajouter(débutPluieHeureMinute, borneInf_,
                débutPluie == minuteAuto ? static_cast<int16_t>(Heure(prochaine_) * 100) : débutPluie);
        // Advanced last, because the date and the default minute value of this hour both read
        // prochaine_.
        prochaine_ = AjoutDate("n", 60, prochaine_);  // the exact timestamp of its fields
    }
    return *this;
}

namespace {

// Counts its own creation and release in the journal, so a test can check that both match. It
// keeps a reference, so the journal must outlive it.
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
        // Recorded before the behaviour runs, so a failing call is in the journal too and the size
        // after the push is the call's rank, from 1.
        journal_.appels.push_back({slot, tMax, tMin, inf, sup});
        return comportement_(slot, static_cast<int>(journal_.appels.size()), tMax, tMin, inf, sup, r);
    }
    JournalCalculateur& journal_;
    Comportement comportement_;
};

Statut réel(int slot, float tMax, float tMin, float inf, float sup, float& dj) {
    // A new calculator for each call, so nothing carries over from one call to the next.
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
            // Only this rank fails, and dj is left unwritten; later calls go to the real
            // calculator again.
            if (r == rang) return {numéro, "stand-in calculator failure"};
            return réel(slot, tMax, tMin, inf, sup, dj);
        };
}

FabriqueComposant Factice(JournalCalculateur& journal, Comportement comportement) {
    // The journal is captured by reference and the behaviour by copy, so only the journal has to
    // outlive the factory.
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
    // The values are copied out before t is replaced. An n above the size keeps them all instead
    // of padding with defaults.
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

const SérieHoraire& SaisonIthaca() {
    // Built on the first call only; if the check below throws, the next call tries again.
    static const SérieHoraire s = [] {
        const qel_saison::Station h = saison_test::Heures(DateHeure(2022, 3, 1), DateHeure(2022, 10, 31, 23));
        // 245 days of 24 hours, both end dates included, make 5,880.
        if (h.dateHeure.size() != 5880)
            throw std::runtime_error("the bundled season should have 5,880 hours");
        std::vector<int16_t> début;
        for (float v : h.mesures.at("débutPluieHeureMinute")) début.push_back(static_cast<int16_t>(v));
        SérieHoraire r;
        r.codeDonnée = saison_test::Codes(h, 0);
        r.dateHeure = saison_test::Dates(h, 0);
        r.températureMaxAir = saison_test::Colonne(h, "températureMaxAir", 0);
        r.températureMinAir = saison_test::Colonne(h, "températureMinAir", 0);
        r.températureMoyAir = saison_test::Colonne(h, "températureMoyAir", 0);
        r.humiditéRelative = saison_test::Colonne(h, "humiditéRelative", 0);
        r.précipitations = saison_test::Colonne(h, "précipitations", 0);
        r.débutPluieHeureMinute = Tableau<int16_t>(0, début);
        return r;
    }();
    return s;
}

}  // namespace scab_test
