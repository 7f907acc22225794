/*
 * Writes standard MIDI files and reads them back for playing. SmfTrack collects events, each with
 * a tick, a same-tick rank and an insertion number. Its encode sorts them and turns the gaps
 * between ticks into variable-length delta times inside an "MTrk" chunk. SmfFile puts a format-1
 * "MThd" header in front of its tracks' chunks. readSmf parses the header and each track into raw
 * tempo and channel records, sorts them by tick, and times them in one pass against a tempo map it
 * builds as it goes; msAt and tickAt later convert through that map.
 */
#include "smf.h"

#include <algorithm>
#include <fstream>

namespace platform {
namespace {
// Appends the low `bytes` bytes of v, most significant first; v = 0x0F4240 with 3 bytes gives 0F
// 42 40.
void putBE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t((v >> (8 * i)) & 0xFF));
}
// Data bytes of channel messages hold 7 bits, so keys and programs are pinned to 0..127 and can
// never set the status bit.
uint8_t clamp7(int v) { return uint8_t(std::clamp(v, 0, 127)); }
} // namespace

std::vector<uint8_t> smfVarLen(uint32_t value) {
    value &= 0x0FFFFFFF;  // the largest a variable-length quantity may hold
    // Starts from the low 7 bits and puts each higher group in front with the continuation bit
    // set: 0x80 gives 81 00, and 0x4000 gives 81 80 00.
    std::vector<uint8_t> out{uint8_t(value & 0x7F)};
    while (value >>= 7) out.insert(out.begin(), uint8_t(0x80 | (value & 0x7F)));
    return out;
}

void SmfTrack::add(uint32_t tick, int order, std::vector<uint8_t> bytes) {
    // seq is the count of events before this one, so it grows with each add and keeps equal-tick,
    // equal-rank events in call order after encode sorts them.
    events_.push_back({tick, order, events_.size(), std::move(bytes)});
}

void SmfTrack::name(uint32_t tick, const std::string& text) {
    std::vector<uint8_t> b{0xFF, 0x03};
    // A text meta event is FF 03, the length as a variable-length quantity, then the raw bytes.
    const std::vector<uint8_t> len = smfVarLen(uint32_t(text.size()));
    b.insert(b.end(), len.begin(), len.end());
    b.insert(b.end(), text.begin(), text.end());
    add(tick, 0, std::move(b));
}

void SmfTrack::tempo(uint32_t tick, uint32_t us) {
    std::vector<uint8_t> b{0xFF, 0x51, 0x03};
    // Only the low three bytes of us are written.
    putBE(b, us, 3);
    add(tick, 0, std::move(b));
}

void SmfTrack::timeSignature(uint32_t tick, int numerator, int denominatorPower) {
    // The last two bytes fix 24 MIDI clocks a click and 8 thirty-second notes a quarter.
    add(tick, 0, {0xFF, 0x58, 0x04, uint8_t(numerator), uint8_t(denominatorPower), 24, 8});
}

void SmfTrack::keySignature(uint32_t tick, int sharps, bool minor) {
    // Flats are stored as a negative count in two's complement, so -3 becomes 0xFD.
    add(tick, 0, {0xFF, 0x59, 0x02, uint8_t(int8_t(std::clamp(sharps, -7, 7))), uint8_t(minor ? 1 : 0)});
}

void SmfTrack::program(uint32_t tick, int channel, int program) {
    add(tick, 1, {uint8_t(0xC0 | (channel & 0x0F)), clamp7(program)});
}

void SmfTrack::note(uint32_t tick, uint32_t length, int channel, int key, int velocity) {
    const uint8_t ch = uint8_t(channel & 0x0F);
    // A note-on with velocity 0 means note-off in MIDI, so the velocity is kept at 1 or more.
    add(tick, 3, {uint8_t(0x90 | ch), clamp7(key), uint8_t(std::clamp(velocity, 1, 127))});
    // Note-off ranks below note-on, so when the same key starts again at this tick, the old note
    // is turned off before the new one sounds.
    add(tick + length, 2, {uint8_t(0x80 | ch), clamp7(key), 0x40});
}

uint32_t SmfTrack::endTick() const {
    uint32_t end = 0;
    // Note-offs count, so this is the tick where the last note ends.
    for (const Event& e : events_) end = std::max(end, e.tick);
    return end;
}

std::vector<uint8_t> SmfTrack::encode() const {
    // Pointers are sorted, so events_ keeps its insertion order and encode can stay const.
    std::vector<const Event*> sorted;
    for (const Event& e : events_) sorted.push_back(&e);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event* a, const Event* b) {
        if (a->tick != b->tick) return a->tick < b->tick;
        if (a->order != b->order) return a->order < b->order;
        return a->seq < b->seq;
    });
    std::vector<uint8_t> body;
    uint32_t now = 0;
    for (const Event* e : sorted) {
        // The sort makes every delta non-negative; the first event's delta is its absolute tick.
        const std::vector<uint8_t> delta = smfVarLen(e->tick - now);
        body.insert(body.end(), delta.begin(), delta.end());
        body.insert(body.end(), e->bytes.begin(), e->bytes.end());
        now = e->tick;
    }
    // End of track comes with delta 0, at the tick of the last event.
    const uint8_t end[] = {0x00, 0xFF, 0x2F, 0x00};
    body.insert(body.end(), std::begin(end), std::end(end));

    std::vector<uint8_t> chunk{'M', 'T', 'r', 'k'};
    // The length counts only the body, not the 8-byte chunk header.
    putBE(chunk, uint32_t(body.size()), 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

SmfTrack& SmfFile::addTrack() {
    tracks_.emplace_back();
    // Hold this reference only until the next addTrack, because emplace_back may reallocate
    // tracks_.
    return tracks_.back();
}

uint32_t SmfFile::endTick() const {
    uint32_t end = 0;
    for (const SmfTrack& t : tracks_) end = std::max(end, t.endTick());
    return end;
}

std::vector<uint8_t> SmfFile::encode() const {
    std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
    // Header length 6, then format, track count, and division as ticks per quarter.
    putBE(out, 6, 4);
    putBE(out, 1, 2);  // format 1: simultaneous tracks
    putBE(out, uint32_t(tracks_.size()), 2);
    putBE(out, uint32_t(division_), 2);
    for (const SmfTrack& t : tracks_) {
        const std::vector<uint8_t> chunk = t.encode();
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

bool SmfFile::write(const std::string& path) const {
    const std::vector<uint8_t> bytes = encode();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // True only if the stream is still good after the write.
    return bool(f);
}

namespace {
// Callers check that at + bytes lies within b before calling.
uint32_t getBE(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b[at + size_t(i)];
    return v;
}
} // namespace

namespace {
// The time of `tick` under tempo `t` (the one in force there).
double msFrom(const SmfSong::Tempo& t, uint32_t tick, int ticksPerQuarter) {
    // With a tempo at tick 100, ms 500, 1 000 000 us a quarter and 100 ticks a quarter, tick 200
    // gives 500 + 100 * 1 000 000 / 1000 / 100 = 1500 ms.
    return t.ms + double(tick - t.tick) * t.microsecondsPerQuarter / 1000.0 / ticksPerQuarter;
}

// The one look-up of a tempo map (in time order): the entry in force at a point, the last one
// that `reached` (at or before the point); before the first, the default tempo. A point at or
// past the last entry, as every point is while a file is read in time order, is found there at
// once; any other by halving the map.
template <class Map, class Reached>
SmfSong::Tempo inForce(const Map& map, Reached reached) {
    // With an empty map, the default tempo is used: 500 000 us a quarter from tick 0 at 0 ms.
    if (map.empty()) return SmfSong::Tempo();
    const SmfSong::Tempo& last = map.back();
    if (reached(last)) return last;
    // reached holds for a prefix of the map, and the search narrows to the first entry where it
    // fails.
    size_t below = 0, above = map.size() - 1;  // the first entry not reached lies in [below, above]
    while (below < above) {
        const size_t mid = below + (above - below) / 2;
        if (reached(map[mid])) below = mid + 1;
        else above = mid;
    }
    // below == 0 means even the first entry lies past the point.
    return below == 0 ? SmfSong::Tempo() : map[below - 1];
}

template <class Map>
double msAtTick(const Map& map, uint32_t tick, int ticksPerQuarter) {
    return msFrom(inForce(map, [tick](const SmfSong::Tempo& x) { return x.tick <= tick; }), tick, ticksPerQuarter);
}

// Records that count each read of one of them. While a file is timed, its events and its tempo
// map are reached only through these, so every entry looked at, by whatever search, counts.
template <class T>
class Counted {
public:
    // reads is held by pointer, so the counter must outlive the record.
    Counted(uint64_t& reads, std::vector<T> items) : items_(std::move(items)), reads_(&reads) {}
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    const T& operator[](size_t i) const {
        ++*reads_;
        return items_[i];
    }
    // back goes through operator[] so that it is counted too.
    const T& back() const { return (*this)[items_.size() - 1]; }
    void push_back(const T& x) { items_.push_back(x); }
    void replaceBack(const T& x) { items_.back() = x; }
    std::vector<T> take() { return std::move(items_); }

private:
    std::vector<T> items_;
    uint64_t* reads_;
};
} // namespace

double SmfSong::msAt(uint32_t tick) const { return msAtTick(tempos, tick, ticksPerQuarter); }

uint32_t SmfSong::tickAt(double ms) const {
    const Tempo t = inForce(tempos, [ms](const Tempo& x) { return x.ms <= ms; });
    // A time at or before the entry's own ms maps to that entry's tick.
    if (ms <= t.ms) return t.tick;
    // With entries {0, 0, 500000} and {100, 500, 1000000} at 100 ticks a quarter, 1000 ms gives
    // 100 + 500 * 1000 * 100 / 1000000 = 150. The result truncates.
    return t.tick + uint32_t((ms - t.ms) * 1000.0 * ticksPerQuarter / t.microsecondsPerQuarter);
}

bool readSmf(const std::vector<uint8_t>& b, SmfSong* song, std::string* error, SmfReadCost* cost) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    *song = SmfSong();
    // 14 bytes is the 8-byte chunk header plus the 6 header bytes read here.
    if (b.size() < 14 || std::string(b.begin(), b.begin() + 4) != "MThd") return fail("no MThd header");
    const uint32_t headerSize = getBE(b, 4, 4);
    // A header longer than 6 is accepted; its extra bytes are skipped because tracks start at 8 +
    // headerSize.
    if (headerSize < 6 || 8 + size_t(headerSize) > b.size()) return fail("short header");
    const uint32_t format = getBE(b, 8, 2), division = getBE(b, 12, 2);
    if (format > 1) return fail("format " + std::to_string(format) + " is not played");
    // A set high bit means a time-code division.
    if (division == 0 || (division & 0x8000)) return fail("time-code division is not played");
    song->ticksPerQuarter = int(division);

    struct Raw {
        uint32_t tick;
        size_t track, seq;
        bool tempo;
        uint32_t value;  // tempo: microseconds per quarter; else the message
    };
    std::vector<Raw> raw;
    // track counts only "MTrk" chunks, so other chunks take no track number.
    size_t at = 8 + headerSize, track = 0;
    // Trailing bytes shorter than a chunk header are ignored.
    while (at + 8 <= b.size()) {
        const uint32_t size = getBE(b, at + 4, 4);
        const size_t start = at + 8, end = start + size;
        if (end > b.size()) return fail("track runs past the end of the file");
        if (std::string(b.begin() + long(at), b.begin() + long(at) + 4) != "MTrk") {
            at = end;  // a chunk of another kind
            continue;
        }
        uint32_t tick = 0;
        // Running status starts afresh in each track.
        uint8_t status = 0;
        size_t p = start;
        // Reads at most 4 bytes. It fails if the track ends first or if the fourth byte still has
        // its continuation bit set.
        auto varLen = [&](uint32_t* v) {
            *v = 0;
            for (int i = 0; i < 4; ++i) {
                if (p >= end) return false;
                const uint8_t c = b[p++];
                *v = (*v << 7) | (c & 0x7F);
                if (!(c & 0x80)) return true;
            }
            return false;
        };
        while (p < end) {
            uint32_t delta = 0;
            if (!varLen(&delta)) return fail("bad delta time");
            tick += delta;
            if (p >= end) return fail("event missing");
            uint8_t c = b[p];
            if (c == 0xFF) {
                if (p + 2 > end) return fail("short meta event");
                const uint8_t type = b[p + 1];
                p += 2;
                uint32_t len = 0;
                if (!varLen(&len) || p + len > end) return fail("short meta event");
                // Only a 3-byte tempo is kept; every other meta event is skipped.
                if (type == 0x51 && len == 3) raw.push_back({tick, track, raw.size(), true, getBE(b, p, 3)});
                p += len;
                // Bytes after end of track inside the chunk are ignored.
                if (type == 0x2F) break;
                continue;
            }
            if (c == 0xF0 || c == 0xF7) {
                ++p;
                uint32_t len = 0;
                if (!varLen(&len) || p + len > end) return fail("short system exclusive event");
                p += len;
                continue;
            }
            // A byte below 0x80 is data under running status and reuses the last status.
            if (c & 0x80) {
                status = c;
                ++p;
            } else if (!status) {
                return fail("data without a status");
            }
            // Program change and channel pressure carry one data byte; the others carry two.
            const int dataBytes = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
            if (p + size_t(dataBytes) > end) return fail("short channel event");
            // 90 3E 5A packs as 0x5A3E90.
            uint32_t message = status | (uint32_t(b[p] & 0x7F) << 8);
            if (dataBytes == 2) message |= uint32_t(b[p + 1] & 0x7F) << 16;
            p += size_t(dataBytes);
            raw.push_back({tick, track, raw.size(), false, message});
        }
        // endTick is the latest tick reached in any track.
        song->endTick = std::max(song->endTick, tick);
        ++track;
        at = end;
    }
    if (track == 0) return fail("no track");
    std::stable_sort(raw.begin(), raw.end(), [](const Raw& x, const Raw& y) {
        if (x.tick != y.tick) return x.tick < y.tick;
        if (x.tempo != y.tempo) return x.tempo;  // a tempo change first, so its own tick's notes follow it
        // stable_sort keeps each track's own order among equal ticks.
        return x.track < y.track;
    });
    // One pass in time order: the tempo in force is always the last one met (at one tick the
    // change comes first), so each event and change is timed from it.
    uint64_t reads = 0;
    // Records are reached only through Counted, so every access adds to reads.
    const Counted<Raw> records(reads, std::move(raw));
    // The map starts with the default tempo at tick 0.
    Counted<SmfSong::Tempo> map(reads, {{0, 0.0, 500000}});
    for (size_t i = 0; i < records.size(); ++i) {
        const Raw& r = records[i];
        // Records come in tick order, so each look-up is usually found at the map's last entry at
        // once.
        const double ms = msAtTick(map, r.tick, song->ticksPerQuarter);
        if (!r.tempo) {
            song->events.push_back({r.tick, ms, r.value});
            continue;
        }
        // A zero tempo falls back to 500 000 us, so tickAt never divides by zero.
        const SmfSong::Tempo t{r.tick, ms, r.value ? r.value : 500000};
        // Changes at one tick keep only the last in track order, and a change at tick 0 replaces
        // the default entry, so ticks in the map stay unique.
        if (map.back().tick == r.tick) map.replaceBack(t);
        else map.push_back(t);
    }
    song->lengthMs = msAtTick(map, song->endTick, song->ticksPerQuarter);
    song->tempos = map.take();
    // The count is added to cost, not assigned, so cost totals across calls.
    if (cost) cost->recordsRead += reads;
    return true;
}

} // namespace platform
