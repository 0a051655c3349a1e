// Stage tables and the stage operations every model with stages shares: names by stage and
// language, and one series of values or a lower and an upper series.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/enumerations.hpp"
#include "frame/statut.hpp"
#include "frame/tableau.hpp"

namespace QEL_Vimbo10 {

// True for FRANÇAIS (0) and ANGLAIS (1); any other code means French to the stage operations.
bool LangueValide(int32_t langue) noexcept;

// One row of a table as the models declare it.
struct Stade {
    const char* français;
    const char* anglais;
    float valeur;         // or the lower value of a window
    float valeurMax = 0;  // the upper value of a window (two-series tables)
};

class TableStades {
  public:
    enum class Forme { UneSérie, DeuxSéries };

    TableStades() = default;
    TableStades(Forme forme, const std::vector<Stade>& stades);

    Forme forme() const noexcept { return forme_; }
    std::size_t Nombre() const noexcept { return noms_.size(); }

    // strNoms becomes 0 to n−1 (contents discarded), filled in stage order.
    [[nodiscard]] Statut StadesNoms(enumLangue langue, Tableau<std::string>& strNoms) const;
    // sngValeurs becomes 0 to n−1.
    [[nodiscard]] Statut StadesValeurs(Tableau<float>& sngValeurs) const;
    // sngValeursMin, then sngValeursMax, become 0 to n−1.
    [[nodiscard]] Statut StadesValeurs(Tableau<float>& sngValeursMin, Tableau<float>& sngValeursMax) const;

    // The fields behind the operations: strNomsStades(stage, language), sngValeursStades,
    // sngValeursStadesMin, sngValeursStadesMax.
    const std::string& strNomsStades(std::size_t stade, int langue) const {
        return noms_.at(stade).at(langue);
    }
    const std::vector<float>& sngValeursStades() const noexcept { return min_; }
    const std::vector<float>& sngValeursStadesMin() const noexcept { return min_; }
    const std::vector<float>& sngValeursStadesMax() const noexcept { return max_; }

  private:
    Forme forme_ = Forme::UneSérie;
    std::vector<std::array<std::string, 2>> noms_;
    std::vector<float> min_, max_;
};

// The stage operations of a model, written once: a model with stages derives from one of
// these two and fills the table in its constructor.
class AvecStades {
  public:
    [[nodiscard]] Statut StadesNoms(enumLangue langue, Tableau<std::string>& strNoms) const {
        return stades_.StadesNoms(langue, strNoms);
    }
    [[nodiscard]] Statut StadesValeurs(Tableau<float>& sngValeurs) const {
        return stades_.StadesValeurs(sngValeurs);
    }
    const TableStades& Stades() const noexcept { return stades_; }

  protected:
    explicit AvecStades(const std::vector<Stade>& stades) : stades_(TableStades::Forme::UneSérie, stades) {}
    TableStades stades_;
};

class AvecStadesMinMax {
  public:
    [[nodiscard]] Statut StadesNoms(enumLangue langue, Tableau<std::string>& strNoms) const {
        return stades_.StadesNoms(langue, strNoms);
    }
    [[nodiscard]] Statut StadesValeurs(Tableau<float>& sngValeursMin, Tableau<float>& sngValeursMax) const {
        return stades_.StadesValeurs(sngValeursMin, sngValeursMax);
    }
    const TableStades& Stades() const noexcept { return stades_; }

  protected:
    explicit AvecStadesMinMax(const std::vector<Stade>& stades)
        : stades_(TableStades::Forme::DeuxSéries, stades) {}
    TableStades stades_;
};

}  // namespace QEL_Vimbo10
