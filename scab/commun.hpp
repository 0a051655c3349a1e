// What the scab models share: the rain hour, reading an hour's value from an input series with
// an error that names the series when it lacks the index, and the result lists that the engines
// fill and the public methods copy out.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "frame/numerique.hpp"
#include "frame/statut.hpp"
#include "frame/tableau.hpp"

namespace QEL_Vimbo10 {

// A rain hour has at least 0.1 mm, compared in single precision with 0.1 rounded to Single.
inline constexpr float seuilPluie = 0.1f;
inline bool EstHeurePluie(float précipitations) noexcept {
    return précipitations >= seuilPluie;
}

[[noreturn]] void ErreurIndiceEntrée(const char* nom, int64_t i, bool dimensionnée, int64_t borneInf,
                                     int64_t borneSup);

// Element i of an input series; an index the series lacks is error 9 naming the series.
template <class T>
const T& ÉlémentEntrée(const Tableau<T>& série, int64_t i, const char* nom) {
    if (!série.Contient(i)) [[unlikely]] {
        const bool dim = série.EstDimensionné();
        ErreurIndiceEntrée(nom, i, dim, dim ? série.BorneInf() : 0, dim ? série.BorneSup() : 0);
    }
    return série.Valeurs()[static_cast<std::size_t>(i - série.BorneInf())];
}

// A read-only view of an input series for an engine that writes nothing the caller can see
// until it has finished (so the series cannot change under it): the bounds are taken once,
// each read still checks its index.
template <class T>
class Lecture {
  public:
    Lecture(const Tableau<T>& série, const char* nom) : nom_(nom), dimensionnée_(série.EstDimensionné()) {
        if (dimensionnée_) {
            données_ = série.Valeurs().data();
            inf_ = série.BorneInf();
            n_ = série.Taille();
        }
    }
    const T& operator()(int64_t i) const {
        const auto k = static_cast<uint64_t>(i - inf_);
        if (k >= n_) [[unlikely]]
            ErreurIndiceEntrée(nom_, i, dimensionnée_, inf_, inf_ + static_cast<int64_t>(n_) - 1);
        return données_[k];
    }

  private:
    const char* nom_;
    bool dimensionnée_;
    const T* données_ = nullptr;
    int64_t inf_ = 0;
    uint64_t n_ = 0;
};

// The lower bound of the series that decides the hours processed, as a 16-bit index (a series
// never dimensioned is error 9, a bound outside −32768 to 32767 error 6).
int16_t PremierIndice(const char* nom, int32_t borneInf, bool dimensionnée);
template <class T>
int16_t PremierIndice(const Tableau<T>& série, const char* nom) {
    return PremierIndice(nom, série.EstDimensionné() ? série.BorneInf() : 0, série.EstDimensionné());
}

// A result list held by a model object between its engine and the public method that copies it
// out: entries from a first index on, growing one at a time (room is made for the whole series
// at the start of a call, so that no hour allocates, and an entry is one store). The room is
// kept from call to call; only the first Nombre() entries are the list.
template <class T>
class ListeRésultats {
  public:
    void Vider() noexcept { n_ = 0; }
    void Commencer(int64_t borneInf, std::size_t place) {
        n_ = 0;
        borneInf_ = borneInf;
        if (place_ < place) réserver(place);
    }
    // The list extended to the bounds first index to j, keeping its contents, and v written at j.
    [[gnu::always_inline]] void Ajouter(const T& v) {
        if (n_ == place_) [[unlikely]]
            réserver(std::max<std::size_t>(64, 2 * place_));
        valeurs_[n_++] = v;
    }

    int64_t Nombre() const noexcept { return static_cast<int64_t>(n_); }
    int64_t BorneInf() const noexcept { return borneInf_; }
    int64_t BorneSup() const noexcept { return borneInf_ + Nombre() - 1; }
    bool Contient(int64_t i) const noexcept { return i >= borneInf_ && i - borneInf_ < Nombre(); }
    T& operator[](int64_t i) { return valeurs_[static_cast<std::size_t>(i - borneInf_)]; }
    const T& operator[](int64_t i) const { return valeurs_[static_cast<std::size_t>(i - borneInf_)]; }
    std::span<const T> Valeurs() const noexcept { return {valeurs_.get(), n_}; }

  private:
    // Room for n entries, the list kept; what lies beyond the list is never read (the room of
    // numbers is left as it comes, without clearing it first).
    [[gnu::noinline]] void réserver(std::size_t n) {
        auto nouvelles = std::make_unique_for_overwrite<T[]>(n);
        std::move(valeurs_.get(), valeurs_.get() + n_, nouvelles.get());
        valeurs_ = std::move(nouvelles);
        place_ = n;
    }

    int64_t borneInf_ = 0;
    std::size_t n_ = 0, place_ = 0;
    std::unique_ptr<T[]> valeurs_;
};

// Copying result lists out to a method's outputs: first every output is redimensioned (contents
// discarded) to the bounds of its list, which fails on a fixed or locked output, then each is
// filled. An output Redim accepted is neither fixed nor locked, so taking the list's contents in
// one piece leaves it exactly as the Redim and an element-by-element copy would. When no output
// is fixed or locked, every Redim would be accepted and its contents replaced: the outputs are
// filled straight away.
template <class T>
struct Copie {
    const ListeRésultats<T>& liste;
    Tableau<T>& sortie;
};
// Spelled out for compilers without the deduction of an aggregate's arguments (clang before 17).
template <class T>
Copie(const ListeRésultats<T>&, Tableau<T>&) -> Copie<T>;
template <class T>
void remplir(const ListeRésultats<T>& liste, Tableau<T>& sortie) {
    const std::span<const T> v = liste.Valeurs();
    sortie = Tableau<T>(static_cast<int32_t>(liste.BorneInf()), std::vector<T>(v.begin(), v.end()));
}
template <class... T>
void CopierListes(Copie<T>... c) {
    if (!((!c.sortie.EstFixe() && !c.sortie.EstVerrouillé()) && ...))
        (c.sortie.Redim(c.liste.BorneInf(), c.liste.BorneSup()), ...);
    (remplir(c.liste, c.sortie), ...);
}

}  // namespace QEL_Vimbo10
