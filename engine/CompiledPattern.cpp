#include "engine/CompiledPattern.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <array>
#include <pcre2.h>
#include <string>

namespace {

static_assert(sizeof(PCRE2_UCHAR16) == sizeof(char16_t));
static_assert(sizeof(PCRE2_SIZE) == sizeof(std::size_t));

// A null view has no code units to point at; PCRE2 wants a pointer all the same.
PCRE2_SPTR16 patternUnits(QStringView text) {
    static constexpr std::array<char16_t, 1> None{};
    return reinterpret_cast<PCRE2_SPTR16>(text.isNull() ? None.data() : text.utf16());
}

QString pcreErrorMessage(int code) {
    std::array<PCRE2_UCHAR16, 256> buffer{};
    const int length = pcre2_get_error_message(code, buffer.data(), buffer.size());
    if (length < 0)
        return QStringLiteral("error %1").arg(code);
    return QString(reinterpret_cast<const QChar*>(buffer.data()), length);
}

struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

struct JitStackFree {
    void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

// The match data of this thread, for patterns of up to `pairs` offset pairs: made larger when a
// pattern with more groups comes, and reused for every match after. Null where memory ran out.
pcre2_match_data* threadMatchData(uint32_t pairs) {
    thread_local std::unique_ptr<pcre2_match_data, MatchDataFree> data;
    thread_local uint32_t capacity = 0;
    if (!data || capacity < pairs) {
        data.reset(pcre2_match_data_create(pairs, nullptr));
        capacity = data ? pairs : 0;
    }
    return data.get();
}

// The JIT's stack for this thread, grown by PCRE2 as a match needs, up to JitStackLimit. Where it
// cannot be made, the JIT uses a small stack of its own, and a deep match gives up sooner.
pcre2_jit_stack* threadJitStack(void* /*unused*/) {
    thread_local const std::unique_ptr<pcre2_jit_stack, JitStackFree> stack(
        pcre2_jit_stack_create(std::size_t{32} * 1024, CompiledPattern::JitStackLimit, nullptr));
    return stack.get();
}

} // namespace

// The code and the limits of its matches. Neither changes after compiling, so that threads may
// match with them at once.
struct CompiledPattern::Compiled {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    uint32_t pairs = 1; // offset pairs of a match: the groups and the whole match
    bool jit = false;

    Compiled() = default;
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
    ~Compiled() {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

qsizetype CompiledPattern::Match::start(int group) const {
    if (group < 0 || group >= m_groups)
        return -1;
    const std::size_t at = m_offsets[static_cast<std::size_t>(group) * 2];
    return at == PCRE2_UNSET ? -1 : static_cast<qsizetype>(at);
}

qsizetype CompiledPattern::Match::end(int group) const {
    if (group < 0 || group >= m_groups)
        return -1;
    const std::size_t at = m_offsets[static_cast<std::size_t>(group) * 2 + 1];
    return m_offsets[static_cast<std::size_t>(group) * 2] == PCRE2_UNSET
               ? -1
               : static_cast<qsizetype>(at);
}

std::variant<CompiledPattern, CompiledPattern::Error>
CompiledPattern::compile(QStringView pattern, Case letterCase, Engine engine) {
    // UTF without UCP: case folding is Unicode's for every letter, while \d, \w and \b keep to
    // ASCII, as patterns were matched before.
    uint32_t options = PCRE2_UTF;
    if (letterCase == Case::Ignored)
        options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    auto made = std::make_shared<Compiled>();
    made->code = pcre2_compile(patternUnits(pattern), static_cast<PCRE2_SIZE>(pattern.size()),
                               options, &error, &errorOffset, nullptr);
    if (!made->code)
        return Error{pcreErrorMessage(error), static_cast<qsizetype>(errorOffset)};
    uint32_t groups = 0;
    pcre2_pattern_info(made->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    made->pairs = groups + 1;
    // Without a JIT (a machine it does not support, or memory it cannot have), the interpreter
    // matches under the same limits.
    made->jit = engine == Engine::Jit && pcre2_jit_compile(made->code, PCRE2_JIT_COMPLETE) == 0;
    made->context = pcre2_match_context_create(nullptr);
    if (!made->context)
        return Error{pcreErrorMessage(PCRE2_ERROR_NOMEMORY), 0};
    pcre2_set_match_limit(made->context, MatchLimit);
    pcre2_set_depth_limit(made->context, DepthLimit);
    pcre2_set_heap_limit(made->context, HeapLimitKiB);
    if (made->jit)
        pcre2_jit_stack_assign(made->context, threadJitStack, nullptr);
    return CompiledPattern(std::move(made));
}

int CompiledPattern::groupCount() const {
    return static_cast<int>(m_compiled->pairs) - 1;
}

int CompiledPattern::groupNumber(QStringView name) const {
    uint32_t count = 0;
    uint32_t entrySize = 0;
    PCRE2_SPTR16 table = nullptr;
    pcre2_pattern_info(m_compiled->code, PCRE2_INFO_NAMECOUNT, &count);
    pcre2_pattern_info(m_compiled->code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info(m_compiled->code, PCRE2_INFO_NAMETABLE, &table);
    // Each entry: the group's number in one code unit, then its name, ended by a zero.
    int found = -1;
    for (uint32_t i = 0; i < count; ++i) {
        const PCRE2_SPTR16 entry = table + static_cast<std::size_t>(i) * entrySize;
        const auto* text = reinterpret_cast<const char16_t*>(entry + 1);
        const QStringView entryName(
            text, static_cast<qsizetype>(std::char_traits<char16_t>::length(text)));
        if (entryName == name && (found < 0 || entry[0] < found))
            found = entry[0];
    }
    return found;
}

bool CompiledPattern::usesJit() const {
    return m_compiled->jit;
}

CompiledPattern::Outcome CompiledPattern::match(QStringView subject, qsizetype from,
                                                EmptyAtFrom emptyAtFrom, SubjectText text,
                                                Match& found) const {
    pcre2_match_data* data = threadMatchData(m_compiled->pairs);
    if (!data)
        return Outcome::GaveUp;
    uint32_t options = 0;
    if (emptyAtFrom == EmptyAtFrom::PassedOver)
        options |= PCRE2_NOTEMPTY_ATSTART;
    if (text == SubjectText::Valid)
        options |= PCRE2_NO_UTF_CHECK;
    const int result = pcre2_match(
        m_compiled->code, patternUnits(subject), static_cast<PCRE2_SIZE>(subject.size()),
        static_cast<PCRE2_SIZE>(from), options, data, m_compiled->context);
    if (result == PCRE2_ERROR_NOMATCH)
        return Outcome::NotFound;
    // Every other error (the match, depth, heap or JIT stack limit, memory, a subject that is
    // not UTF-16) leaves it unknown whether the pattern is there: the name cannot be decided.
    // 0 would say the match data has too few pairs for the groups, which threadMatchData rules
    // out; it is taken as the same.
    if (result <= 0)
        return Outcome::GaveUp;
    found.m_offsets = pcre2_get_ovector_pointer(data);
    found.m_groups = static_cast<int>(m_compiled->pairs);
    return Outcome::Found;
}
