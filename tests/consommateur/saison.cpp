// A season run by a program outside the tree through the installed season host
// (QEL_Vimbo10::saison): the station file named on the command line read and prepared, every
// registered class run on it. Prints one line per class and exits 0 when every computation ran
// and succeeded, 1 otherwise, 2 for a file or an option refused.
#include <iostream>
#include <qel_vimbo10/saison/calcul.hpp>
#include <qel_vimbo10/saison/entree.hpp>
#include <qel_vimbo10/saison/options.hpp>
#include <qel_vimbo10/saison/prevision.hpp>
#include <qel_vimbo10/saison/station.hpp>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: exemple_saison STATION.csv\n";
        return 2;
    }
    try {
        vimbo::DemandeSaison demande;
        demande.langue = "en";
        demande.site = "42.44,-76.25,-5";
        const vimbo::OptionsSaison options = vimbo::Valider(demande);
        vimbo::Station station = vimbo::LireEntrée({argv[1]}, options.entrée);
        vimbo::Préparer(station, nullptr, options);
        const vimbo::Saison saison = vimbo::CalculerSaison(station, options);
        int échecs = 0, calculs = 0;
        for (const vimbo::ClasseSaison& c : saison.classes) {
            int bons = 0;
            for (const vimbo::Calcul& k : c.calculs) {
                ++calculs;
                if (k.Lancé() && k.statut.ok()) ++bons;
            }
            échecs += static_cast<int>(c.calculs.size()) - bons + (c.erreur.empty() ? 0 : 1);
            std::cout << c.classe->nom << ": " << bons << "/" << c.calculs.size() << " computations\n";
        }
        std::cout << saison.année << ": " << saison.classes.size() << " classes, " << calculs
                  << " computations, " << échecs << " failures\n";
        return échecs == 0 && calculs > 0 ? 0 : 1;
    } catch (const vimbo::ErreurOption& e) {
        std::cerr << e.what() << "\n";
        return 2;
    } catch (const vimbo::ErreurEntrée& e) {
        std::cerr << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
