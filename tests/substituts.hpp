// Stand-ins for the outside calculators, for the failure paths of the models that call them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/calculateurs.hpp"

namespace substituts {

using namespace QEL_Vimbo10;

// A thermal-time calculator that records each call (slot number) and fails on call number
// `échecAuAppel` (1-based; 0 = never), after writing `marque` into the output.
class CumulThermiqueTémoin final : public _clsCumulThermique {
  public:
    // The test owns the journal and must keep it alive longer than the calculator, which holds a
    // reference and still writes to it in its destructor. Entry i of slots and entry i of
    // paramètres describe the same call.
    struct Journal {
        std::vector<int> slots;
        std::vector<std::vector<float>> paramètres;
        int libérations = 0;
    };
    // The failing call is counted over the journal, not over this object: if two calculators share
    // a journal and the first made one call, échecAuAppel = 2 fails the first call of the second.
    CumulThermiqueTémoin(Journal& j, int échecAuAppel = 0, int32_t numéro = 1004)
        : j_(j), échec_(échecAuAppel), numéro_(numéro) {}
    // Lets a test check that the model released the calculator, including after a failure.
    ~CumulThermiqueTémoin() override { ++j_.libérations; }

    // The temperature arrays are ignored; only the thresholds reach the journal, under this
    // operation's slot number.
    Statut DegJourCumulSinus(Tableau<float>&, Tableau<float>&, float L, float U, Tableau<float>& o) override {
        return appel(1, {L, U}, o);
    }
    Statut DegJourCumulStandard(Tableau<float>&, Tableau<float>&, float L, float U,
                                Tableau<float>& o) override {
        return appel(2, {L, U}, o);
    }
    Statut PourcPopulCumulé(Tableau<float>&, Tableau<float>&, float L, float U, float p1, float p2, float p3,
                            float p4, Tableau<float>& o) override {
        return appel(3, {L, U, p1, p2, p3, p4}, o);
    }
    Statut PourcPopulRelatif(Tableau<float>&, Tableau<float>&, float L, float U, float p1, float p2, float p3,
                             float p4, Tableau<float>& o) override {
        return appel(4, {L, U, p1, p2, p3, p4}, o);
    }
    Statut DegJourCumulTriangle(Tableau<float>&, Tableau<float>&, float L, float U,
                                Tableau<float>& o) override {
        return appel(5, {L, U}, o);
    }

  private:
    // Logs the call first, so the size of slots is already this call's number: the first call
    // compares 1 with échec_, and 0 can never match.
    Statut appel(int slot, std::vector<float> p, Tableau<float>& o) {
        j_.slots.push_back(slot);
        j_.paramètres.push_back(std::move(p));
        // The output becomes a single element at index 0 that tells which call wrote it: slot 3 as
        // the second call gives 3002. It is set before the failure test, so a failing call leaves
        // its mark too.
        o = Tableau<float>(0, {static_cast<float>(slot) * 1000 + static_cast<float>(j_.slots.size())});
        if (static_cast<int>(j_.slots.size()) == échec_) return {numéro_, "stand-in failure"};
        return {};
    }
    Journal& j_;
    int échec_;
    int32_t numéro_;
};

// A single-day calculator that fails on call number `échecAuAppel` and otherwise returns 1 degree-day.
class DegJourJournalierTémoin final : public _clsDegJourJournalier {
  public:
    // Same lifetime rule as the journal above, but the arguments are not kept, only the order of
    // the operations.
    struct Journal {
        std::vector<int> slots;
        int libérations = 0;
    };
    DegJourJournalierTémoin(Journal& j, int échecAuAppel = 0, int32_t numéro = 1005)
        : j_(j), échec_(échecAuAppel), numéro_(numéro) {}
    ~DegJourJournalierTémoin() override { ++j_.libérations; }
    Statut CalculDegJourTriangle(float, float, float, float, float& r) override { return appel(1, r); }
    Statut CalculDegJourMoyenneModifiée(float, float, float, float, float& r) override { return appel(2, r); }
    Statut CalculDegJour(float, float, float, float, float& r) override { return appel(3, r); }
    Statut CalculDegJourTriangleVertical(float, float, float, float, float& r) override {
        return appel(4, r);
    }
    Statut CalculDegJourBis(float, float, float, float, float& r) override { return appel(5, r); }

  private:
    // A failing call is logged but leaves r as the caller had it, unlike the array calculator
    // above, which writes its output first.
    Statut appel(int slot, float& r) {
        j_.slots.push_back(slot);
        if (static_cast<int>(j_.slots.size()) == échec_) return {numéro_, "stand-in failure"};
        r = 1.0f;
        return {};
    }
    Journal& j_;
    int échec_;
    int32_t numéro_;
};

// A single-day calculator whose operation in one slot (3, the single sine, or 5, the average
// method) returns scripted degree-days by call number, or fails at a given call, recording its
// arguments; the other operations fail.
struct AppelJour {
    float tMax, tMin, seuilInf, seuilSup;
};
struct JournalScripté {
    std::vector<AppelJour> appels;
    // Goes up in the constructor and down in the destructor, so 0 after a run means that no
    // calculator is still held.
    int vivants = 0;
};
class DegJourScripté final : public _clsDegJourJournalier {
  public:
    DegJourScripté(int slot, JournalScripté& j, std::function<float(int)> d, int appelEnÉchec, int32_t numéro)
        : slot_(slot), j_(j), d_(std::move(d)), échec_(appelEnÉchec), numéro_(numéro) {
        ++j_.vivants;
    }
    ~DegJourScripté() override { --j_.vivants; }
    Statut CalculDegJourTriangle(float, float, float, float, float&) override { return autre(); }
    Statut CalculDegJourMoyenneModifiée(float, float, float, float, float&) override { return autre(); }
    Statut CalculDegJour(float tMax, float tMin, float L, float U, float& r) override {
        return appel(3, tMax, tMin, L, U, r);
    }
    Statut CalculDegJourTriangleVertical(float, float, float, float, float&) override { return autre(); }
    Statut CalculDegJourBis(float tMax, float tMin, float L, float U, float& r) override {
        return appel(5, tMax, tMin, L, U, r);
    }

    // Puts it in place of the calculator for a scope.
    static SubstitutionComposant Substitution(int slot, JournalScripté& j, std::function<float(int)> d,
                                              int appelEnÉchec, int32_t numéro) {
        // The journal is captured by reference and must outlive both the substitution and the
        // calculators it creates; the rest is copied. Each run of the factory builds a new
        // calculator on the same journal, so call numbers continue from one to the next instead of
        // restarting at 1.
        return SubstitutionComposant(CLSID_clsDegJourJournalier, [slot, &j, d, appelEnÉchec, numéro] {
            return std::unique_ptr<Composant>(
                std::make_unique<DegJourScripté>(slot, j, d, appelEnÉchec, numéro));
        });
    }

  private:
    Statut appel(int slot, float tMax, float tMin, float L, float U, float& r) {
        // Tested before logging, so an operation in another slot neither appears in appels nor
        // shifts the call numbers.
        if (slot != slot_) return autre();
        j_.appels.push_back({tMax, tMin, L, U});
        const int n = static_cast<int>(j_.appels.size());
        // With appelEnÉchec = 2, call 1 returns d(1), call 2 records its arguments and fails
        // without touching r, and call 3 returns d(3).
        if (n == échec_) return {numéro_, "calculator down"};
        r = d_(n);
        return {};
    }
    // Makes a model that picks the wrong operation fail with an error instead of getting a
    // plausible value.
    static Statut autre() { return {err::interne, "operation not expected"}; }
    int slot_;
    JournalScripté& j_;
    std::function<float(int)> d_;
    int échec_;
    int32_t numéro_;
};

// A factory whose creation itself fails with the given error.
inline FabriqueComposant CréationImpossible(int32_t numéro = 429) {
    // Throws because a factory returns only a pointer and has no Statut to report through. The
    // number is captured by value, so the factory can be kept after this function returns.
    return [numéro]() -> std::unique_ptr<Composant> { throw Erreur(numéro, "stand-in cannot be created"); };
}

}  // namespace substituts
