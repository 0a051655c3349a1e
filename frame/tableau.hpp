// Tableau<T>: the one-dimensional series passed by reference between host and models.
// It keeps the caller's lower bound, can be never dimensioned, fixed (its bounds cannot
// change) or locked, and checks every access: an index outside the bounds is error 9.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "frame/statut.hpp"

namespace QEL_Vimbo10 {

template <class T>
class Tableau {
  public:
    using value_type = T;

    // Never dimensioned.
    Tableau() = default;

    // Dimensioned from borneInf with the given values.
    Tableau(int32_t borneInf, std::vector<T> valeurs) : valeurs_(std::move(valeurs)) {
        placer(borneInf, static_cast<int64_t>(valeurs_.size()));
    }
    Tableau(int32_t borneInf, std::initializer_list<T> valeurs)
        : Tableau(borneInf, std::vector<T>(valeurs)) {}

    // A fixed-size array: its bounds can never be changed (error 10).
    static Tableau Fixe(int32_t borneInf, std::vector<T> valeurs) {
        Tableau t(borneInf, std::move(valeurs));
        t.fixe_ = true;
        return t;
    }

    bool EstDimensionné() const noexcept { return dimensionné_; }
    bool EstFixe() const noexcept { return fixe_; }
    bool EstVerrouillé() const noexcept { return verrous_ > 0; }

    // Bounds of a never-dimensioned array are error 9, as in the automation runtime.
    int32_t BorneInf() const {
        exigerDimensionné();
        return borneInf_;
    }
    int32_t BorneSup() const {
        exigerDimensionné();
        return static_cast<int32_t>(borneInf_ + static_cast<int64_t>(valeurs_.size()) - 1);
    }
    // Number of elements (0 when never dimensioned).
    std::size_t Taille() const noexcept { return valeurs_.size(); }
    bool Contient(int64_t i) const noexcept {
        return dimensionné_ && i >= borneInf_ && i - borneInf_ < static_cast<int64_t>(valeurs_.size());
    }

    T& operator()(int64_t i) { return valeurs_[position(i)]; }
    const T& operator()(int64_t i) const { return valeurs_[position(i)]; }

    // ReDim: new bounds, contents discarded. borneSup = borneInf − 1 gives an empty array.
    void Redim(int64_t borneInf, int64_t borneSup) {
        exigerModifiable();
        const int64_t n = compter(borneInf, borneSup);
        valeurs_.assign(static_cast<std::size_t>(n), T{});
        placer(borneInf, n);
    }

    // ReDim Preserve: contents kept; only the upper bound may change (another lower bound is
    // error 9). Growing by one element at a time is amortised O(1).
    void RedimPreserve(int64_t borneInf, int64_t borneSup) {
        if (!dimensionné_) return Redim(borneInf, borneSup);
        exigerModifiable();
        if (borneInf != borneInf_) [[unlikely]]
            throw Erreur(err::indiceHorsLimites,
                         "Subscript out of range: ReDim Preserve cannot move the lower bound from " +
                             std::to_string(borneInf_) + " to " + std::to_string(borneInf));
        const auto n = static_cast<std::size_t>(compter(borneInf, borneSup));
        // Growing by one, as the models do at every record, is one append.
        if (n == valeurs_.size() + 1)
            valeurs_.emplace_back();
        else
            valeurs_.resize(n);
    }

    // Erase: back to never dimensioned (a fixed array keeps its bounds and is cleared).
    void Effacer() {
        if (verrous_ > 0) throw Erreur(err::tableauFixe, "This array is fixed or temporarily locked");
        if (fixe_) {
            for (auto& v : valeurs_) v = T{};
            return;
        }
        valeurs_.clear();
        dimensionné_ = false;
        borneInf_ = 0;
    }

    // A locked array (as while a host iterates it) refuses to be redimensioned.
    void Verrouiller() noexcept { ++verrous_; }
    void Déverrouiller() noexcept {
        if (verrous_ > 0) --verrous_;
    }

    // Direct view of the elements in index order, for hosts and tests.
    const std::vector<T>& Valeurs() const noexcept { return valeurs_; }
    void Réserver(std::size_t n) { valeurs_.reserve(n); }

    friend bool operator==(const Tableau& a, const Tableau& b) {
        return a.dimensionné_ == b.dimensionné_ && a.borneInf_ == b.borneInf_ && a.valeurs_ == b.valeurs_;
    }

  private:
    void exigerDimensionné() const {
        if (!dimensionné_)
            throw Erreur(err::indiceHorsLimites, "Subscript out of range: array never dimensioned");
    }
    void exigerModifiable() const {
        if (fixe_ || verrous_ > 0)
            throw Erreur(err::tableauFixe, "This array is fixed or temporarily locked");
    }
    static int64_t compter(int64_t borneInf, int64_t borneSup) {
        if (borneInf < INT32_MIN || borneInf > INT32_MAX || borneSup < INT32_MIN || borneSup > INT32_MAX ||
            borneSup < borneInf - 1) [[unlikely]]
            bornesInvalides(borneInf, borneSup);
        return borneSup - borneInf + 1;
    }
    [[noreturn, gnu::noinline, gnu::cold]] static void bornesInvalides(int64_t borneInf, int64_t borneSup) {
        throw Erreur(err::indiceHorsLimites, "Subscript out of range: bounds " + std::to_string(borneInf) +
                                                 " to " + std::to_string(borneSup));
    }
    void placer(int64_t borneInf, int64_t n) {
        if (borneInf < INT32_MIN || borneInf + n - 1 > INT32_MAX)
            throw Erreur(err::indiceHorsLimites, "Subscript out of range: bounds outside the Long range");
        borneInf_ = static_cast<int32_t>(borneInf);
        dimensionné_ = true;
    }
    // The check alone is inlined into every access; the error is built out of line.
    std::size_t position(int64_t i) const {
        if (!Contient(i)) [[unlikely]]
            horsLimites(i);
        return static_cast<std::size_t>(i - borneInf_);
    }
    [[noreturn, gnu::noinline, gnu::cold]] void horsLimites(int64_t i) const {
        if (!dimensionné_)
            throw Erreur(err::indiceHorsLimites, "Subscript out of range: index " + std::to_string(i) +
                                                     " of an array never dimensioned");
        throw Erreur(err::indiceHorsLimites, "Subscript out of range: index " + std::to_string(i) +
                                                 " outside " + std::to_string(borneInf_) + " to " +
                                                 std::to_string(BorneSup()));
    }

    std::vector<T> valeurs_;
    int32_t borneInf_ = 0;
    bool dimensionné_ = false;
    bool fixe_ = false;
    int32_t verrous_ = 0;
};

}  // namespace QEL_Vimbo10
