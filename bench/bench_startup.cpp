// Start to a usable window: the program against a Qt hello-world window,
// each started as a process of its own, offscreen, with fresh settings, in
// alternating rounds of the same run.
//
// Both run with bench/startupprobe.cpp preloaded, which says when the first
// window has painted and the event loop has turned once after that
// ("usable"), each time after that the loop was seen busy, until it has been
// free for 200 ms ("filled" is the last time it was busy: the pages that
// fill after the window is usable have filled), and how much memory the
// process holds half a second later ("settled"). The bench times the probe's
// lines as they arrive.
//
// The program runs from a folder of its own per data set, so that its
// settings are its own and removed before each start: with no settings it
// opens example.qdb beside itself. Two data sets: the shipped example, and
// the office-scale file of bench/officedata.h in its place. The program
// serves its file on this computer's database port (8080), so only one
// bench_startup runs at a time and nothing else may hold that port.
//
//   bench_startup [--rounds N] [--no-office] [--keep] [--also NAME=PROGRAM]...
// --keep leaves the program folders for a profiler (their path is printed);
// --also runs another build of the program side by side (variants
// "example-NAME" and "office-NAME"), such as the one before a change.

#include "bench/benchdata.h"
#include "bench/officedata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr double kTimeGoal = 3.0;     // the program's usable start against hello's
constexpr double kMemoryGoalMb = 45;  // the program's memory after start

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Start {
    bool ok = false;
    std::string failure;
    std::string window;  // the class of the window that painted first
    double usable = 0;   // ms from the spawn
    double cpu = 0;      // processor ms the process had used when usable
    double filled = 0;  // the loop last seen busy, else usable
    double rssUsable = 0;  // MB
    double rssSettled = 0;
};

// Starts `program` with the probe and reads its moments.
Start runOnce(const QString& program, const QString& probe)
{
    Start s;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        s.failure = "no pipe";
        return s;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string var(*e);
        if (var.rfind("QT_QPA_PLATFORM=", 0) != 0 && var.rfind("LD_PRELOAD=", 0) != 0 &&
            var.rfind("QV_PROBE_FD=", 0) != 0)
            env.push_back(var);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("LD_PRELOAD=" + probe.toStdString());
    env.push_back("QV_PROBE_FD=3");
    std::vector<char*> envp;
    for (std::string& var : env)
        envp.push_back(var.data());
    envp.push_back(nullptr);
    std::string path = program.toStdString();
    char* argv[] = {path.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const double started = nowMs();
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        s.failure = "cannot start " + path;
        return s;
    }

    std::string pending;
    bool settled = false;
    while (!settled) {
        pollfd p{pipeFds[0], POLLIN, 0};
        if (::poll(&p, 1, 120000) <= 0) {
            s.failure = "no answer within two minutes";
            break;
        }
        char buffer[256];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        const double at = nowMs() - started;
        if (n <= 0) {
            s.failure = "ended before it settled";
            break;
        }
        pending.append(buffer, size_t(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            char moment[16] = {};
            char window[128] = {};
            long kb = 0;
            double cpu = 0;
            if (std::sscanf(line.c_str(), "%15s %ld %127s %lf", moment, &kb, window, &cpu) < 2)
                continue;
            const std::string what(moment);
            if (what == "usable") {
                s.usable = at;
                s.cpu = cpu;
                s.filled = at;
                s.rssUsable = double(kb) / 1024;
                s.window = window;
            } else if (what == "busy") {
                s.filled = at;
            } else if (what == "settled") {
                s.rssSettled = double(kb) / 1024;
                settled = true;
            }
        }
    }
    ::close(pipeFds[0]);
    if (!settled)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    s.ok = settled;
    if (!settled && WIFSIGNALED(status))
        s.failure += " (signal " + std::to_string(WTERMSIG(status)) + ")";
    else if (!settled && WIFEXITED(status))
        s.failure += " (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
    return s;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// "median (lowest-highest)" of the ratios of the same rounds.
std::string ratioRange(const std::vector<double>& ratios)
{
    if (ratios.empty())
        return "-";
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.3fx (%.3f-%.3f)", median(ratios), *low, *high);
    return text;
}

// A folder that holds `program` as the build's program folder holds the
// program, with `database` as its example.qdb.
bool makeProgramFolder(const QString& folder, const QString& programDir, const QString& program,
                       const QString& database)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const char* name : {"quorvel", "archive.db", "alarm.wav", "libqvsound.so", "libqvhttpclient.so"}) {
        const QString from = std::string(name) == "quorvel" ? program
                                                             : programDir + QLatin1Char('/') + QString::fromLatin1(name);
        const QString to = folder + QLatin1Char('/') + QString::fromLatin1(name);
        // A hard link where the file system allows it: the program is large.
        if (::link(from.toLocal8Bit().constData(), to.toLocal8Bit().constData()) != 0 && !QFile::copy(from, to))
            return false;
    }
    for (const char* sub : {"languages", "templates"}) {
        const QDir from(programDir + QLatin1Char('/') + QString::fromLatin1(sub));
        const QString to = folder + QLatin1Char('/') + QString::fromLatin1(sub);
        QDir().mkpath(to);
        for (const QString& file : from.entryList(QDir::Files))
            QFile::copy(from.filePath(file), to + QLatin1Char('/') + file);
    }
    return QFile::copy(database, folder + QStringLiteral("/example.qdb"));
}

// The office-scale file, made once per run as a new database the program
// opens without a login.
bool makeOfficeFile(const QString& path)
{
    auto model = CreateDatabaseModel();
    auto db = orm::Database::open(path, *model, {});
    if (!db || !db->completeSchema() || !AddProgramRowsToNewDatabase(*db))
        return false;
    qvbench::FillOffice(*db);
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int rounds = 5;
    bool office = true;
    bool keep = false;
    std::vector<std::pair<std::string, QString>> programs = {{std::string(), QStringLiteral(QV_PROGRAM_DIR "/quorvel")}};
    for (int i = 1; i < argc; ++i) {
        const std::string a(argv[i]);
        if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--no-office")
            office = false;
        else if (a == "--keep")
            keep = true;
        else if (a == "--also" && i + 1 < argc) {
            const std::string also(argv[++i]);
            const auto eq = also.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "--also NAME=PROGRAM\n");
                return 1;
            }
            programs.push_back({"-" + also.substr(0, eq), QString::fromStdString(also.substr(eq + 1))});
        }
    }
    const QString programDir = QStringLiteral(QV_PROGRAM_DIR);
    const QString probe = QStringLiteral(QV_STARTUP_PROBE);
    const QString hello = QStringLiteral(QV_HELLO_WINDOW);
    // Beside the program folder, so that the program can be linked, not copied.
    QTemporaryDir dir(programDir + QStringLiteral("/../bench-startup-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    dir.setAutoRemove(!keep);
    if (keep)
        std::printf("program folders in %s\n", qPrintable(QDir::cleanPath(dir.path())));

    struct Variant {
        std::string name;
        QString program;
        QString settings;  // removed before each start
        std::string window;  // the window that must paint first
        std::vector<Start> starts;
    };
    std::vector<Variant> variants;
    variants.push_back({"hello", hello, QString(), "QLabel", {}});
    for (const auto& [suffix, program] : programs) {
        const QString example = dir.filePath(QStringLiteral("example") + QString::fromStdString(suffix));
        if (!makeProgramFolder(example, programDir, program, programDir + QStringLiteral("/example.qdb"))) {
            std::fprintf(stderr, "cannot make the program folder %s\n", qPrintable(example));
            return 1;
        }
        variants.push_back({"example" + suffix, example + QStringLiteral("/quorvel"),
                            example + QStringLiteral("/quorvel.ini"), "TMainForm", {}});
    }
    if (office) {
        std::printf("making the office-scale file...\n");
        std::fflush(stdout);
        const QString file = dir.filePath(QStringLiteral("office.qdb"));
        if (!makeOfficeFile(file)) {
            std::fprintf(stderr, "cannot make the office-scale file\n");
            return 1;
        }
        for (const auto& [suffix, program] : programs) {
            const QString folder = dir.filePath(QStringLiteral("office") + QString::fromStdString(suffix));
            if (!makeProgramFolder(folder, programDir, program, file)) {
                std::fprintf(stderr, "cannot make the program folder %s\n", qPrintable(folder));
                return 1;
            }
            variants.push_back({"office" + suffix, folder + QStringLiteral("/quorvel"),
                                folder + QStringLiteral("/quorvel.ini"), "TMainForm", {}});
        }
        QFile::remove(file);
    }

    // One start of each to warm the caches (and let the program complete
    // each file's schema once), then the rounds, alternating.
    for (int round = -1; round < rounds; ++round) {
        for (Variant& v : variants) {
            // Fresh settings, and none of the backups that earlier starts
            // made (a start with no settings backs its database up).
            if (!v.settings.isEmpty()) {
                QFile::remove(v.settings);
                const QDir folder = QFileInfo(v.settings).dir();
                for (const QString& backup : folder.entryList({QStringLiteral("*.qvsnap")}, QDir::Files))
                    QFile::remove(folder.filePath(backup));
            }
            const Start s = runOnce(v.program, probe);
            if (!s.ok) {
                std::fprintf(stderr, "%s: %s\n", v.name.c_str(), s.failure.c_str());
                return 1;
            }
            // Another window first is a start that went wrong (a message
            // box: the database port taken, a login asked for).
            if (s.window != v.window) {
                std::fprintf(stderr, "%s: the first window was %s, not %s\n", v.name.c_str(), s.window.c_str(),
                             v.window.c_str());
                return 1;
            }
            if (round >= 0)
                v.starts.push_back(s);
        }
    }

    std::printf("\nstart to a usable window, offscreen, fresh settings, median of %d\n", rounds);
    std::printf("  %-14s %10s %10s %10s %12s %12s  %s\n", "", "usable", "cpu", "filled", "MB usable", "MB settled",
                "first window");
    std::map<std::string, double> settled;
    for (const Variant& v : variants) {
        std::vector<double> u, c, i, ru, rs;
        for (const Start& s : v.starts) {
            u.push_back(s.usable);
            c.push_back(s.cpu);
            i.push_back(s.filled);
            ru.push_back(s.rssUsable);
            rs.push_back(s.rssSettled);
        }
        settled[v.name] = median(rs);
        std::printf("  %-14s %7.1f ms %7.1f ms %7.1f ms %9.1f MB %9.1f MB  %s\n", v.name.c_str(), median(u), median(c),
                    median(i), median(ru), median(rs), v.starts.empty() ? "" : v.starts.back().window.c_str());
    }
    // Each round's starts ran one after another, so a ratio of the same
    // round sees the same load of the machine.
    const auto perRound = [&](const Variant& v, const Variant& base, double Start::*moment) {
        std::vector<double> ratios;
        for (size_t r = 0; r < v.starts.size() && r < base.starts.size(); ++r)
            ratios.push_back(v.starts[r].*moment / base.starts[r].*moment);
        return ratioRange(ratios);
    };
    const Variant& helloStarts = variants.front();
    std::printf("\nratios against hello (lower is faster), goal <= %.1fx; median (range) of the rounds:\n", kTimeGoal);
    std::printf("  %-36s %-14s %-26s %s\n", "", "", "on the clock", "processor time");
    for (const Variant& v : variants)
        if (v.name != "hello")
            std::printf("  %-36s %-14s %-26s %s\n", "usable window", v.name.c_str(),
                        perRound(v, helloStarts, &Start::usable).c_str(),
                        perRound(v, helloStarts, &Start::cpu).c_str());
    // A build run beside this one (--also) against this one, round by round.
    for (const Variant& v : variants) {
        const auto dash = v.name.find('-');
        if (dash == std::string::npos)
            continue;
        for (const Variant& base : variants)
            if (base.name == v.name.substr(0, dash))
                std::printf("  %-36s %-14s %-26s %s\n", ("usable window against " + base.name).c_str(),
                            v.name.c_str(), perRound(v, base, &Start::usable).c_str(),
                            perRound(v, base, &Start::cpu).c_str());
    }
    std::printf("\nmemory after start (settled), goal <= %.0f MB (hello %.1f MB):\n", kMemoryGoalMb, settled["hello"]);
    for (const Variant& v : variants)
        if (v.name != "hello")
            std::printf("  %-36s %-14s %.1f MB\n", "memory after start", v.name.c_str(), settled[v.name]);
    return 0;
}
