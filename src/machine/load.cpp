// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/load.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <span>
#include <vector>

#include "machine/edge_wait.h"
#include "machine/picture_check.h"
#include "machine/rom_loader.h"
#include "machine/rom_start.h"
#include "machine/roms.h"
#include "machine/tape.h"
#include "machine/tape_signal.h"

namespace mirva::machine {

namespace {

// The processor time this process has used: what bounds a load, whatever else the machine runs.
std::chrono::nanoseconds processor_now() {
    timespec now{};
    (void)::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// KEY-INPUT of the 48 BASIC ROM: the editor asks the keyboard for a key. The key that the
// frame interrupt decoded waits in LAST_K, with bit 5 of FLAGS set.
constexpr std::uint16_t KEY_INPUT = 0x10A8;
constexpr std::uint16_t LAST_K = 23560;
constexpr std::uint16_t FLAGS = 23611;
constexpr std::uint8_t FLAGS_NEW_KEY = 0x20;
// The 128K editor ROM waits for a key in its menus and in its editor: BIT 5,(HL); JR Z, with
// HL at FLAGS.
constexpr std::uint16_t MENU_KEY_WAIT = 0x3683;
constexpr std::uint16_t EDITOR_KEY_WAIT = 0x25E3;
// LOAD "" and ENTER as the keyboard routine decodes them: the keyword of J in K mode, the
// quotes of SYMBOL SHIFT and P twice, ENTER. On the 128K's menu ENTER takes Tape Loader, the
// first line.
constexpr std::array<std::uint8_t, 4> LOAD_KEYS{0xEF, 0x22, 0x22, 0x0D};
constexpr std::array<std::uint8_t, 1> MENU_KEYS{0x0D};

// The frame interrupt holds INT low for this many T-states.
constexpr std::uint64_t INT_LENGTH = 32;
// While the tape has played out, the machine is looked at this often.
constexpr std::uint64_t WATCH_TSTATES = 2000;
// A program that has not read the ULA's port for this long is no longer reading the tape.
constexpr std::uint64_t NOT_READING = 5000;
// The most the machine may only wait once the tape has played out, and the most it may take to
// start and ask for the tape.
constexpr std::uint64_t WAITING = TSTATES_PER_SECOND;
constexpr std::uint64_t STARTING = 10 * TSTATES_PER_SECOND;
// A program that makes its own screen once the tape has played: the frames its screen must stay
// the same, and the most time it is given.
constexpr int STILL_FRAMES = 10;
constexpr std::uint64_t SETTLING = 10 * TSTATES_PER_SECOND;
// Times an instruction that reads the port may be found in no loop to skip (a loop's way out
// looks so too) before it is left alone.
constexpr std::uint8_t MAX_LOOP_FAILURES = 16;
// The picture's lines: T-states a line, and the line that shows the screen's first row.
constexpr std::uint32_t LINE_48K = 224;
constexpr std::uint32_t LINE_128K = 228;
constexpr std::uint32_t FIRST_PAPER_LINE_48K = 64;
constexpr std::uint32_t FIRST_PAPER_LINE_128K = 63;
class Load {
public:
    Load(const Tape& tape, const Roms& roms, bool is_128k, const LoadLimits& limits,
         const LoadWatcher& watcher)
        : machine_(roms, is_128k),
          signal_(tape),
          limits_(limits),
          watcher_(watcher),
          keys_(is_128k ? std::span<const std::uint8_t>(MENU_KEYS) : LOAD_KEYS),
          basic_rom_(is_128k ? roms.rom128_basic : roms.rom48) {
        signal_.set_48k(!is_128k);
        Z80& cpu = machine_.cpu;
        if (watcher_)
            machine_.border_log = &border_log_;
        cpu.breakpoints.set(LD_START);
        if (is_128k) {
            cpu.breakpoints.set(MENU_KEY_WAIT);
            cpu.breakpoints.set(EDITOR_KEY_WAIT);
        } else {
            cpu.breakpoints.set(KEY_INPUT);
            cpu.breakpoints.set(RAM_FILL);
        }
    }

    LoadOutcome run();

private:
    void at_breakpoint();
    void start_deck();
    void frame_interrupt(std::uint64_t start);
    void watch(std::uint64_t start, std::uint64_t frames);
    bool declined_ = false;
    bool finished();
    std::uint64_t tape_time() const { return machine_.tape_time(machine_.cpu.tstates); }

    Spectrum machine_;
    TapeSignal signal_;
    const LoadLimits& limits_;
    const LoadWatcher& watcher_;
    // While watched: the border writes not yet given, the border at the frame's start, and the
    // time spent by the watcher.
    std::vector<std::pair<std::uint64_t, std::uint8_t>> border_log_;
    std::vector<BorderWrite> frame_writes_;
    std::uint8_t frame_border_ = 7;
    std::chrono::nanoseconds watch_time_{};
    std::span<const std::uint8_t> keys_;
    std::span<const std::uint8_t> basic_rom_;
    std::size_t keys_typed_ = 0;
    const bool watching_ = static_cast<bool>(watcher_);
    bool only_waits_ = false;
    bool deck_started_ = false;
    bool deck_done_ = false;
    std::uint64_t deck_done_at_ = 0;
    std::uint64_t deck_played_ = 0;  // T-states that the deck has played, as last looked at.
    std::uint64_t looked_at_ = 0;    // The T-state and count of reads when last looked at.
    std::uint64_t reads_looked_at_ = 0;
    std::uint64_t next_frame_ = 0;
    bool settling_ = false;              // The program runs on its own, making its screen.
    screen::ScreenImage last_screen_{};  // The screen at the last frame, and the frames since
    int still_frames_ = 0;               // which it has stayed so.
    // Times each instruction that reads the port was found in no loop to skip.
    std::vector<std::uint8_t> loop_failures_ = std::vector<std::uint8_t>(65536);
    LoopShape loop_shape_;  // The last loop learnt.
};

void Load::start_deck() {
    deck_started_ = true;
    machine_.connect_tape(&signal_, machine_.cpu.tstates);
    looked_at_ = machine_.cpu.tstates;
}

void Load::at_breakpoint() {
    Z80& cpu = machine_.cpu;
    const std::uint16_t pc = cpu.registers.pc;
    const bool basic_rom = machine_.basic_rom_paged() && pc < 0x4000;
    if (basic_rom && pc == LD_START &&
        is_ld_start({machine_.paged_rom(), static_cast<std::size_t>(ROM_BYTES)})) {
        if (!deck_started_)
            start_deck();
        // A load watched plays the ROM's blocks in real time too, until the watcher declines.
        if (watching_) {
            only_waits_ = only_waits_ || signal_.ended();
            return;
        }
        const bool level_at_start = machine_.last_level();
        auto block = signal_.take_rom_block(tape_time());
        if (!block) {
            // The ROM looks for a block on a tape that has ended: it only waits.
            only_waits_ = only_waits_ || signal_.ended();
            return;
        }
        // The tape has played the block and its pause: so has the machine, the ROM having
        // read the block and the program gone on.
        const std::uint64_t edge = signal_.next_edge(tape_time());
        const std::uint64_t played = edge != TapeSignal::NO_EDGE ? edge : signal_.halt_time();
        if (played != TapeSignal::NO_EDGE)
            cpu.tstates = std::max(cpu.tstates, played + machine_.tape_start());
        rom_load_block(cpu, *block, level_at_start, signal_.level(tape_time()));
        return;
    }
    if (basic_rom && pc == RAM_FILL) {
        (void)rom_ram_check(cpu);
        return;
    }
    const bool waits_for_key =
        machine_.is_128k()
            ? !machine_.basic_rom_paged() && (pc == MENU_KEY_WAIT || pc == EDITOR_KEY_WAIT)
            : basic_rom && pc == KEY_INPUT;
    if (waits_for_key) {
        if (keys_typed_ < keys_.size() && !(cpu.read(FLAGS) & FLAGS_NEW_KEY)) {
            cpu.write(LAST_K, keys_[keys_typed_++]);
            cpu.write(FLAGS, cpu.read(FLAGS) | FLAGS_NEW_KEY);
        } else if (deck_done_) {
            only_waits_ = true;  // The program loaded has ended, or asks for a key.
        }
        return;
    }
    // A loop that reads the tape: moved on to just before the next edge, or left to run.
    const bool rom_breakpoint = pc == LD_START || pc == KEY_INPUT || pc == RAM_FILL ||
                                pc == MENU_KEY_WAIT || pc == EDITOR_KEY_WAIT;
    if (!deck_started_ || rom_breakpoint)
        return;
    // A loop that is about to see an edge leaves; it is looked at again after the edge.
    if (signal_.level(tape_time()) != machine_.last_level())
        return;
    const std::uint64_t edge = signal_.next_edge(tape_time());
    const std::uint64_t at = edge == TapeSignal::NO_EDGE ? edge : edge + machine_.tape_start();
    const std::uint64_t limit = cpu.registers.iff1 ? next_frame_ : TapeSignal::NO_EDGE;
    const std::optional<std::uint64_t> skipped =
        skip_edge_wait(cpu, at, limit, loop_shape_, machine_.last_level());
    if (!skipped) {
        if (++loop_failures_[pc] == MAX_LOOP_FAILURES) {
            cpu.breakpoints.reset(pc);
            machine_.loops_not_skipped.set(pc);
        }
        return;
    }
    // A loop in its last turns before the edge (or the frame's end), moved on or not, runs on
    // to it and through the turn that sees it without stopping: there is nothing to skip.
    const std::uint64_t until = std::min(at, limit);
    const std::uint64_t turn = loop_shape_.turn_tstates;
    if (loop_shape_.length > 0 && loop_shape_.start == pc &&
        until - std::min(until, cpu.tstates) <= 2 * turn + loop_shape_.reads_after) {
        cpu.quiet_breakpoint = pc;
        cpu.quiet_until = until + turn;
    }
}

// The frame interrupt holds INT low for a while: an instruction that keeps it from being taken
// (EI, a prefix) delays it.
void Load::frame_interrupt(std::uint64_t start) {
    Z80& cpu = machine_.cpu;
    while (!cpu.interrupt()) {
        if (!cpu.registers.iff1 || cpu.tstates >= start + INT_LENGTH)
            return;
        cpu.step();
    }
}

// Gives the watcher the frame that started at start (and frames - 1 more that passed at once).
void Load::watch(std::uint64_t start, std::uint64_t frames) {
    const std::uint64_t frame = machine_.frame_tstates();
    const std::uint64_t end = start + frame;
    frame_writes_.clear();
    std::size_t taken = 0;
    for (; taken < border_log_.size() && border_log_[taken].first < end; ++taken) {
        const auto [when, colour] = border_log_[taken];
        if (when >= start)
            frame_writes_.push_back({static_cast<std::uint32_t>(when - start), colour});
    }
    border_log_.erase(border_log_.begin(),
                      border_log_.begin() + static_cast<std::ptrdiff_t>(taken));
    const screen::ScreenImage screen = machine_.displayed_screen();
    const bool is_128k = machine_.is_128k();
    const LoadFrame shown{
        .screen = screen,
        .border_at_start = frame_border_,
        .border_writes = frame_writes_,
        .line_tstates = is_128k ? LINE_128K : LINE_48K,
        .first_paper_line = is_128k ? FIRST_PAPER_LINE_128K : FIRST_PAPER_LINE_48K,
        .frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, 1000)),
    };
    if (!frame_writes_.empty())
        frame_border_ = frame_writes_.back().colour;
    const auto called = processor_now();
    declined_ = !watcher_(shown);
    watch_time_ += processor_now() - called;
}

bool Load::finished() {
    const std::uint64_t now = machine_.cpu.tstates;
    if (!deck_started_)
        return now > STARTING;
    (void)signal_.level(tape_time());
    const std::uint64_t reads = machine_.ula_reads - reads_looked_at_;
    const std::uint64_t since = now - looked_at_;
    reads_looked_at_ = machine_.ula_reads;
    looked_at_ = now;
    // A deck stopped by the tape is started again when the machine reads it in a loop, waiting.
    if (signal_.stopped() && !signal_.ended() && reads * 200 > since)
        signal_.play(tape_time());
    const bool done = signal_.ended() || signal_.stopped();
    if (!done)
        deck_played_ += since;
    // In any case the load ends a while after the time the tape has played.
    if (now - machine_.tape_start() > deck_played_ + limits_.after_tape)
        return true;
    if (!done) {
        deck_done_ = false;
        return false;
    }
    if (!deck_done_) {
        deck_done_ = true;
        deck_done_at_ = now;
    }
    // The program loaded runs from RAM and has left the tape alone; or the machine only waits.
    if (only_waits_)
        return true;
    if (machine_.cpu.registers.pc >= 0x4000 && now - machine_.last_ula_read > NOT_READING) {
        // The screen then is the loaded one, once it stays still: a program that makes its
        // screen itself (drawn, or unpacked from where it was loaded) is given time to finish.
        settling_ = true;
        if (still_frames_ >= STILL_FRAMES && machine_.displayed_screen() == last_screen_ &&
            shows_picture(last_screen_, basic_rom_))
            return true;
    }
    return now - deck_done_at_ > (settling_ ? SETTLING : WAITING);
}

LoadOutcome Load::run() {
    Z80& cpu = machine_.cpu;
    const std::uint64_t frame = machine_.frame_tstates();
    const auto started = processor_now();
    next_frame_ = frame;
    for (std::uint64_t frames = 0;;) {
        std::uint64_t limit = next_frame_;
        if (deck_done_)
            limit = std::min(limit, cpu.tstates + WATCH_TSTATES);
        if (cpu.run(limit) == Z80::Stop::Breakpoint) {
            at_breakpoint();
            continue;
        }
        if (cpu.tstates >= next_frame_) {
            const std::uint64_t start = next_frame_;
            std::uint64_t passed = 0;
            while (next_frame_ <= cpu.tstates) {
                next_frame_ += frame;
                ++passed;
            }
            if (watching_) {
                watch(start - frame, passed);
                if (declined_)
                    break;
            }
            frame_interrupt(start);
            screen::ScreenImage screen = machine_.displayed_screen();
            still_frames_ = screen == last_screen_ ? still_frames_ + 1 : 0;
            last_screen_ = screen;
            if (++frames % 16 == 0 && processor_now() - started - watch_time_ > limits_.processor)
                break;
        }
        if (finished())
            break;
    }
    LoadOutcome outcome;
    outcome.screen = machine_.displayed_screen();
    outcome.border_colour = machine_.border_colour();
    outcome.tape_ended = signal_.ended();
    outcome.shows_picture = shows_picture(outcome.screen, basic_rom_);
    outcome.declined = declined_;
    return outcome;
}

}  // namespace

LoadOutcome run_load(const Tape& tape, const Roms& roms, bool is_128k, const LoadLimits& limits,
                     const LoadWatcher& watcher) {
    Load load(tape, roms, is_128k, limits, watcher);
    return load.run();
}

std::optional<LoadOutcome> load_tape_screen(const Tape& tape, const LoadLimits& limits,
                                            const LoadWatcher& watcher) {
    std::optional<LoadOutcome> found;
    if (!tape.wants_128k) {
        LoadOutcome outcome = run_load(tape, read_roms(false), false, limits, watcher);
        if (outcome.shows_picture)
            found = outcome;
        if (outcome.tape_ended || outcome.declined)
            return found;
    }
    // The tape asks for a 128K, or a 48K does not play it to its end.
    LoadOutcome outcome = run_load(tape, read_roms(true), true, limits, watcher);
    outcome.is_128k = true;
    if (outcome.shows_picture && (outcome.tape_ended || !found))
        found = outcome;
    return found;
}

}  // namespace mirva::machine
