// libFuzzer target: the CSV reader, the station reader with the season of every class, and the
// `vimbo run` and `vimbo season` command lines, on any bytes (fuzz/verification_csv.hpp).
#include <unistd.h>

#include <cstdio>

#include "fuzz/verification_csv.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (QEL_Vimbo10::Registre::Instance().Classes().empty()) {
        std::fprintf(stderr, "fuzz_csv: no class is registered\n");
        __builtin_trap();
    }
    // Relative paths that the command lines may meet then name files of the private folder.
    if (::chdir(qel_fuzz::DossierTemporaire().c_str()) != 0) {
        std::perror("fuzz_csv: chdir");
        __builtin_trap();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* données, size_t taille) {
    const std::string faute = qel_fuzz::VérifierCSV(données, taille);
    if (!faute.empty()) {
        std::fprintf(stderr, "fuzz_csv: %s\n", faute.c_str());
        __builtin_trap();
    }
    return 0;
}
