// The naming conventions of the interfaces, read from a class's type library: which parameters
// a member fills, and what each member is for. Every host asks these questions here, so that a
// convention is written once.
//
// - Computations are the methods named Vimbo… (VimboHoplocampe); details computations list
//   the periods a computation found (VimboTavelureMillsDétailsPériodesInfection), one row per
//   period instead of one per record.
// - Stage operations are StadesNoms and StadesValeurs: the names and values of the stages or
//   risk classes a computation's outputs are read against.
// - Season properties say from when (and for some classes until when) a host passes
//   observations: Jour, Mois or Heure followed by DébutModèle or FinModèle.
// - Outputs are the by-reference parameters named output…, and the stage operations' str… and
//   sng… arrays.
#pragma once

#include <string_view>

#include "frame/registre.hpp"

namespace QEL_Vimbo10 {

inline bool EstSortie(const DescriptionParamètre& p) {
    const std::string_view n = p.nom;
    return p.parRéférence && (n.starts_with("output") || n.starts_with("str") || n.starts_with("sng"));
}

inline bool EstCalcul(const DescriptionMembre& m) {
    return m.genre == Genre::Méthode && std::string_view(m.nom).starts_with("Vimbo");
}

inline bool EstCalculDétails(const DescriptionMembre& m) {
    return EstCalcul(m) && std::string_view(m.nom).find("Détails") != std::string_view::npos;
}

inline bool EstOpérationStades(const DescriptionMembre& m) {
    return m.genre == Genre::Méthode && (m.nom == "StadesNoms" || m.nom == "StadesValeurs");
}

inline bool EstPropriétéSaison(const DescriptionMembre& m) {
    const std::string_view n = m.nom;
    return m.genre == Genre::Propriété &&
           (n.starts_with("Jour") || n.starts_with("Mois") || n.starts_with("Heure")) &&
           (n.ends_with("DébutModèle") || n.ends_with("FinModèle"));
}

// The members a host reads by name.
namespace membre {
inline constexpr const char* moisDébut = "MoisDébutModèle";
inline constexpr const char* jourDébut = "JourDébutModèle";
inline constexpr const char* heureDébut = "HeureDébutModèle";
inline constexpr const char* moisFin = "MoisFinModèle";
inline constexpr const char* jourFin = "JourFinModèle";
inline constexpr const char* heureFin = "HeureFinModèle";
inline constexpr const char* stadesNoms = "StadesNoms";
inline constexpr const char* stadesValeurs = "StadesValeurs";
}  // namespace membre

}  // namespace QEL_Vimbo10
