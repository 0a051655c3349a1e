// libFuzzer target: any member of any registered class, called late-bound with arguments the
// bytes choose (fuzz/verification_membres.hpp); any broken check stops the run.
#include <cstdio>

#include "fuzz/verification_membres.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The classes register themselves when the model library loads; a target that sees none
    // would fuzz nothing.
    const auto& classes = QEL_Vimbo10::Registre::Instance().Classes();
    if (classes.empty()) {
        std::fprintf(stderr, "fuzz_membres: no class is registered\n");
        __builtin_trap();
    }
    std::size_t membres = 0;
    for (const auto& c : classes) membres += c->membres.size();
    std::fprintf(stderr, "fuzz_membres: %zu classes, %zu members\n", classes.size(), membres);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* données, size_t taille) {
    const std::string faute = qel_fuzz::VérifierMembre(données, taille);
    if (!faute.empty()) {
        std::fprintf(stderr, "fuzz_membres: %s\n", faute.c_str());
        __builtin_trap();
    }
    return 0;
}
