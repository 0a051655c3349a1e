// A fresh folder for a test's files, removed with the fixture.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

class AvecDossierTemporaire : public ::testing::Test {
  protected:
    std::filesystem::path dossier = std::filesystem::temp_directory_path() /
                                    ("vimbo-test-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(dossier); }
    void TearDown() override { std::filesystem::remove_all(dossier); }
    // Writes a file in the folder and returns its path.
    std::string fichier(const std::string& nom, const std::string& contenu) {
        const std::filesystem::path p = dossier / nom;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << contenu;
        return p.string();
    }
};
