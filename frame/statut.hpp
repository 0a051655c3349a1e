// The result every public member returns: an error number (0 = success) and a description.
// Inside a call, failures travel as an `Erreur` exception up to the public member, which
// turns it into a `Statut` with `Exécuter`. Outputs keep what was written before the error.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <utility>

namespace QEL_Vimbo10 {

// Error numbers of the automation runtime that the models can report.
namespace err {
inline constexpr int32_t argumentInvalide = 5;       // invalid procedure call or argument
inline constexpr int32_t dépassement = 6;            // overflow (also a non-finite result)
inline constexpr int32_t mémoire = 7;                // out of memory
inline constexpr int32_t indiceHorsLimites = 9;      // subscript out of range
inline constexpr int32_t tableauFixe = 10;           // array fixed or temporarily locked
inline constexpr int32_t divisionParZéro = 11;       // division by zero
inline constexpr int32_t typeIncompatible = 13;      // type mismatch (late-bound calls only)
inline constexpr int32_t interne = 51;               // internal error
inline constexpr int32_t classeInconnue = 429;       // component cannot create object
inline constexpr int32_t membreInconnu = 438;        // object does not support this member
inline constexpr int32_t argumentObligatoire = 449;  // argument not optional
inline constexpr int32_t nombreArguments = 450;      // wrong number of arguments
}  // namespace err

class [[nodiscard]] Statut {
  public:
    Statut() = default;
    Statut(int32_t numéro, std::string description) : numéro_(numéro), description_(std::move(description)) {}

    static Statut Succès() { return {}; }

    bool ok() const noexcept { return numéro_ == 0; }
    explicit operator bool() const noexcept { return ok(); }
    int32_t numéro() const noexcept { return numéro_; }
    const std::string& description() const noexcept { return description_; }

  private:
    int32_t numéro_ = 0;
    std::string description_;
};

// The error that ends a call. Thrown by the frame's checked operations and by models.
class Erreur : public std::exception {
  public:
    Erreur(int32_t numéro, std::string description) : numéro_(numéro), description_(std::move(description)) {}
    explicit Erreur(const Statut& s) : numéro_(s.numéro()), description_(s.description()) {}

    int32_t numéro() const noexcept { return numéro_; }
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }
    Statut statut() const { return {numéro_, description_}; }

  private:
    int32_t numéro_;
    std::string description_;
};

// Throws the failure of a status coming back from another object, keeping its number.
inline void Vérifier(const Statut& s) {
    if (!s.ok()) throw Erreur(s);
}

// Runs the body of a public member and turns any failure into its status.
template <class F>
Statut Exécuter(F&& corps) noexcept {
    try {
        if constexpr (std::is_same_v<decltype(corps()), Statut>) {
            return corps();
        } else {
            corps();
            return Statut::Succès();
        }
    } catch (const Erreur& e) {
        return e.statut();
    } catch (const std::bad_alloc&) {
        return {err::mémoire, "Out of memory"};
    } catch (const std::exception& e) {
        return {err::interne, std::string("Internal error: ") + e.what()};
    } catch (...) {
        return {err::interne, "Internal error"};
    }
}

}  // namespace QEL_Vimbo10
