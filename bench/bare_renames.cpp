// The baseline of shift_batch_ratio_20k in cli_vs_listing.py: a bare loop of renameat2 with
// RENAME_NOREPLACE over the renames of a shift by one, the last first, as the program orders
// them: PREFIX<COUNT> to PREFIX<COUNT + 1>, down to PREFIX<1> to PREFIX<2>, the numbers in
// WIDTH digits. Nothing else: no listing, no plan, no journal.
//
//     bench_bare_renames FOLDER PREFIX WIDTH COUNT

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <string>
#include <unistd.h>

namespace {

std::string numbered(const std::string& prefix, long width, long number) {
    std::string digits = std::to_string(number);
    if (static_cast<long>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return prefix + digits;
}

} // namespace

int main(int argc, char** argv) {
    const std::span<char*> arguments(argv, static_cast<size_t>(argc));
    if (arguments.size() != 5) {
        std::fputs("usage: bench_bare_renames FOLDER PREFIX WIDTH COUNT\n", stderr);
        return 2;
    }
    const int folder = ::open(arguments[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        std::perror(arguments[1]);
        return 1;
    }
    const std::string prefix = arguments[2];
    char* end = nullptr;
    const long width = std::strtol(arguments[3], &end, 10);
    const bool widthRead = *end == '\0';
    const long count = std::strtol(arguments[4], &end, 10);
    if (!widthRead || *end != '\0' || width < 0 || count < 0) {
        std::fputs("bench_bare_renames: WIDTH and COUNT are numbers\n", stderr);
        return 2;
    }
    for (long number = count; number >= 1; --number) {
        const std::string from = numbered(prefix, width, number);
        const std::string to = numbered(prefix, width, number + 1);
        if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) != 0) {
            std::fprintf(stderr, "%s: %s\n", from.c_str(), std::strerror(errno));
            return 1;
        }
    }
    ::close(folder);
    return 0;
}
