// Whole-process timing of commands run in turn: each round starts every command once, in the
// order given, so that a machine shared with other work slows them alike. Each command's output
// goes to /dev/null; a command that fails ends the measure.
//
//   chrono [--rounds N] [--warmup W] -- COMMAND ARGS… [::: COMMAND ARGS…]…
//
// Prints, per command, the median, first and ninth deciles and the least wall time in
// milliseconds, then each command's median against the last one's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

double maintenant() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The wall time of one run of the command, in milliseconds; exits on a failure.
double lancer(const std::vector<char*>& argv, int nul) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, nul, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, nul, STDERR_FILENO);
    const double début = maintenant();
    pid_t pid = 0;
    const int e = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (e != 0) {
        std::fprintf(stderr, "chrono: cannot start %s: %s\n", argv[0], std::strerror(e));
        std::exit(2);
    }
    int statut = 0;
    while (waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
    const double fin = maintenant();
    if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0) {
        std::fprintf(stderr, "chrono: %s failed (status %d)\n", argv[0], statut);
        std::exit(2);
    }
    return fin - début;
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double pos = q * static_cast<double>(v.size() - 1);
    const auto bas = static_cast<std::size_t>(pos);
    const std::size_t haut = std::min(bas + 1, v.size() - 1);
    return v[bas] + (v[haut] - v[bas]) * (pos - static_cast<double>(bas));
}

}  // namespace

int main(int argc, char** argv) {
    int tours = 200, chauffe = 20;
    int i = 1;
    for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        const std::string_view a = argv[i];
        if ((a == "--rounds" || a == "--warmup") && i + 1 < argc)
            (a == "--rounds" ? tours : chauffe) = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: chrono [--rounds N] [--warmup W] -- CMD ARGS... [::: CMD ARGS...]...\n");
            return 2;
        }
    }
    std::vector<std::vector<char*>> commandes(1);
    for (++i; i < argc; ++i) {
        if (std::string_view(argv[i]) == ":::")
            commandes.emplace_back();
        else
            commandes.back().push_back(argv[i]);
    }
    for (auto& c : commandes) {
        if (c.empty()) {
            std::fprintf(stderr, "chrono: an empty command\n");
            return 2;
        }
        c.push_back(nullptr);
    }
    if (tours < 1) tours = 1;
    const int nul = open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (int t = 0; t < chauffe; ++t)
        for (const auto& c : commandes) lancer(c, nul);
    std::vector<std::vector<double>> temps(commandes.size());
    for (int t = 0; t < tours; ++t)
        for (std::size_t k = 0; k < commandes.size(); ++k) temps[k].push_back(lancer(commandes[k], nul));

    std::vector<double> médianes;
    for (std::size_t k = 0; k < commandes.size(); ++k) {
        std::string ligne;
        for (char* const* a = commandes[k].data(); *a; ++a)
            ligne += std::string(ligne.empty() ? "" : " ") + *a;
        médianes.push_back(quantile(temps[k], 0.5));
        std::printf("%8.3f ms median  [%.3f, %.3f] deciles  %.3f least  %s\n", médianes.back(),
                    quantile(temps[k], 0.1), quantile(temps[k], 0.9), quantile(temps[k], 0.0), ligne.c_str());
    }
    if (commandes.size() > 1)
        for (std::size_t k = 0; k + 1 < commandes.size(); ++k)
            std::printf("command %zu / command %zu: %.2f\n", k + 1, commandes.size(),
                        médianes[k] / médianes.back());
    std::printf("%d rounds after %d warm-up rounds\n", tours, chauffe);
    return 0;
}
