/*
 * Turns the process arguments into a LaunchOptions and builds the help text. parseArguments
 * searches the list separately for each flag, so the flags may come in any order and unknown words
 * are passed over. The word after --rise-every goes through parseSeconds; a refused one is
 * recorded, with the default interval in its place. Printing and exiting are left to the caller.
 */
#include "app/arguments.h"

#include "storage/plaintext.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>

namespace {

bool startsWithSpace(const std::string &text)
{
    // The text must not be empty. The cast keeps bytes above 127 positive, and the range covers
    // codes 9 to 13.
    const auto first = static_cast<unsigned char>(text.front());
    return first == ' ' || (first >= '\t' && first <= '\r');
}

} // namespace

bool parseSeconds(const std::string &text, double &value)
{
    // Needed before the conversion: strtod skips leading white space by itself and would take " 5"
    // as 5.
    if (text.empty() || startsWithSpace(text))
        return false;
    // strtod_l with a private "C" locale: the user's locale must not change what "2.5" means.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    char *end = nullptr;
    const double converted = strtod_l(text.c_str(), &end, cLocale);
    // An embedded NUL cannot come from argv, but keep the check on the whole string honest.
    if (end == text.c_str() || end != text.c_str() + text.size())
        return false;
    // Written only on success: a refused text leaves the caller's value as it was.
    value = converted;
    return true;
}

LaunchOptions parseArguments(const std::vector<std::string> &arguments)
{
    LaunchOptions options;
    options.launchedAtLogin
        = std::find(arguments.begin(), arguments.end(), "--restore") != arguments.end();
    options.showHelp = std::any_of(arguments.empty() ? arguments.end() : arguments.begin() + 1,
        arguments.end(), [](const std::string &a) { return a == "--help" || a == "-h"; });
    options.showVersion
        = std::find(arguments.begin(), arguments.end(), "--version") != arguments.end();

    const auto flag = std::find(arguments.begin(), arguments.end(), "--rise-every");
    // With nothing after the flag, the default interval stays and neither the given nor the
    // rejected mark is set.
    if (flag == arguments.end() || flag + 1 == arguments.end())
        return options;
    const std::string &text = *(flag + 1);
    options.riseEveryValue = text;
    double value = 0;
    // "2.5" sets the interval to 2.5; "5m" stops the conversion at the m, so the default is used
    // and "5m" is kept as rejected.
    if (parseSeconds(text, value)) {
        options.riseInterval = value;
        options.riseIntervalGiven = true;
    } else {
        options.riseInterval = defaultRiseInterval;
        options.riseValueRejected = true;
        options.rejectedRiseValue = text;
    }
    return options;
}

std::string usageText()
{
    // One text, so that a translation keeps its columns.
    return filledText(
        plainText("Arguments",
            "Usage: pemblet [--restore] [--rise-every SECONDS]\n"
            "Sticky notes that come back to the front of the screen every few minutes.\n"
            "\n"
            "  --restore             login start: restore the saved notes, or quit when there are "
            "none\n"
            "  --rise-every SECONDS  how often the notes rise to the front (default: the Rise\n"
            "                        Every choice, or %1); read when Pemblet starts, not by a\n"
            "                        Pemblet already running\n"
            "  --help                show this help and exit\n"
            "  --version             show the version and exit\n"
            "\n"
            "Environment:\n"
            "  PEMBLET_DATA_DIR      directory of notes.json (default "
            "~/.local/share/PembletNotes)\n"),
        {secondsText(defaultRiseInterval)});
}
