#pragma once

#include "platform/NativePath.h"
#include "tests/TestFiles.h"

// Runs the real program as a terminal or a script runs it: with its standard streams on pipes, on
// /dev/full, on a pipe nobody reads or closed altogether, or on a pseudo-terminal that a test
// types into. No display is reachable from it.

#include <QByteArray>
#include <QByteArrayList>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace programrun {

// Where the program's standard output goes. HeldUnread: a pipe that the test reads only once
// the program has written to it and the test has done what it does meanwhile.
enum class Output { Captured, FullDisk, BrokenPipe, Closed, HeldUnread };

struct Finished {
    int status = -1; // the exit status; -1 where the program did not exit by itself
    QByteArray output;
    QByteArray errors;
};

// The arguments and environment of one run, as execve takes them.
class ExecArguments {
public:
    ExecArguments(const QString& program, const QByteArrayList& arguments,
                  const QProcessEnvironment& environment) {
        m_strings << program.toUtf8();
        m_strings << arguments;
        m_argumentCount = m_strings.size();
        for (const QString& entry : environment.toStringList())
            m_strings << entry.toUtf8();
        for (qsizetype i = 0; i < m_strings.size(); ++i) {
            (i < m_argumentCount ? m_argv : m_envp).push_back(m_strings[i].data());
        }
        m_argv.push_back(nullptr);
        m_envp.push_back(nullptr);
    }
    char* const* argv() { return m_argv.data(); }
    char* const* envp() { return m_envp.data(); }

private:
    QByteArrayList m_strings;
    qsizetype m_argumentCount = 0;
    std::vector<char*> m_argv;
    std::vector<char*> m_envp;
};

// The test's environment without a display, with `extra` set on top.
inline QProcessEnvironment environmentWith(const QProcessEnvironment& extra) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                QStringLiteral("QT_QPA_PLATFORM")})
        environment.remove(name);
    environment.insert(extra);
    return environment;
}

// Reads what is there without waiting; false at the end of the stream.
inline bool drain(int fd, QByteArray& into) {
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, got);
            continue;
        }
        // EIO: the terminal's other side closed, the pseudo-terminal's way of an end.
        return got < 0 && (errno == EAGAIN || errno == EINTR);
    }
}

inline int exitStatusOf(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The bytes of arguments given as text; a text keeps the bytes that are not UTF-8 that it stands
// for, as paths do.
inline QByteArrayList utf8(const QStringList& texts) {
    QByteArrayList bytes;
    for (const QString& text : texts)
        bytes << nativePath(text).value_or(text.toUtf8());
    return bytes;
}

// Runs the program in `directory` with standard input on /dev/null and waits for it to end. The
// arguments and the directory are bytes, as the system hands them over: any bytes but NUL.
// With Output::HeldUnread, `whileUnread` gets the program's process once the first bytes wait in
// the pipe, unread.
inline Finished run(const QString& program, const QByteArrayList& arguments,
                    const QByteArray& directory, const QProcessEnvironment& extra = {},
                    Output output = Output::Captured,
                    const std::function<void(pid_t)>& whileUnread = {}) {
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        qFatal("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    switch (output) {
    case Output::Captured:
    case Output::BrokenPipe:
    case Output::HeldUnread:
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        break;
    case Output::FullDisk:
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
        break;
    case Output::Closed:
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
        break;
    }
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    // Nobody reads a broken pipe: its reading end is closed before the program starts.
    if (output == Output::BrokenPipe) {
        ::close(outPipe[0]);
        outPipe[0] = -1;
    }
    // Signals reach it as in a terminal, whatever the test runner ignores or blocks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t stopping;
    sigemptyset(&none);
    sigemptyset(&stopping);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&stopping, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &stopping);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    ExecArguments exec(program, arguments, environmentWith(extra));
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, exec.argv()[0], &actions, &attributes, exec.argv(), exec.envp());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned != 0)
        qFatal("cannot start %s", qPrintable(program));

    Finished finished;
    if (output == Output::HeldUnread) {
        // Standard error is left alone meanwhile too: its pipe holds a few lines.
        pollfd waiting{outPipe[0], POLLIN, 0};
        QElapsedTimer timer;
        timer.start();
        while (waiting.revents == 0 && !timer.hasExpired(120000))
            ::poll(&waiting, 1, 1000);
        if (whileUnread)
            whileUnread(pid);
    }
    std::vector<pollfd> open;
    if (outPipe[0] >= 0)
        open.push_back({outPipe[0], POLLIN, 0});
    open.push_back({errPipe[0], POLLIN, 0});
    QElapsedTimer timer;
    timer.start();
    while (!open.empty()) {
        if (timer.hasExpired(120000)) {
            ::kill(pid, SIGKILL);
            break;
        }
        ::poll(open.data(), open.size(), 1000);
        for (size_t i = 0; i < open.size();) {
            QByteArray& into = open[i].fd == errPipe[0] ? finished.errors : finished.output;
            if (open[i].revents != 0 && !drain(open[i].fd, into)) {
                ::close(open[i].fd);
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            ++i;
        }
    }
    finished.status = exitStatusOf(pid);
    return finished;
}

inline Finished run(const QString& program, const QStringList& arguments, const QString& directory,
                    const QProcessEnvironment& extra = {}, Output output = Output::Captured,
                    const std::function<void(pid_t)>& whileUnread = {}) {
    return run(program, utf8(arguments), directory.toUtf8(), extra, output, whileUnread);
}

// The program on a pseudo-terminal of its own, as its controlling terminal: standard input,
// output and error all go to it. What it prints is read as it comes; Ctrl+C typed into it
// reaches the program as SIGINT, as in a terminal.
class TerminalRun {
public:
    TerminalRun(const QString& program, const QStringList& arguments, const QString& directory,
                const QProcessEnvironment& extra = {}) {
        ExecArguments exec(program, utf8(arguments), environmentWith(extra));
        const QByteArray where = directory.toUtf8();
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 200;
        m_pid = ::forkpty(&m_terminal, nullptr, nullptr, &size);
        if (m_pid < 0)
            qFatal("no pseudo-terminal");
        if (m_pid == 0) {
            // Signals reach it as in a terminal, whatever the test runner ignores or blocks.
            for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
                std::signal(signal, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            if (::chdir(where.constData()) == 0)
                ::execve(exec.argv()[0], exec.argv(), exec.envp());
            ::_exit(127);
        }
        ::fcntl(m_terminal, F_SETFL, ::fcntl(m_terminal, F_GETFL) | O_NONBLOCK);
    }
    ~TerminalRun() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            exitStatusOf(m_pid);
        }
        ::close(m_terminal);
    }
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    // Waits until the terminal shows `text` after what was awaited before; false after the time.
    bool waitFor(QByteArrayView text, int milliseconds = 60000) {
        QElapsedTimer timer;
        timer.start();
        while (true) {
            const qsizetype at = m_screen.indexOf(text, m_seen);
            if (at >= 0) {
                m_seen = at + text.size();
                return true;
            }
            if (m_ended || timer.hasExpired(milliseconds))
                return false;
            readFor(100);
        }
    }
    // Types on the terminal.
    void type(QByteArrayView keys) {
        QCOMPARE(::write(m_terminal, keys.data(), static_cast<size_t>(keys.size())),
                 static_cast<ssize_t>(keys.size()));
    }
    // Waits for the end; returns the exit status.
    int finish() {
        QElapsedTimer timer;
        timer.start();
        while (!m_ended && !timer.hasExpired(120000))
            readFor(1000);
        const int status = exitStatusOf(m_pid);
        m_pid = -1;
        return status;
    }
    const QByteArray& screen() const { return m_screen; }

private:
    void readFor(int milliseconds) {
        pollfd fd{m_terminal, POLLIN, 0};
        ::poll(&fd, 1, milliseconds);
        if (fd.revents != 0)
            m_ended = !drain(m_terminal, m_screen);
    }

    int m_terminal = -1;
    pid_t m_pid = -1;
    QByteArray m_screen;
    qsizetype m_seen = 0;
    bool m_ended = false;
};

// A rule through the program: its dry run prints `plan`, its batch leaves the names `after` in
// `folder`, and one --undo gives every file its name and content back. `run` runs the program in
// `folder` as the test runs it.
template <typename Run>
void checkPlanBatchUndo(const Run& run, const QString& folder, const QStringList& arguments,
                        const QByteArray& plan, QByteArrayList after) {
    const auto before = testfiles::snapshot(folder);
    const Finished dryRun = run(arguments + QStringList{QStringLiteral("--dry-run")});
    QVERIFY2(dryRun.status == 0, dryRun.errors.constData());
    QCOMPARE(dryRun.output, plan);
    const Finished batch = run(arguments + QStringList{QStringLiteral("--yes")});
    QVERIFY2(batch.status == 0, batch.errors.constData());
    std::sort(after.begin(), after.end());
    QCOMPARE(testfiles::entries(folder), after);

    const Finished undo = run({QStringLiteral("--undo")});
    QVERIFY2(undo.status == 0, undo.errors.constData());
    QCOMPARE(testfiles::snapshot(folder), before);
}

} // namespace programrun
