// The public interface of QEL_Vimbo10 in one header, for a program that writes
//   #include <qel_vimbo10/qel_vimbo10.hpp>
// The frame: status and errors, series, dates, the automation variant, the enumerations, the
// class registry with its late-bound calls, stage operations, calendar helpers, the factory with
// the interfaces of the outside components and where the phenology database is; and every model
// class. The list of installed
// headers in CMakeLists.txt names the same files.
#pragma once

#include "fireblight/brulure_cougarblight.hpp"
#include "frame/base_pheno.hpp"
#include "frame/calculateurs.hpp"
#include "frame/calendrier.hpp"
#include "frame/composants.hpp"
#include "frame/conventions.hpp"
#include "frame/date.hpp"
#include "frame/enumerations.hpp"
#include "frame/registre.hpp"
#include "frame/stades.hpp"
#include "frame/statut.hpp"
#include "frame/tableau.hpp"
#include "frame/valeur.hpp"
#include "fruit/brunissement.hpp"
#include "fruit/echaudure.hpp"
#include "fruit/fermete_mcintosh.hpp"
#include "fruit/moteur_pheno.hpp"
#include "fruit/pheno_bbch.hpp"
#include "insects/carpocapse_pct.hpp"
#include "insects/charancon_prune.hpp"
#include "insects/degre_jour.hpp"
#include "insects/tord_orient_qel.hpp"
#include "scab/tavelure_mills.hpp"
#include "scab/tavelure_qel_vorp.hpp"
#include "scab/tavelure_st_arnaud.hpp"
