// Where the phenology database "ModèlesPhéno.mdb" is: the folder of the model library's own file
// (or the folder a host names), which the phenology class hands to the plant-phenology engine
// and a host reports when it checks an installation. Built into the model library: the folder
// found is that of the file this code was loaded from.
#pragma once

#include <string>

namespace QEL_Vimbo10 {

inline constexpr const char* nomBasePhéno = "ModèlesPhéno.mdb";

// The folder of the database, absolute and canonical: the folder a host names (vimbo's
// --data-dir, else the environment variable QEL_VIMBO10_DATA), else that of the file this
// library was loaded from. A program that links the library's code has no such file: the build
// folder of the libraries for a program of the build tree, the libraries' folder next to the
// programs' folder for an installed one. Throws Erreur (75) when that folder is unknown (a
// relative QEL_VIMBO10_DATA, no /proc/self/exe, a library the loader names by a relative path).
// The computation refuses a database that another user can have put or changed (error 75).
std::string DossierBibliothèque();
// folder, "/", the database name; a folder reported with a trailing "/" (the root) loses
// that one character first, so that the separator is never doubled.
std::string CheminBasePhéno(std::string dossier);

}  // namespace QEL_Vimbo10
