// The fuzzer's bytes read as a stream of choices. Once they run out every read gives 0, and 0
// is always the ordinary choice, so a short input still makes a complete, plausible call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace qel_fuzz {

class Octets {
  public:
    Octets(const uint8_t* données, std::size_t taille) : d_(données), n_(taille) {}

    uint8_t Octet() { return i_ < n_ ? d_[i_++] : 0; }
    // Little-endian; each read is its own statement, so the order of the bytes is fixed.
    uint16_t Mot() {
        const uint16_t bas = Octet();
        return static_cast<uint16_t>(bas | Octet() << 8);
    }
    uint32_t Long() {
        const uint32_t bas = Mot();
        return bas | static_cast<uint32_t>(Mot()) << 16;
    }

    // The bit pattern of a T taken from the stream.
    template <class T>
    T Brut() {
        uint8_t b[sizeof(T)];
        for (auto& x : b) x = Octet();
        T v;
        std::memcpy(&v, b, sizeof v);
        return v;
    }

    // 0 to n − 1 (n ≥ 1): one byte when n fits in it, two otherwise.
    std::size_t Choix(std::size_t n) {
        if (n <= 1) return 0;
        return n <= 256 ? Octet() % n : Mot() % n;
    }

    // Up to `max` bytes taken as they are (any bytes, UTF-8 or not).
    std::string Texte(std::size_t max) {
        std::string s(Choix(max + 1), '\0');
        for (auto& c : s) c = static_cast<char>(Octet());
        return s;
    }

    // What is left, as text.
    std::string Reste() {
        std::string s;
        if (i_ < n_) s.assign(reinterpret_cast<const char*>(d_ + i_), n_ - i_);
        i_ = n_;
        return s;
    }

    bool Épuisé() const noexcept { return i_ >= n_; }

  private:
    const uint8_t* d_;
    std::size_t n_;
    std::size_t i_ = 0;
};

}  // namespace qel_fuzz
