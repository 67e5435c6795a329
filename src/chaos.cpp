#include "chaos.h"

#include "scheduler.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <sched.h>
#include <time.h>

namespace {

// Set by chaos_configure before any other thread starts, read-only after.
bool pauses_on = false;
std::uint64_t run_seed = 0;

// Each thread's generator, seeded at its first point or by
// chaos_begin_thread.
thread_local std::uint64_t state = 0;
thread_local bool seeded = false;

// The value as it may appear in a one-line message.
std::string printable(const char *text) {
    std::string out;
    for (const char *c = text; *c != '\0'; ++c)
        out += std::isprint(static_cast<unsigned char>(*c)) ? *c : '?';
    return out;
}

} // namespace

bool chaos_parse_seed(const char *text, std::uint64_t *seed, std::string *err) {
    const char *const end = text + std::strlen(text);
    std::uint64_t value = 0;
    const auto r = std::from_chars(text, end, value);
    if (text == end || r.ec != std::errc() || r.ptr != end) {
        *err = "BIKESHARE_CHAOS is \"" + printable(text) +
               "\", not a seed: it must be a decimal number from 0 to 18446744073709551615 "
               "(unset it for a run without pauses)";
        return false;
    }
    *seed = value;
    return true;
}

bool chaos_configure(const char *value, std::string *err) {
    pauses_on = false;
    if (value == nullptr)
        return true;
    if (!chaos_parse_seed(value, &run_seed, err))
        return false;
    pauses_on = true;
    return true;
}

bool chaos_enabled() {
    return pauses_on;
}

std::uint64_t chaos_generator(std::uint64_t seed, int identity) {
    // The seed and the identity mixed so that neighbouring seeds and
    // identities start far apart (the 64-bit finaliser of MurmurHash3).
    std::uint64_t z = seed ^ (static_cast<std::uint64_t>(static_cast<std::int64_t>(identity)) *
                              0xd6e8feb86659fd93ULL);
    z ^= z >> 33;
    z *= 0xff51afd7ed558ccdULL;
    z ^= z >> 33;
    z *= 0xc4ceb9fe1a85ec53ULL;
    z ^= z >> 33;
    return z == 0 ? 1 : z;
}

chaos_pause chaos_draw(std::uint64_t *s) {
    // xorshift64*: a state that is never 0, one multiply per draw.
    std::uint64_t x = *s;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    *s = x;
    const std::uint64_t r = x * 0x2545f4914f6cdd1dULL;
    switch (r >> 62) {
    case 2:
        return {chaos_action::yield, 0};
    case 3:
        return {chaos_action::sleep, static_cast<int>((r >> 32) % 200) + 1};
    default:
        return {chaos_action::go_on, 0};
    }
}

void chaos_begin_thread(int identity) {
    state = chaos_generator(run_seed, identity);
    seeded = true;
    sched_bind(identity);
}

void chaos_pause_here() {
    if (!pauses_on)
        return;
    if (!seeded)
        chaos_begin_thread(-1);
    const chaos_pause p = chaos_draw(&state);
    if (p.action == chaos_action::yield) {
        sched_yield();
    } else if (p.action == chaos_action::sleep) {
        const timespec ts{0, p.micros * 1000L};
        nanosleep(&ts, nullptr);
    }
}

// Under the scheduler every point is its decision; otherwise the points the
// model has pause, and a draw or a sleep (no step of the model) does not.
void chaos_step_here(chaos_step step, const void *object) {
    if (sched_active()) {
        sched_point(step, object);
        return;
    }
    switch (step) {
    case chaos_step::draw_terminal:
    case chaos_step::draw_delay:
    case chaos_step::draw_pause:
    case chaos_step::usleep:
        return;
    default:
        chaos_pause_here();
    }
}

void chaos_end_thread_here() {
    sched_thread_end();
}

void chaos_started_here(int identity) {
    sched_started(identity);
}

void chaos_join_here(int identity) {
    sched_join(identity);
}

void chaos_usleep_here(unsigned micros) {
    if (sched_active()) {
        sched_point(chaos_step::usleep, nullptr);
        return;
    }
    usleep(static_cast<useconds_t>(micros));
}

int chaos_drawn_here(int value, int lo, int count) {
    return sched_drawn(value, lo, count);
}

void chaos_name_here(const char *format, const void *base, std::size_t stride, std::size_t count) {
    sched_name(format, base, stride, count);
}
