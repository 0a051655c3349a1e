// Loaded ahead of the C library into a vimbo process under test: counts the process's renames
// and stops it where the test asks, so that the test sees what a kill at that instant leaves.
//   VIMBO_TEST_TUER_APRES=N      SIGKILL right after the Nth rename
//   VIMBO_TEST_ARRETER_APRES=N   SIGSTOP right after the Nth rename (the test resumes or ends it)
//   VIMBO_TEST_SANS_ECHANGE=1    a file system that cannot swap two names: RENAME_EXCHANGE fails
//                                with EINVAL, as it does where the file system lacks it
// (No header declares the C library's functions here, so that these definitions stand alone.)
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<long> renommages{0};

long valeur(const char* nom) {
    const char* v = ::getenv(nom);
    return v ? ::atol(v) : 0;
}

// After a rename, whatever it returned: the process stops there when the test asked for it.
int après(int résultat) {
    const int e = errno;
    const long n = ++renommages;
    if (n == valeur("VIMBO_TEST_TUER_APRES")) ::raise(SIGKILL);
    if (n == valeur("VIMBO_TEST_ARRETER_APRES")) ::raise(SIGSTOP);
    errno = e;
    return résultat;
}

template <class F>
F suivante(const char* nom) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, nom));
}

constexpr unsigned échange = 1u << 1;  // RENAME_EXCHANGE

}  // namespace

extern "C" {

int rename(const char* de, const char* vers) {
    static const auto f = suivante<int (*)(const char*, const char*)>("rename");
    return après(f(de, vers));
}

int renameat(int dd, const char* de, int dv, const char* vers) {
    static const auto f = suivante<int (*)(int, const char*, int, const char*)>("renameat");
    return après(f(dd, de, dv, vers));
}

int renameat2(int dd, const char* de, int dv, const char* vers, unsigned options) {
    static const auto f = suivante<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    if ((options & échange) && valeur("VIMBO_TEST_SANS_ECHANGE")) {
        errno = EINVAL;
        return -1;
    }
    return après(f(dd, de, dv, vers, options));
}
}
