// A vimbo serve process of a test: started on a free loopback port over a store, its port read
// from the file it writes once listening, stopped by a termination request or killed; and a raw
// loopback connection, for requests no HTTP client would send.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vimbo_test {

// The vimbo program run as an operator runs it, in a process of its own: its exit status and
// what it printed (its standard error too, when asked).
struct SortieProgramme {
    int code = -1;
    std::string texte;
};
inline SortieProgramme LancerProgramme(const std::vector<std::string>& arguments, bool avecErreurs) {
    std::string commande = "'" + std::string(QEL_VIMBO) + "'";
    for (const auto& a : arguments) commande += " '" + a + "'";
    commande += avecErreurs ? " 2>&1" : " 2>/dev/null";
    SortieProgramme r;
    FILE* p = ::popen(commande.c_str(), "r");
    if (!p) return r;
    char b[4096];
    for (std::size_t n; (n = std::fread(b, 1, sizeof b, p)) > 0;) r.texte.append(b, n);
    const int s = ::pclose(p);
    r.code = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return r;
}

class ServiceLancé {
  public:
    ServiceLancé(const std::filesystem::path& données, const std::filesystem::path& travail,
                 const std::vector<std::string>& plus = {}) {
        const std::filesystem::path fichierPort = travail / ("port-" + std::to_string(++numéro_));
        std::filesystem::remove(fichierPort);
        journal_ = (travail / ("service-" + std::to_string(numéro_) + ".err")).string();
        std::vector<std::string> args{QEL_VIMBO,  "serve",       "--data",      données.string(),
                                      "--listen", "127.0.0.1:0", "--port-file", fichierPort.string()};
        args.insert(args.end(), plus.begin(), plus.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            const int e = ::open(journal_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int n = ::open("/dev/null", O_WRONLY);
            if (e >= 0) ::dup2(e, 2);
            if (n >= 0) ::dup2(n, 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // at most 60 s for the stations to be computed and the port to be listened on
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < fin) {
            std::ifstream p(fichierPort);
            if (p >> port_) return;
            int statut = 0;
            if (::waitpid(pid_, &statut, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("vimbo serve ended before listening: " + Journal());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Tuer();
        throw std::runtime_error("vimbo serve did not listen within 60 s");
    }
    ~ServiceLancé() {
        if (pid_ > 0) Arrêter();
    }
    ServiceLancé(const ServiceLancé&) = delete;
    ServiceLancé& operator=(const ServiceLancé&) = delete;

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    httplib::Client Client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_connection_timeout(5);
        c.set_read_timeout(30);
        c.set_write_timeout(10);
        return c;
    }
    std::string Journal() const {
        std::ifstream f(journal_);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    // SIGTERM, then the exit status within 20 s (killed after that: -1).
    int Arrêter() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGTERM);
        return Attendre();
    }
    // The exit status within 20 s (killed after that: -1).
    int Attendre() {
        if (pid_ <= 0) return -1;
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int statut = 0;
        while (std::chrono::steady_clock::now() < fin) {
            if (::waitpid(pid_, &statut, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Tuer();
        return -1;
    }
    void Tuer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int statut = 0;
        ::waitpid(pid_, &statut, 0);
        pid_ = -1;
    }

  private:
    static inline int numéro_ = 0;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string journal_;
};

// A raw connection to the loopback port, with 10 s timeouts.
class Connexion {
  public:
    explicit Connexion(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd_ < 0) throw std::runtime_error("socket");
        timeval t{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("connect");
    }
    ~Connexion() { ::close(fd_); }
    Connexion(const Connexion&) = delete;
    Connexion& operator=(const Connexion&) = delete;
    void Envoyer(const std::string& t) {
        std::size_t fait = 0;
        while (fait < t.size()) {
            const ssize_t n = ::send(fd_, t.data() + fait, t.size() - fait, MSG_NOSIGNAL);
            if (n <= 0) return;
            fait += static_cast<std::size_t>(n);
        }
    }
    // Whether the server has answered (or closed), without waiting.
    bool Prête() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    // One response: its head and as much body as its Content-Length says (or what comes until
    // the server closes, or the timeout).
    std::string Lire() {
        std::string r;
        char b[4096];
        for (ssize_t n; (n = ::recv(fd_, b, sizeof b, 0)) > 0;) {
            r.append(b, static_cast<std::size_t>(n));
            const auto fin = r.find("\r\n\r\n");
            const auto l = r.find("Content-Length: ");
            if (fin != std::string::npos && l != std::string::npos && l < fin &&
                r.size() >= fin + 4 + std::stoul(r.substr(l + 16)))
                break;
        }
        return r;
    }

    // Whether the server ends the connection within 10 s, sending nothing more.
    bool Fermée() {
        char b;
        const ssize_t n = ::recv(fd_, &b, 1, 0);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }

  private:
    int fd_ = -1;
};

}  // namespace vimbo_test
