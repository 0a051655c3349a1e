// The two entry points of a libFuzzer target whose check takes the input's bytes and says what
// broke ("" when nothing did): each input runs in the process's private temporary folder, and
// a broken check stops the run with its reason on stderr.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "fuzz/verification_csv.hpp"

#define QEL_CIBLE_FUZZ(nom, vérifier)                                              \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {                           \
        if (QEL_Vimbo10::Registre::Instance().Classes().empty()) {                 \
            std::fprintf(stderr, "fuzz_" nom ": no class is registered\n");        \
            __builtin_trap();                                                      \
        }                                                                          \
        if (::chdir(qel_fuzz::DossierTemporaire().c_str()) != 0) {                 \
            std::perror("fuzz_" nom ": chdir");                                    \
            __builtin_trap();                                                      \
        }                                                                          \
        return 0;                                                                  \
    }                                                                              \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* données, size_t taille) { \
        const std::string faute = vérifier(données, taille);                       \
        if (!faute.empty()) {                                                      \
            std::fprintf(stderr, "fuzz_" nom ": %s\n", faute.c_str());             \
            __builtin_trap();                                                      \
        }                                                                          \
        return 0;                                                                  \
    }
