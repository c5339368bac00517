// How much of its core this process gets, for reading speed figures.
//   deco_core_share [MILLISECONDS]
// Times two loops of integer adds on the calling thread (pin it first):
// six independent chains, which run as wide as the core lets one thread,
// and one dependent chain, which runs at one add a cycle. It prints adds
// per nanosecond of each and their ratio, the adds a cycle. On a shared
// host the wide loop's rate was seen to fall to about half for minutes at
// a time, on every processor at once, as if another hardware thread took
// half the core: a decoder that keeps many instructions in flight then
// loses more than one that waits on its branches and loads, so ratios
// between two decoders move with it.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// n turns of six independent adds. The empty asm makes each add a real
// instruction on its own register: the compiler may not fold what it
// cannot see.
std::uint64_t wide_turns(std::uint64_t n) {
    std::uint64_t a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;
    for (std::uint64_t i = 0; i < n; ++i) {
        a += 1, b += 1, c += 1, d += 1, e += 1, f += 1;
        __asm__ volatile("" : "+r"(a), "+r"(b), "+r"(c), "+r"(d), "+r"(e), "+r"(f));
    }
    return a + b + c + d + e + f;
}

// n turns of four dependent adds.
std::uint64_t chain_turns(std::uint64_t n) {
    std::uint64_t x = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        x += 1;
        __asm__ volatile("" : "+r"(x));
        x += 1;
        __asm__ volatile("" : "+r"(x));
        x += 1;
        __asm__ volatile("" : "+r"(x));
        x += 1;
        __asm__ volatile("" : "+r"(x));
    }
    return x;
}

// Adds per nanosecond over about `budget` seconds.
double adds_per_ns(double budget, int addsPerTurn, std::uint64_t (*turns)(std::uint64_t)) {
    constexpr std::uint64_t kTurns = 1u << 20;
    volatile std::uint64_t sink = 0;
    std::uint64_t done = 0;
    const auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    do {
        sink = sink + turns(kTurns);
        done += kTurns;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (elapsed < budget);
    return double(done) * addsPerTurn / elapsed * 1e-9;
}

}  // namespace

int main(int argc, char **argv) {
    const double budget = (argc > 1 ? std::atof(argv[1]) : 100.0) * 1e-3;
    if (argc > 2 || !(budget > 0)) {
        std::fprintf(stderr, "usage: deco_core_share [MILLISECONDS]\n");
        return 2;
    }
    const double wide = adds_per_ns(budget, 6, wide_turns);
    const double chain = adds_per_ns(budget, 4, chain_turns);
    std::printf("wide=%.2f chain=%.2f adds/cycle=%.2f (adds per ns)\n", wide, chain, wide / chain);
    return 0;
}
