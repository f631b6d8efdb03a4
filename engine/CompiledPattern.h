#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <memory>
#include <variant>

// Whether a subject is known to be valid UTF-16, or is to be checked.
enum class SubjectText { Valid, ToCheck };

// A Perl-compatible regular expression (PCRE2, on UTF-16), compiled once, by the JIT where the
// machine has one, and matched against name after name. A match runs under limits low enough
// that a pattern that backtracks without end gives up on a name within a millisecond or so; that
// is told apart from finding nothing, never taken for it. Matching is safe from any number of
// threads at once: each thread has its own match data, reused for every name it matches.
class CompiledPattern {
public:
    // How far the engine may go on one match before it gives up: calls of its matching
    // function (with the JIT, its backtracking points), the depth of its backtracking (the
    // interpreter only) and the memory for it (the interpreter only, in KiB). The JIT has its
    // own stack, of up to JitStackLimit bytes.
    static constexpr unsigned MatchLimit = 100'000;
    static constexpr unsigned DepthLimit = 10'000;
    static constexpr unsigned HeapLimitKiB = 64 * 1024;
    static constexpr std::size_t JitStackLimit = std::size_t{512} * 1024;

    enum class Case { Exact, Ignored }; // Ignored: by Unicode case folding
    enum class Engine { Jit, Interpreter };

    // Why a pattern cannot be compiled: PCRE2's words, and where in the pattern it saw the fault.
    struct Error {
        QString message;
        qsizetype offset = 0;
    };

    enum class Outcome { Found, NotFound, GaveUp };

    // Where the last match of this thread and its groups lie in the subject, in code units. It
    // reads the thread's match data: valid until the thread's next match.
    class Match {
    public:
        // -1 for a group that took no part in the match.
        qsizetype start(int group = 0) const;
        qsizetype end(int group = 0) const;

    private:
        friend class CompiledPattern;
        const std::size_t* m_offsets = nullptr;
        int m_groups = 0;
    };

    // Compiles the pattern; Engine::Interpreter leaves out the JIT, as where the machine has none.
    static std::variant<CompiledPattern, Error> compile(QStringView pattern, Case letterCase,
                                                        Engine engine = Engine::Jit);

    // The number of capturing groups, group 0 (the whole match) left out.
    int groupCount() const;
    // The number of the group of that name, the first where the pattern gives it to several; -1
    // where there is none.
    int groupNumber(QStringView name) const;
    // Whether matches run on the JIT's code.
    bool usesJit() const;

    // Whether a match of nothing right at `from` is taken or passed over.
    enum class EmptyAtFrom { Taken, PassedOver };
    // Looks for the first match in `subject` that begins at `from` or after. SubjectText::Valid
    // says the subject is known to be valid UTF-16, so that PCRE2 need not check it again;
    // otherwise it is checked, and a subject that is not valid gives Outcome::GaveUp, never a
    // match.
    Outcome match(QStringView subject, qsizetype from, EmptyAtFrom emptyAtFrom, SubjectText text,
                  Match& found) const;

private:
    struct Compiled;
    explicit CompiledPattern(std::shared_ptr<const Compiled> compiled)
        : m_compiled(std::move(compiled)) {}
    std::shared_ptr<const Compiled> m_compiled;
};
