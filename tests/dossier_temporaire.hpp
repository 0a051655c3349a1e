// A fresh folder for a test's files, removed with it: on its own for a case or a suite, or as
// the fixture of a test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

class DossierTemporaire {
  public:
    DossierTemporaire() {
        // A name of its own even when the tests run side by side in several processes.
        std::string modèle = (std::filesystem::temp_directory_path() / "vimbo-test-XXXXXX").string();
        if (!::mkdtemp(modèle.data())) throw std::runtime_error("cannot create a folder from " + modèle);
        chemin_ = modèle;
    }
    ~DossierTemporaire() {
        std::error_code ec;
        std::filesystem::remove_all(chemin_, ec);
    }
    DossierTemporaire(const DossierTemporaire&) = delete;
    DossierTemporaire& operator=(const DossierTemporaire&) = delete;

    const std::filesystem::path& Chemin() const noexcept { return chemin_; }
    // Writes a file in the folder (creating its subfolders) and returns its path.
    std::string Fichier(const std::string& nom, const std::string& contenu) const {
        const std::filesystem::path p = chemin_ / nom;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << contenu;
        return p.string();
    }

  private:
    std::filesystem::path chemin_;
};

class AvecDossierTemporaire : public ::testing::Test {
  protected:
    DossierTemporaire temporaire;
    const std::filesystem::path dossier = temporaire.Chemin();
    std::string fichier(const std::string& nom, const std::string& contenu) {
        return temporaire.Fichier(nom, contenu);
    }
};
